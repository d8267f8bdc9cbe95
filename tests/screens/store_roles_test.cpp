// The roles of data/roles.sql on the tests' own PostgreSQL server: a viewer reads, a bench records
// and takes jobs, the office adds, cancels and retries them; none changes the store's tables, and
// each refusal is one line in the server's words, no statement in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli_fixture.hpp"
#include "pg_server.hpp"
#include "sim/default_codeplug.hpp"
#include "state/app.hpp"
#include "store/store.hpp"

namespace fs = std::filesystem;

namespace {

using cli_fixture::Outcome;

constexpr const char* serial = "473CFR0815A001";

// The newest psql beside the server the tests run.
std::string psql() {
  std::string found;
  for (const auto& d : fs::directory_iterator("/usr/lib/postgresql"))
    if (fs::exists(d.path() / "bin/psql") && d.path().string() > found) found = d.path().string();
  return found.empty() ? std::string() : found + "/bin/psql";
}

struct RolesPc : cli_fixture::CommandPc {
  std::string owner_url, socket_dir, db;

  void SetUp() {
    const auto made = store_testing::new_postgresql_database();
    ASSERT_TRUE(made.error.empty()) << made.error;
    owner_url = made.url;
    socket_dir = store_testing::postgresql_socket_dir();
    db = owner_url.substr(std::string("postgresql:///").size(),
                          owner_url.find('?') - std::string("postgresql:///").size());
    as("kvr");
    // The owner's first command makes the store; then the shop's roles and a login in each.
    ASSERT_EQ(run({"read", path("a.bin")}).status, 0);
    const auto mem = sim::default_codeplug(5);
    codeplug::Image img{};
    std::copy_n(mem.begin(), img.size(), img.begin());
    write("plan.cpl", img);
    ASSERT_EQ(run({"export", path("plan.cpl"), "-o", path("plan.yaml")}).status, 0);
    write_text("roster.csv",
               "serial,systems.1.general.individ_id\n" + std::string(serial) + ",012\n");
    write_text("logins.sql", "CREATE ROLE " + login("viewer") + " LOGIN IN ROLE kvr350_viewer;\n" +
                                 "CREATE ROLE " + login("bench") +
                                 " LOGIN IN ROLE kvr350_bench;\n" + "CREATE ROLE " +
                                 login("office") + " LOGIN IN ROLE kvr350_office;\n");
    const std::string bin = psql();
    ASSERT_FALSE(bin.empty());
    for (const std::string& file :
         {std::string(KVR_SOURCE_DIR "/data/roles.sql"), path("logins.sql")})
      ASSERT_EQ(std::system((bin + " -q -X -v ON_ERROR_STOP=1 -h " + socket_dir + " -U kvr -d " +
                             db + " -f " + file + " >" + path("psql.log") + " 2>&1")
                                .c_str()),
                0)
          << pc.read_file(path("psql.log"));
  }
  // Role names are the server's: one set per test database.
  std::string login(const std::string& role) const { return db + "_" + role; }
  std::string url_of(const std::string& user) const {
    return "postgresql:///" + db + "?host=" + socket_dir + "&user=" + user;
  }
  // The commands from now on as user.
  void as(const std::string& user) {
    pc.app->recorder.use(nullptr);
    pc.app->recorder.url = url_of(user);
  }
};

// One refusal: status 1, one line naming the store and the role, no SQL in it.  What it was doing
// and the server's words are each case's.
void refused_cleanly(const Outcome& r, const std::string& role) {
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.err.find("the role " + role + " has no right to it"), std::string::npos) << r.err;
  for (const char* sql : {"INSERT", "UPDATE", "SELECT", "LINE", "ERROR"})
    EXPECT_EQ(r.err.find(sql), std::string::npos) << sql << " in " << r.err;
}

}  // namespace

