// records copy: a SQLite home's records copied to the private PostgreSQL server and told radio by
// radio, again without duplicates, and the server's records listed as the home's; a store that
// cannot take them refused, naming it, before anything is copied.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "cli_fixture.hpp"
#include "pg_server.hpp"
#include "state/app.hpp"
#include "store/store.hpp"

using nlohmann::json;

namespace {

constexpr const char* serial = "473CFR0815A001";

// The records in a SQLite file in the home, opened by each command as a run does.
struct HomePc : cli_fixture::CommandPc {
  explicit HomePc(const std::string& url = "") {
    pc.app->recorder.url = url.empty() ? "sqlite:" + path("kvr350.db") : url;
    pc.app->recorder.program_version = "test";
  }
  store::Store& records() {
    EXPECT_EQ(pc.app->recorder.open(), "");
    return *pc.app->recorder.store();
  }
};

std::string server() {
  const auto db = store_testing::new_postgresql_database();
  EXPECT_EQ(db.error, "");
  return db.url;
}

}  // namespace

TEST(RecordsCopy, AHomesRecordsGoToTheServerOnceAndTheServerListsTheSameRadios) {
  HomePc home;
  ASSERT_EQ(home.run({"read", home.path("a.cpl")}).status, 0);
  store::Job job;
  job.serial = serial;
  job.plan_name = "plan.yaml";
  job.plan_text = "plan";
  ASSERT_TRUE(home.records().add_job(job));
  const std::string url = server();

  auto first = home.run({"records", "copy", "--to", url});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(first.out, std::string("radio ") + serial +
                           ": 1 event copied, 0 already there; 1 job copied, 0 already there\n"
                           "copied to " +
                           url +
                           ": 1 radio; 1 event copied, 0 already there; 1 job copied, 0 already "
                           "there\n");

  ASSERT_EQ(home.run({"read", home.path("b.cpl")}).status, 0);
  auto second = home.run({"records", "copy", "--to", url});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out.substr(0, second.out.find('\n')),
            std::string("radio ") + serial +
                ": 1 event copied, 1 already there; 0 jobs copied, 1 already there");

  // What radios and jobs show of the server is what they show of the home.
  HomePc office(url);
  for (const char* command : {"radios", "jobs"}) {
    SCOPED_TRACE(command);
    auto here = home.run({command, "--json"});
    auto there = office.run({command, "--json"});
    ASSERT_EQ(there.status, 0) << there.err;
    EXPECT_EQ(json::parse(there.out), json::parse(here.out));
  }
  auto history = office.run({"history", serial, "--json"});
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_EQ(json::parse(history.out).size(), 2u);
}

// A store that cannot be written, cannot be reached, or is the store in use: refused naming it,
// nothing copied, the home's records as they were.
TEST(RecordsCopy, AStoreThatCannotTakeTheRecordsIsRefusedNamingIt) {
  HomePc home;
  ASSERT_EQ(home.run({"read", home.path("a.cpl")}).status, 0);
  const auto before = home.records().events(serial);
  ASSERT_TRUE(before && before->size() == 1u);

  const std::string locked = home.path("locked.db");
  ASSERT_TRUE(store::open_store("sqlite:" + locked));
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  const std::string nowhere = "postgresql:///kvr?host=" + home.path("no-server") + "&user=kvr";
  const struct {
    std::string to, told;
  } cases[] = {
      {"sqlite:" + locked, "sqlite:" + locked + ": cannot be written: the file " + locked +
                               " is read-only; nothing was copied"},
      {nowhere, nowhere},
      {"sqlite:" + home.path("kvr350.db"),
       "sqlite:" + home.path("kvr350.db") + " is the store in use; nothing was copied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    auto r = home.run({"records", "copy", "--to", c.to});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("kvr350 records: " + c.told, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("nothing was copied"), std::string::npos) << r.err;
  }
  EXPECT_EQ(home.records().events(serial)->size(), 1u);
  EXPECT_EQ(*home.records().events(serial), *before);
  auto locked_store = store::open_store("sqlite:" + locked);
  ASSERT_TRUE(locked_store) << locked_store.error();
  EXPECT_EQ((*locked_store)->radios()->size(), 0u);
}

TEST(RecordsCopy, UsageErrors) {
  HomePc home;
  const struct {
    std::vector<std::string> args;
    std::string told;
  } cases[] = {
      {{"records"}, "records: a word is needed (copy)"},
      {{"records", "move", "--to", "sqlite:x.db"}, "records: unknown word 'move' (copy)"},
      {{"records", "copy"}, "records copy: --to URL is needed"},
      {{"records", "copy", "--to"}, "records: --to needs URL"},
      {{"records", "copy", "all", "--to", "sqlite:x.db"},
       "records: too many arguments (kvr350 records copy --to URL)"},
      {{"records", "copy", "--json", "--to", "sqlite:x.db"}, "records: unknown option '--json'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    auto r = home.run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "kvr350: " + c.told + "\nTry 'kvr350 --help'.\n");
  }
  EXPECT_FALSE(std::filesystem::exists(home.path("x.db")));
}