TEST(StoreRoles, EachRoleDoesItsWorkAndIsRefusedTheRestInOneLine) {
  RolesPc c;
  c.SetUp();
  if (::testing::Test::HasFatalFailure()) return;

  // A viewer: the lists and a radio's history; adding a job is refused, nothing added.
  c.as(c.login("viewer"));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"radios"},
                                               {"radios", "--json"},
                                               {"history", serial},
                                               {"jobs"},
                                               {"jobs", "--json"}}) {
    const Outcome r = c.run(args);
    EXPECT_EQ(r.status, 0) << args.front() << ": " << r.err;
  }
  EXPECT_NE(c.run({"radios"}).out.find(serial), std::string::npos);
  Outcome r = c.run({"jobs", "add", c.path("plan.yaml"), "--roster", c.path("roster.csv")});
  refused_cleanly(r, c.login("viewer"));
  EXPECT_NE(r.err.find("adding jobs: permission denied for table "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; no job was added"), std::string::npos) << r.err;

  // A bench adds no job either; the office does, and cancels it.
  c.as(c.login("bench"));
  refused_cleanly(c.run({"jobs", "add", c.path("plan.yaml"), "--roster", c.path("roster.csv")}),
                  c.login("bench"));
  c.as(c.login("office"));
  r = c.run({"jobs", "add", c.path("plan.yaml"), "--roster", c.path("roster.csv")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("job 1: radio ") + serial + ", roster row 2\n");
  // Not the bench's to cancel.
  c.as(c.login("bench"));
  r = c.run({"jobs", "cancel", serial});
  refused_cleanly(r, c.login("bench"));
  EXPECT_NE(r.err.find("cancelling job 1: "), std::string::npos) << r.err;
  c.as(c.login("office"));
  r = c.run({"jobs", "cancel", serial});
  EXPECT_EQ(r.status, 0) << r.err;
  r = c.run({"jobs", "retry", serial});
  EXPECT_EQ(r.status, 0) << r.err;

  // The bench records what it does to a radio and takes, finishes the job.
  c.as(c.login("bench"));
  r = c.run({"read", c.path("b.bin")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("recording"), std::string::npos) << r.err;
  auto bench = store::open_store(c.url_of(c.login("bench")));
  ASSERT_TRUE(bench) << bench.error();
  auto taken = (*bench)->take_job("bench-1", "2026-12-22T09:30:00Z", serial);
  ASSERT_TRUE(taken && *taken) << taken.error();
  EXPECT_EQ((**taken).roster_file_row, 2);
  EXPECT_TRUE(
      (*bench)->finish_job((**taken).id, true, "programmed and verified", "2026-12-22T09:31:00Z"));
  auto history = (*bench)->events(serial);
  ASSERT_TRUE(history) << history.error();
  EXPECT_EQ(history->size(), 2u);
  // Its heartbeat: its row made anew at each start, each port's beat.
  const store::Bench row{
      "bench-1", "pc1", "1.0", "2026-12-22T09:30:00Z", "", {{1, "/dev/ttyS0", "", {}}}};
  EXPECT_TRUE((*bench)->bench_started(row));
  EXPECT_TRUE((*bench)->bench_started(row));
  EXPECT_TRUE(
      (*bench)->bench_beat("bench-1", {1, "/dev/ttyS0", serial, 1}, "2026-12-22T09:31:00Z"));

  // A viewer's events: none; a viewer's record is refused in the same clean way.
  c.as(c.login("viewer"));
  auto viewer = store::open_store(c.url_of(c.login("viewer")));
  ASSERT_TRUE(viewer) << viewer.error();
  // A viewer sees the benches, and keeps no heartbeat.
  r = c.run({"benches"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("bench-1"), std::string::npos) << r.out;
  EXPECT_FALSE((*viewer)->bench_started({"bench-9", "pc9", "1.0", "2026-12-22T09:30:00Z", "", {}}));
  store::Event e;
  e.serial = serial;
  auto recorded = (*viewer)->record(e);
  ASSERT_FALSE(recorded);
  EXPECT_NE(recorded.error().find("recording an event: permission denied for table radios (the "
                                  "role " +
                                  c.login("viewer") + " has no right to it)"),
            std::string::npos)
      << recorded.error();
}
