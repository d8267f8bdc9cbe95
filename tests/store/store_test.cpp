// The store on both engines: a SQLite file and a private PostgreSQL server.
#include "store/store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "pg_server.hpp"
#include "store/outbox.hpp"
#include "store/sql.hpp"

namespace store::sql {
void PrintTo(Engine e, std::ostream* os) { *os << (e == Engine::sqlite ? "sqlite" : "postgresql"); }
}  // namespace store::sql

namespace {

namespace fs = std::filesystem;
using store::Event;
using store::EventKind;
using store::JobState;
using store::sql::Engine;

codeplug::Image image_of(int seed) {
  codeplug::Image im{};
  // Every byte value, NUL and the backslash included, at places that depend on the seed; the
  // seed itself in the first two bytes.
  for (std::size_t i = 0; i < im.size(); ++i) im[i] = static_cast<uint8_t>(i * 7 + seed * 13);
  im[0] = static_cast<uint8_t>(seed);
  im[1] = static_cast<uint8_t>(seed >> 8);
  return im;
}

Event event_for(std::string serial, std::string time, EventKind kind) {
  Event e;
  e.serial = std::move(serial);
  e.model = "H47TKV";
  e.software = "R02.03.00";
  e.time = std::move(time);
  e.bench = "bench-1";
  e.user = "tech";
  e.program_version = "1.0.1";
  e.kind = kind;
  e.outcome = "ok";
  return e;
}

store::Job new_job(std::string serial, std::string plan_text,
                   std::optional<int64_t> roster_row = std::nullopt) {
  store::Job j;
  j.serial = std::move(serial);
  j.plan_name = "plan.yaml";
  j.plan_text = std::move(plan_text);
  j.roster_row = roster_row;
  return j;
}

class StoreTest : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kvr-store-" + std::to_string(getpid()) + "-" + std::to_string(++count_));
    fs::create_directories(dir_);
    if (GetParam() == Engine::sqlite) {
      url_ = "sqlite:" + (dir_ / "kvr350.db").string();
    } else {
      const auto db = store_testing::new_postgresql_database();
      ASSERT_TRUE(db.error.empty()) << db.error;
      url_ = db.url;
    }
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<store::Store> open() {
    auto s = store::open_store(url_);
    EXPECT_TRUE(s.ok()) << s.error();
    return s ? std::move(*s) : nullptr;
  }
  // The database itself, under the store, for what the store does not offer.
  std::unique_ptr<store::sql::Connection> raw() {
    auto c = store::sql::connect(url_);
    EXPECT_TRUE(c.ok()) << c.error();
    return c ? std::move(*c) : nullptr;
  }

  fs::path dir_;
  std::string url_;
  static inline int count_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, ::testing::Values(Engine::sqlite, Engine::postgresql),
                         [](const auto& info) {
                           return info.param == Engine::sqlite ? "sqlite" : "postgresql";
                         });

TEST_P(StoreTest, RecordsComeBackAsRecordedAndKeptAcrossOpenings) {
  auto s = open();
  ASSERT_TRUE(s);
  store::RosterRow row{
      0,
      "shop.csv",
      "471ABC0001",
      {{"systems.1.general.individ_id", "1201"}, {"systems.2.general.individ_id", "77"}},
      0,
      "row-uid-1"};  // a uid given is kept
  auto row_id = s->add_roster_row(row);
  ASSERT_TRUE(row_id) << row_id.error();
  row.id = *row_id;

  Event read = event_for("471ABC0001", "2026-12-22T09:30:00Z", EventKind::read);
  read.before = read.after = image_of(1);
  Event program = event_for("471ABC0001", "2026-12-22T09:40:00Z", EventKind::apply);
  program.before = image_of(1);
  program.after = image_of(2);
  program.plan_name = "fleet.yaml";
  program.plan_digest = "sha256:0f1e";
  program.roster_row = row.id;
  program.outcome = "programmed and verified";
  Event other = event_for("471ABC0002", "2026-12-22T09:35:00Z", EventKind::bench);
  other.model.clear();  // not known: no images either
  other.software.clear();
  for (Event* e : {&read, &other, &program}) {
    auto id = s->record(*e);
    ASSERT_TRUE(id) << id.error();
    e->id = *id;
  }
  EXPECT_LT(read.id, other.id);
  EXPECT_LT(other.id, program.id);

  s.reset();
  s = open();  // what was recorded is in the database, not in the object
  ASSERT_TRUE(s);
  auto events = s->events("471ABC0001");
  ASSERT_TRUE(events) << events.error();
  EXPECT_EQ(*events, (std::vector<Event>{read, program}));
  auto others = s->events("471ABC0002");
  ASSERT_TRUE(others) << others.error();
  EXPECT_EQ(*others, std::vector<Event>{other});

  auto after = s->image_after("471ABC0001", program.id);
  ASSERT_TRUE(after) << after.error();
  EXPECT_EQ(*after, image_of(2));
  EXPECT_EQ(*s->image_after("471ABC0002", program.id), std::nullopt);  // not this radio's
  EXPECT_EQ(*s->image_after("471ABC0002", other.id), std::nullopt);    // no image known

  auto radios = s->radios();
  ASSERT_TRUE(radios) << radios.error();
  ASSERT_EQ(radios->size(), 2u);
  EXPECT_EQ((*radios)[0].radio, (store::Radio{"471ABC0001", "H47TKV", "R02.03.00",
                                              "2026-12-22T09:30:00Z", "2026-12-22T09:40:00Z"}));
  Event last = program;
  last.before.reset();
  last.after.reset();
  EXPECT_EQ((*radios)[0].last, last);
  EXPECT_EQ((*radios)[0].job, std::nullopt);
  EXPECT_EQ((*radios)[1].radio.model, "");
  EXPECT_EQ((*radios)[1].last->kind, EventKind::bench);

  auto rows = s->roster("shop.csv");
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(*rows, std::vector<store::RosterRow>{row});
  EXPECT_EQ(*s->roster_row(row.id), row);
  EXPECT_EQ(*s->roster_row(row.id + 100), std::nullopt);
}

TEST_P(StoreTest, TheRadiosRecordFollowsItsLatestEvent) {
  auto s = open();
  ASSERT_TRUE(s);
  Event newer = event_for("5", "2026-12-22T10:00:00Z", EventKind::read);
  newer.software = "R03.00.00";
  Event older = event_for("5", "2026-12-21T08:00:00Z", EventKind::read);  // recorded late
  older.software = "R01.00.00";
  Event blank = event_for("5", "2026-12-22T11:00:00Z", EventKind::softpots);
  blank.model.clear();
  blank.software.clear();
  for (const Event& e : {newer, older, blank}) ASSERT_TRUE(s->record(e));
  auto radios = s->radios();
  ASSERT_TRUE(radios) << radios.error();
  EXPECT_EQ(radios->at(0).radio, (store::Radio{"5", "H47TKV", "R03.00.00", "2026-12-21T08:00:00Z",
                                               "2026-12-22T11:00:00Z"}));
  EXPECT_EQ(radios->at(0).last->kind, EventKind::softpots);
}

TEST_P(StoreTest, TextsWithQuotesAndSqlInThemAreStoredVerbatim) {
  const std::vector<std::string> texts = {
      "O'Brien's bench",
      "\"quoted\" and 'single'",
      "'); DROP TABLE events; --",
      "x' OR '1'='1",
      "back\\slash \\x00 \\' end",
      "$1 ?1 :name @p %s %n",
      "Z\xc3\xbcrich \xe2\x80\x94 \xe6\x9d\xb1\xe4\xba\xac",
      "two\nlines\tand a tab",
      "  spaces around  ",
  };
  auto s = open();
  ASSERT_TRUE(s);
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    Event e = event_for(t, "2026-12-22T09:30:00Z", EventKind::program);
    e.bench = e.user = e.outcome = e.plan_name = e.plan_digest = t;
    e.after = image_of(3);
    auto id = s->record(e);
    ASSERT_TRUE(id) << id.error();
    e.id = *id;
    EXPECT_EQ(*s->events(t), std::vector<Event>{e});

    store::RosterRow row{0, t, t, {{t, t}, {"systems.1.general.individ_id", t}}, 0, "uid " + t};
    auto row_id = s->add_roster_row(row);
    ASSERT_TRUE(row_id) << row_id.error();
    row.id = *row_id;
    EXPECT_EQ(*s->roster(t), std::vector<store::RosterRow>{row});

    store::Job job = new_job(t, t + "\n" + t, row.id);
    job.plan_name = t;
    ASSERT_TRUE(s->add_job(job));
    auto taken = s->take_job(t, t, t);
    ASSERT_TRUE(taken && *taken) << taken.error();
    EXPECT_EQ((*taken)->plan_text, t + "\n" + t);
    EXPECT_EQ((*taken)->bench, t);
  }
  auto radios = s->radios();
  ASSERT_TRUE(radios) << radios.error();
  EXPECT_EQ(radios->size(), texts.size());  // nothing dropped or deleted by a text

  // PostgreSQL cannot keep a NUL character in a text; neither engine takes one.
  auto nul = s->record(event_for(std::string("a\0b", 3), "2026-12-22T09:30:00Z", EventKind::read));
  ASSERT_FALSE(nul);
  EXPECT_NE(nul.error().find("NUL"), std::string::npos) << nul.error();
}

TEST_P(StoreTest, SchemaIsMadeOnFirstUseAndANewerOneIsRefused) {
  ASSERT_TRUE(open());
  auto db = raw();
  ASSERT_TRUE(db);
  auto version = db->run("SELECT value FROM store_meta WHERE name = $1", {"schema_version"});
  ASSERT_TRUE(version) << version.error();
  ASSERT_EQ(version->size(), 1u);
  EXPECT_EQ(version->front().text(0), std::to_string(store::schema_version));
  ASSERT_TRUE(open());  // opened again: the same version, taken as it is

  ASSERT_TRUE(db->run("UPDATE store_meta SET value = $1 WHERE name = $2",
                      {std::to_string(store::schema_version + 1), "schema_version"}));
  auto refused = store::open_store(url_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), url_ + ": the store has schema version " +
                                 std::to_string(store::schema_version + 1) +
                                 ", newer than this program's " +
                                 std::to_string(store::schema_version) + "; use a newer kvr350");
  version = db->run("SELECT value FROM store_meta WHERE name = $1", {"schema_version"});
  ASSERT_TRUE(version);
  EXPECT_EQ(version->front().text(0), std::to_string(store::schema_version + 1));  // untouched

  ASSERT_TRUE(
      db->run("UPDATE store_meta SET value = $1 WHERE name = $2", {"x1", "schema_version"}));
  refused = store::open_store(url_);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("not a store of this program"), std::string::npos);
}

TEST_P(StoreTest, AVersionTwoStoreIsTakenToTheFleetsStepAndAFleetIsTheLastGiven) {
  {
    auto s = open();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->record(event_for("471ABC0001", "2026-12-22T09:30:00Z", EventKind::read)));
  }
  // The store as a program of version 2 left it: the fleets and the ids of versions 3 to 5
  // taken away.
  auto db = raw();
  ASSERT_TRUE(db);
  for (const char* undo :
       {"DROP TABLE radio_fleets", "DROP INDEX events_by_uid",
        "ALTER TABLE events DROP COLUMN event_uid", "ALTER TABLE events DROP COLUMN backup_file",
        "ALTER TABLE events DROP COLUMN writing_blocks", "DROP INDEX jobs_by_uid",
        "ALTER TABLE jobs DROP COLUMN job_uid", "DROP INDEX roster_rows_by_uid",
        "ALTER TABLE roster_rows DROP COLUMN row_uid", "DROP TABLE bench_ports",
        "DROP TABLE benches"})
    ASSERT_TRUE(db->run(undo, {})) << undo;
  ASSERT_TRUE(db->run("UPDATE store_meta SET value = $1 WHERE name = $2", {"2", "schema_version"}));
  auto s = open();
  ASSERT_TRUE(s);
  auto version = db->run("SELECT value FROM store_meta WHERE name = $1", {"schema_version"});
  ASSERT_TRUE(version) << version.error();
  EXPECT_EQ(version->front().text(0), std::to_string(store::schema_version));
  ASSERT_EQ(s->radios()->size(), 1u);  // the records kept

  ASSERT_TRUE(s->set_fleet("471ABC0001", "North Taxis"));
  ASSERT_TRUE(s->set_fleet("471NEVERSEEN", "South Buses"));  // a radio not seen yet
  ASSERT_TRUE(s->set_fleet("471ABC0001", "South Buses"));    // given again: the last holds
  auto fleets = s->fleets();
  ASSERT_TRUE(fleets) << fleets.error();
  EXPECT_EQ(*fleets, (std::vector<std::pair<std::string, std::string>>{
                         {"471ABC0001", "South Buses"}, {"471NEVERSEEN", "South Buses"}}));
  EXPECT_FALSE(s->set_fleet("", "x"));
}

// A store an older kvr350 made (version 1: a job keeps its plan's text, a roster row has no
// number of its file) is brought to this version on opening, its jobs kept.
TEST_P(StoreTest, AStoreOfVersionOneIsBroughtUpToDateWithItsJobs) {
  const bool pg = GetParam() == Engine::postgresql;
  const std::string id = pg ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                            : "INTEGER PRIMARY KEY AUTOINCREMENT";
  {
    auto db = raw();
    ASSERT_TRUE(db);
    for (const std::string& t : std::vector<std::string>{
             "CREATE TABLE store_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
             "INSERT INTO store_meta VALUES ('schema_version', '1')",
             "CREATE TABLE radios (serial TEXT PRIMARY KEY, model TEXT NOT NULL, software TEXT"
             " NOT NULL, first_seen TEXT NOT NULL, last_seen TEXT NOT NULL)",
             "CREATE TABLE roster_rows (id " + id + ", roster TEXT NOT NULL, serial TEXT NOT NULL)",
             std::string("CREATE TABLE roster_values (row_id BIGINT NOT NULL REFERENCES roster_rows"
                         " (id), place BIGINT NOT NULL, key_path TEXT NOT NULL, text_value TEXT"
                         " NOT NULL, PRIMARY KEY (row_id, place))"),
             "CREATE TABLE jobs (id " + id +
                 ", serial TEXT NOT NULL, plan_name TEXT NOT NULL,"
                 " plan_text TEXT NOT NULL, roster_row BIGINT REFERENCES roster_rows (id), state "
                 "TEXT"
                 " NOT NULL, bench TEXT NOT NULL, started TEXT NOT NULL, finished TEXT NOT NULL,"
                 " outcome TEXT NOT NULL)",
             "CREATE TABLE events (id " + id +
                 ", serial TEXT NOT NULL, model TEXT NOT NULL, software TEXT NOT NULL,"
                 " event_time TEXT NOT NULL, bench TEXT NOT NULL, user_name TEXT NOT NULL,"
                 " program_version TEXT NOT NULL, kind TEXT NOT NULL, outcome TEXT NOT NULL,"
                 " image_before " +
                 (pg ? "BYTEA" : "BLOB") + ", image_after " + (pg ? "BYTEA" : "BLOB") +
                 ", plan_name TEXT NOT NULL, plan_digest TEXT NOT NULL, roster_row BIGINT)",
             std::string("INSERT INTO roster_rows (roster, serial) VALUES ('r.csv', 'A')"),
             std::string("INSERT INTO jobs (serial, plan_name, plan_text, roster_row, state, bench,"
                         " started, finished, outcome) VALUES ('A', 'old.yaml', 'old plan', 1,"
                         " 'waiting', '', '', '', '')")})
      ASSERT_TRUE(db->run(t, {})) << t;
  }
  auto s = open();
  ASSERT_TRUE(s);
  auto version = raw()->run("SELECT value FROM store_meta WHERE name = 'schema_version'", {});
  ASSERT_TRUE(version) << version.error();
  EXPECT_EQ(version->front().text(0), std::to_string(store::schema_version));
  auto all = s->jobs();
  ASSERT_TRUE(all && all->size() == 1) << all.error();
  EXPECT_EQ(all->front().roster_file_row, std::nullopt);  // not known to version 1
  store::Job plan = new_job("", "new plan");
  plan.plan_digest = "d2";
  ASSERT_TRUE(s->add_jobs(plan, {{0, "r2.csv", "B", {}, 2}}));
  auto old_job = s->take_job("bench-1", "2026-12-22T09:30:00Z", "A");
  ASSERT_TRUE(old_job && *old_job) << old_job.error();
  EXPECT_EQ((**old_job).plan_text, "old plan");
  auto new_job_taken = s->take_job("bench-1", "2026-12-22T09:30:00Z", "B");
  ASSERT_TRUE(new_job_taken && *new_job_taken) << new_job_taken.error();
  EXPECT_EQ((**new_job_taken).plan_text, "new plan");
  EXPECT_EQ((**new_job_taken).roster_file_row, 2);
}

TEST_P(StoreTest, AChangeThatFailsLeavesNothingBehind) {
  auto s = open();
  ASSERT_TRUE(s);
  Event e = event_for("471ABC0001", "2026-12-22T09:30:00Z", EventKind::apply);
  e.roster_row = 4711;  // no such row: the event fails after its radio was written
  auto id = s->record(e);
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().rfind(url_ + ": ", 0), 0u) << id.error();
  auto radios = s->radios();
  ASSERT_TRUE(radios) << radios.error();
  EXPECT_TRUE(radios->empty());
  // The store goes on working after it.
  e.roster_row.reset();
  EXPECT_TRUE(s->record(e));
}

TEST_P(StoreTest, ADamagedImageIsAMessageNotACrash) {
  auto s = open();
  ASSERT_TRUE(s);
  Event e = event_for("9", "2026-12-22T09:30:00Z", EventKind::read);
  e.after = image_of(4);
  auto id = s->record(e);
  ASSERT_TRUE(id);
  auto db = raw();
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->run("UPDATE events SET image_after = $1 WHERE id = $2",
                      {store::sql::Blob{1, 2, 3}, *id}));
  auto events = s->events("9");
  ASSERT_FALSE(events);
  EXPECT_EQ(events.error(),
            url_ + ": event " + std::to_string(*id) + ": its image after has 3 bytes, not 512");
  EXPECT_FALSE(s->image_after("9", *id));
}

// Two processes make a new store and record into it at once: every event arrives, whole.
TEST_P(StoreTest, TwoProcessesRecordingAtOnceLoseNothing) {
  constexpr int per_process = 60;
  const auto writer = [&](int who) {
    auto s = store::open_store(url_);
    if (!s) {
      std::fprintf(stderr, "writer %d: %s\n", who, s.error().c_str());
      return 1;
    }
    for (int i = 0; i < per_process; ++i) {
      // Each process has a radio of its own and shares one with the other.
      Event e = event_for(i % 2 ? "shared" : "own" + std::to_string(who), "2026-12-22T09:30:00Z",
                          EventKind::read);
      e.outcome = std::to_string(who) + ":" + std::to_string(i);
      e.before = image_of(who * 1000 + i);
      e.after = image_of(who * 1000 + i + 1);
      if (auto id = (*s)->record(e); !id) {
        std::fprintf(stderr, "writer %d: %s\n", who, id.error().c_str());
        return 2;
      }
    }
    return 0;
  };
  pid_t pids[2];
  for (int who = 0; who < 2; ++who) {
    pids[who] = fork();
    ASSERT_GE(pids[who], 0);
    if (pids[who] == 0) _exit(writer(who));
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer status " << status;
  }
  auto s = open();
  ASSERT_TRUE(s);
  std::set<std::string> seen;
  for (const char* serial : {"own0", "own1", "shared"}) {
    auto events = s->events(serial);
    ASSERT_TRUE(events) << events.error();
    int last_of[2] = {-1, -1};
    for (const Event& e : *events) {
      const int who = e.outcome[0] - '0';
      const int i = std::stoi(e.outcome.substr(2));
      EXPECT_EQ(e.before, image_of(who * 1000 + i)) << e.outcome;
      EXPECT_EQ(e.after, image_of(who * 1000 + i + 1)) << e.outcome;
      EXPECT_GT(i, last_of[who]);  // each writer's events in its order
      last_of[who] = i;
      EXPECT_TRUE(seen.insert(e.outcome).second) << e.outcome << " twice";
    }
  }
  EXPECT_EQ(seen.size(), 2u * per_process);
}

// Four takers race for the jobs: each job goes to exactly one of them.
TEST_P(StoreTest, AJobIsNeverGivenToTwoTakers) {
  constexpr int jobs = 40;
  constexpr int takers = 4;
  {
    auto s = open();
    ASSERT_TRUE(s);
    for (int i = 0; i < jobs; ++i)
      ASSERT_TRUE(s->add_job(new_job("R" + std::to_string(i % 7), "plan text")));
  }
  std::vector<std::vector<int64_t>> got(takers);
  std::vector<std::string> errors(takers);
  std::atomic<int> waiting{takers};
  std::vector<std::thread> threads;
  for (int t = 0; t < takers; ++t) {
    threads.emplace_back([&, t] {
      auto s = store::open_store(url_);
      --waiting;
      while (waiting > 0) std::this_thread::yield();  // all start together
      if (!s) {
        errors[t] = s.error();
        return;
      }
      for (;;) {
        auto job = (*s)->take_job("bench-" + std::to_string(t), "2026-12-22T09:30:00Z", {});
        if (!job) {
          errors[t] = job.error();
          return;
        }
        if (!*job) return;
        got[t].push_back((**job).id);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (const std::string& e : errors) EXPECT_EQ(e, "");
  auto s = open();
  ASSERT_TRUE(s);
  auto all = s->jobs();
  ASSERT_TRUE(all) << all.error();
  ASSERT_EQ(all->size(), static_cast<std::size_t>(jobs));
  std::set<int64_t> taken;
  for (int t = 0; t < takers; ++t) {
    for (int64_t id : got[t]) {
      EXPECT_TRUE(taken.insert(id).second) << "job " << id << " taken twice";
      const auto& job =
          *std::find_if(all->begin(), all->end(), [&](const store::Job& j) { return j.id == id; });
      EXPECT_EQ(job.state, JobState::running);
      EXPECT_EQ(job.bench, "bench-" + std::to_string(t));
    }
  }
  EXPECT_EQ(taken.size(), static_cast<std::size_t>(jobs));
}

TEST_P(StoreTest, JobsAreTakenOldestFirstAndFinishedOnce) {
  auto s = open();
  ASSERT_TRUE(s);
  auto row = s->add_roster_row({0, "r.csv", "A", {{"systems.1.general.individ_id", "5"}}, {}});
  ASSERT_TRUE(row);
  std::vector<int64_t> ids;
  for (const char* serial : {"A", "B", "A"}) {
    auto id = s->add_job(new_job(serial, "text", *row));
    ASSERT_TRUE(id) << id.error();
    ids.push_back(*id);
  }
  const auto take = [&](std::optional<std::string_view> serial) -> int64_t {
    auto job = s->take_job("bench-1", "2026-12-22T09:30:00Z", serial);
    EXPECT_TRUE(job) << job.error();
    return job && *job ? (**job).id : 0;
  };
  EXPECT_EQ(take("B"), ids[1]);
  EXPECT_EQ(take(std::nullopt), ids[0]);
  EXPECT_EQ(take("B"), 0);  // none left for B
  EXPECT_EQ(take("A"), ids[2]);
  EXPECT_EQ(take(std::nullopt), 0);

  EXPECT_TRUE(s->finish_job(ids[0], true, "programmed", "2026-12-22T09:31:00Z"));
  EXPECT_TRUE(s->finish_job(ids[1], false, "no answer from the radio", "2026-12-22T09:32:00Z"));
  const store::Status again = s->finish_job(ids[0], false, "late", "2026-12-22T09:33:00Z");
  EXPECT_EQ(again.error, url_ + ": job " + std::to_string(ids[0]) + " is not running");

  auto all = s->jobs();
  ASSERT_TRUE(all) << all.error();
  // Each job has a uid of its own, made by the store.
  ASSERT_EQ(all->size(), 3u);
  EXPECT_EQ((*all)[0].uid.size(), 32u);
  EXPECT_NE((*all)[0].uid, (*all)[1].uid);
  EXPECT_EQ((*all)[0], (store::Job{ids[0], "A", "plan.yaml", "", "", *row, std::nullopt,
                                   JobState::done, "bench-1", "2026-12-22T09:30:00Z",
                                   "2026-12-22T09:31:00Z", "programmed", (*all)[0].uid}));
  EXPECT_EQ((*all)[1].state, JobState::failed);
  EXPECT_EQ((*all)[1].outcome, "no answer from the radio");
  // A failed or running job back to waiting, cleared; a waiting one cancelled; neither twice.
  EXPECT_TRUE(s->retry_job(ids[1]));
  EXPECT_EQ(s->retry_job(ids[1]).error,
            url_ + ": job " + std::to_string(ids[1]) + " is not running and has not failed");
  EXPECT_EQ(s->retry_job(ids[0]).error,
            url_ + ": job " + std::to_string(ids[0]) + " is not running and has not failed");
  EXPECT_EQ((*s->jobs())[1], (store::Job{ids[1], "B", "plan.yaml", "", "", *row, std::nullopt,
                                         JobState::waiting, "", "", "", "", (*all)[1].uid}));
  EXPECT_TRUE(s->cancel_job(ids[1], "2026-12-22T09:34:00Z"));
  EXPECT_EQ(s->cancel_job(ids[1], "2026-12-22T09:34:00Z").error,
            url_ + ": job " + std::to_string(ids[1]) + " is not waiting");
  EXPECT_EQ((*s->jobs())[1].outcome, "cancelled");
  EXPECT_TRUE(s->retry_job(ids[2]));  // running
  EXPECT_EQ(s->take_job("bench-2", "2026-12-22T09:35:00Z", "A")->value().bench, "bench-2");
  int running = 0;
  for (const store::Job& j : *s->jobs()) running += j.state == JobState::running;  // a temporary
  EXPECT_EQ(running, 1);

  // A radio's summary carries its latest job's state.
  ASSERT_TRUE(s->record(event_for("A", "2026-12-22T09:31:00Z", EventKind::bench)));
  ASSERT_TRUE(s->record(event_for("B", "2026-12-22T09:32:00Z", EventKind::bench)));
  auto radios = s->radios();
  ASSERT_TRUE(radios) << radios.error();
  EXPECT_EQ(radios->at(0).job, JobState::running);
  EXPECT_EQ(radios->at(1).job, JobState::failed);
}

TEST_P(StoreTest, JobsOfARosterAreAddedAllOrNoneWithThePlanKeptOnce) {
  auto s = open();
  ASSERT_TRUE(s);
  store::Job plan = new_job("", std::string(20000, 'p'));
  plan.plan_digest = "d1";
  const auto row = [](std::string serial, int64_t file_row) {
    return store::RosterRow{
        0, "r.csv", std::move(serial), {{"systems.1.general.individ_id", "5"}}, file_row};
  };
  auto ids = s->add_jobs(plan, {row("A", 2), row("B", 3)});
  ASSERT_TRUE(ids) << ids.error();
  ASSERT_EQ(ids->size(), 2u);
  // B has a job waiting: C's row, before it, is not added either.
  auto refused = s->add_jobs(plan, {row("C", 2), row("B", 3)});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            url_ + ": row 3: radio B has job " + std::to_string((*ids)[1]) + " waiting already");
  ASSERT_TRUE(s->add_jobs(plan, {row("D", 7)}));
  // An older job keeps its plan inline; both kinds are taken with their text.
  ASSERT_TRUE(s->add_job(new_job("E", "inline plan")));

  auto all = s->jobs();
  ASSERT_TRUE(all) << all.error();
  std::vector<std::string> serials;
  for (const store::Job& j : *all) {
    serials.push_back(j.serial);
    EXPECT_EQ(j.plan_text, "") << j.serial;  // a list carries no plan
  }
  EXPECT_EQ(serials, (std::vector<std::string>{"A", "B", "D", "E"}));
  EXPECT_EQ((*all)[1].roster_file_row, 3);
  EXPECT_EQ((*all)[2].roster_file_row, 7);
  EXPECT_EQ((*all)[3].roster_file_row, std::nullopt);
  auto plans = raw()->run("SELECT count(*) FROM plans", {});
  ASSERT_TRUE(plans) << plans.error();
  EXPECT_EQ(plans->front().integer(0), 1);

  auto taken = s->take_job("bench-1", "2026-12-22T09:30:00Z", "D");
  ASSERT_TRUE(taken && *taken) << taken.error();
  EXPECT_EQ((**taken).plan_text, plan.plan_text);
  EXPECT_EQ((**taken).roster_file_row, 7);
  taken = s->take_job("bench-1", "2026-12-22T09:30:00Z", "E");
  ASSERT_TRUE(taken && *taken) << taken.error();
  EXPECT_EQ((**taken).plan_text, "inline plan");
  auto latest = s->latest_job("D");
  ASSERT_TRUE(latest && *latest) << latest.error();
  EXPECT_EQ((**latest).state, JobState::running);
  EXPECT_EQ(*s->latest_job("Z"), std::nullopt);
}

TEST(StoreOpen, ASqliteFileIsKeptInWalMode) {
  const fs::path dir = fs::temp_directory_path() / ("kvr-store-wal-" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    auto s = store::open_store("sqlite:" + (dir / "kvr350.db").string());
    ASSERT_TRUE(s) << s.error();
    ASSERT_TRUE((*s)->record(event_for("1", "2026-12-22T09:30:00Z", EventKind::read)));
    EXPECT_TRUE(fs::exists(dir / "kvr350.db-wal"));
  }
  fs::remove_all(dir);
}

// Places that cannot be opened: refused, naming the place (never its password).
TEST(StoreOpen, AStoreThatCannotBeOpenedIsRefusedNamingIt) {
  const fs::path dir = fs::temp_directory_path() / ("kvr-store-open-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "this is not a database, only some notes long enough\n";
  const std::string no_socket = (dir / "no-server").string();
  struct Case {
    std::string url;
    std::string shown;  // how the message names it
    std::string words;  // what it says after
  };
  const Case cases[] = {
      {"sqlite:/nonexistent-kvr-dir/kvr350.db", "", ": cannot open the store: "},
      {"sqlite:" + dir.string(), "", ": cannot open the store: "},
      {"sqlite:", "", ": no file named after \"sqlite:\""},
      {"postgresql:///kvr?host=" + no_socket + "&user=kvr", "", ": cannot open the store: "},
      {"postgresql://kvr@127.0.0.1:1/kvr", "", ": cannot open the store: "},
      {"postgresql://kvr:secret@127.0.0.1:1/kvr?password=other",
       "postgresql://kvr:***@127.0.0.1:1/kvr?password=***", ": cannot open the store: "},
      {"host=" + no_socket + " dbname=kvr user=kvr password=secret",
       "host=" + no_socket + " dbname=kvr user=kvr password=***", ": cannot open the store: "},
      {"password = 'my secret \\' too' host=" + no_socket, "password = *** host=" + no_socket,
       ": cannot open the store: "},
      {"mysql://kvr@localhost/kvr", "", ": not a store URL"},
      {"kvr350.db", "", ": not a store URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto s = store::open_store(c.url);
    ASSERT_FALSE(s);
    const std::string& shown = c.shown.empty() ? c.url : c.shown;
    EXPECT_EQ(s.error().rfind(shown + ": ", 0), 0u) << s.error();
    EXPECT_NE(s.error().find(c.words), std::string::npos) << s.error();
    EXPECT_EQ(s.error().find("secret"), std::string::npos) << s.error();
    EXPECT_EQ(s.error().find('\n'), std::string::npos) << s.error();
  }
  EXPECT_FALSE(fs::exists("/nonexistent-kvr-dir"));
  fs::remove_all(dir);
}

// The server ends the store's connection: the next change is refused with a message, and the
// one after it is made on a new connection.
TEST(StorePostgresql, ALostConnectionIsToldAndMadeAgain) {
  const auto db = store_testing::new_postgresql_database();
  ASSERT_TRUE(db.error.empty()) << db.error;
  auto s = store::open_store(db.url);
  ASSERT_TRUE(s) << s.error();
  auto admin = store::sql::connect(db.url);
  ASSERT_TRUE(admin) << admin.error();
  auto ended = (*admin)->run(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
      " WHERE datname = current_database() AND pid <> pg_backend_pid()",
      {});
  ASSERT_TRUE(ended) << ended.error();
  ASSERT_EQ(ended->size(), 1u);

  const Event e = event_for("1", "2026-12-22T09:30:00Z", EventKind::read);
  auto lost = (*s)->record(e);
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error().rfind(db.url + ": ", 0), 0u) << lost.error();
  auto again = (*s)->record(e);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ((*s)->events("1")->size(), 1u);  // the lost change left nothing
}

TEST(StoreOpen, TheUrlGivenWinsThenTheEnvironmentThenTheHome) {
  EXPECT_EQ(store::store_url("sqlite:/a.db", "postgresql:///kvr", "/home/t"), "sqlite:/a.db");
  EXPECT_EQ(store::store_url(std::nullopt, "postgresql:///kvr", "/home/t"), "postgresql:///kvr");
  EXPECT_EQ(store::store_url(std::nullopt, "", "/home/t"), "sqlite:/home/t/kvr350.db");
  EXPECT_EQ(store::store_url(std::nullopt, nullptr, "/home/t/"), "sqlite:/home/t/kvr350.db");
}

}  // namespace

// ---- events recorded twice, writes completed, the outbox -----------------------

// A store of version 1 (made by the last program) is taken to the current version with its
// events, and then keeps the new columns.
TEST_P(StoreTest, AVersionThreeStoreIsUpgradedKeepingItsEvents) {
  {
    auto s = open();
    ASSERT_TRUE(s);
  }
  auto db = raw();
  ASSERT_TRUE(db);
  // Back to version 3 as it was: the columns and tables of versions 4 to 6 taken away.
  for (const char* undo :
       {"DROP INDEX jobs_by_uid", "ALTER TABLE jobs DROP COLUMN job_uid",
        "DROP INDEX roster_rows_by_uid", "ALTER TABLE roster_rows DROP COLUMN row_uid",
        "DROP INDEX events_by_uid", "ALTER TABLE events DROP COLUMN event_uid",
        "ALTER TABLE events DROP COLUMN backup_file",
        "ALTER TABLE events DROP COLUMN writing_blocks", "DROP TABLE bench_ports",
        "DROP TABLE benches", "UPDATE store_meta SET value = '3' WHERE name = 'schema_version'"})
    ASSERT_TRUE(db->run(undo, {})) << undo;
  ASSERT_TRUE(db->run("INSERT INTO radios VALUES ('7', 'H47TKV', 'R02', 'a', 'a')", {}));
  ASSERT_TRUE(
      db->run("INSERT INTO events (serial, model, software, event_time, bench, user_name,"
              " program_version, kind, outcome, plan_name, plan_digest) VALUES ('7', 'H47TKV',"
              " 'R02', '2026-12-22T09:30:00Z', 'b', 'u', 'v', 'read', 'read', '', '')",
              {}));
  auto s = open();
  ASSERT_TRUE(s);
  auto version = db->run("SELECT value FROM store_meta WHERE name = 'schema_version'", {});
  ASSERT_TRUE(version);
  EXPECT_EQ(version->front().text(0), std::to_string(store::schema_version));
  Event e = event_for("7", "2026-12-22T10:00:00Z", EventKind::program);
  e.uid = "u-1";
  e.backup_file = "BACKUP\\7_12221000";
  e.writing_blocks = "blocks 1, 2 of 10";
  ASSERT_TRUE(s->record(e));
  auto events = s->events("7");
  ASSERT_TRUE(events) << events.error();
  ASSERT_EQ(events->size(), 2u);
  EXPECT_EQ((*events)[0].outcome, "read");
  EXPECT_EQ((*events)[0].uid, "");
  e.id = (*events)[1].id;
  EXPECT_EQ((*events)[1], e);
}

// A write recorded before its first block, then completed by its uid: one event, its image before
// the first record's; recorded again (an outbox delivered twice), nothing changes; a completed
// event is never put back to "writing".
TEST_P(StoreTest, AnEventRecordedTwiceIsRecordedOnce) {
  auto s = open();
  ASSERT_TRUE(s);
  Event writing = event_for("8", "2026-12-22T09:30:00Z", EventKind::bench);
  writing.uid = "0123abcd";
  writing.outcome = "writing";
  writing.before = image_of(1);
  writing.backup_file = "BACKUP\\8_12220930";
  writing.writing_blocks = "blocks 2, 3 of 10";
  auto first = s->record(writing);
  ASSERT_TRUE(first) << first.error();
  auto events = s->events("8");
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 1u);
  EXPECT_TRUE(events->front().interrupted());

  Event done = writing;
  done.time = "2026-12-22T09:31:00Z";
  done.outcome = "programmed and verified";
  done.before = image_of(2);  // a later read of a half-written radio: not the image before
  done.after = image_of(3);
  done.roster_row = std::nullopt;
  for (const Event& again : {done, done, writing}) {
    auto id = s->record(again);
    ASSERT_TRUE(id) << id.error();
    EXPECT_EQ(*id, *first);
  }
  events = s->events("8");
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 1u);
  const Event& e = events->front();
  EXPECT_EQ(e.outcome, "programmed and verified");
  EXPECT_EQ(e.time, "2026-12-22T09:31:00Z");  // when it ended
  EXPECT_EQ(e.before, image_of(1));
  EXPECT_EQ(e.after, image_of(3));
  EXPECT_EQ(e.backup_file, writing.backup_file);
  auto last = s->last_event("8");
  ASSERT_TRUE(last && *last);
  EXPECT_EQ(**last, e);
}

// Events kept while their store was away: delivered in the order kept, each once (a file put
// back, as after a crash between the commit and its removal, adds nothing), and only to the
// store each was for.
TEST_P(StoreTest, TheOutboxDeliversInOrderOnceAndOnlyToItsOwnStore) {
  auto s = open();
  ASSERT_TRUE(s);
  const fs::path dir = dir_ / "OUTBOX";
  store::Outbox box(dir);
  std::vector<std::string> kept;
  for (int i = 0; i < 3; ++i) {
    Event e = event_for("9", "2026-12-22T09:3" + std::to_string(i) + ":00Z", EventKind::read);
    e.uid = store::new_event_uid();
    e.outcome = "read " + std::to_string(i);
    e.after = image_of(i);
    auto k = box.keep(e, s->place());
    ASSERT_TRUE(k) << k.error();
    kept.push_back(*k);
  }
  Event other = event_for("9", "2026-12-22T09:29:00Z", EventKind::read);
  other.uid = store::new_event_uid();
  ASSERT_TRUE(box.keep(other, "sqlite:/elsewhere/kvr350.db"));
  EXPECT_EQ(box.waiting(s->place()), 3u);
  EXPECT_EQ(box.waiting("sqlite:/elsewhere/kvr350.db"), 1u);
  for (const std::string& k : kept) {
    struct stat st {};
    ASSERT_EQ(::stat(k.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0002, 0u);
  }

  // A file damaged on the disk: left there, never recorded without its image, the rest delivered.
  const fs::path damaged = dir / "00000000000000001-damaged.json";
  std::ofstream(damaged) << "{\"store\": \"" << s->place()
                         << "\", \"uid\": \"x\", \"serial\": \"9\", \"kind\": \"read\","
                            " \"after\": \"zz\"}\n";
  const std::string copy = (dir_ / "copy").string();
  fs::copy_file(kept[1], copy);
  const auto d = box.deliver(*s);
  EXPECT_EQ(d.error, damaged.string() + " is not an event kept by this program; it is left there");
  EXPECT_TRUE(fs::exists(damaged));
  fs::remove(damaged);
  EXPECT_EQ(d.delivered, 3u);
  EXPECT_EQ(box.waiting(s->place()), 0u);
  EXPECT_EQ(box.waiting("sqlite:/elsewhere/kvr350.db"), 1u);  // not this store's: left
  fs::copy_file(copy, kept[1]);
  EXPECT_EQ(box.deliver(*s).delivered, 1u);
  auto events = s->events("9");
  ASSERT_TRUE(events) << events.error();
  ASSERT_EQ(events->size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ((*events)[i].outcome, "read " + std::to_string(i));
    EXPECT_EQ((*events)[i].after, image_of(i));
  }
}

// A store the command could only read is found before anything is done: a file without write
// bits, a role with no more than SELECT.
TEST_P(StoreTest, AStoreThatCannotBeWrittenIsFoundBeforeAnything) {
  {
    auto s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->writable(true).error, "");
  }
  std::string url = url_;
  std::string refusal;
  if (GetParam() == Engine::sqlite) {
    const fs::path file = dir_ / "kvr350.db";
    fs::permissions(file, fs::perms(0444));
    refusal = url_ + ": cannot be written: the file " + file.string() + " is read-only";
  } else {
    static int roles = 0;
    const std::string role = "viewer" + std::to_string(getpid()) + "_" + std::to_string(++roles);
    auto db = raw();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->run("CREATE ROLE " + role + " LOGIN", {}));
    ASSERT_TRUE(db->run("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role, {}));
    url.replace(url.find("user=kvr"), 8, "user=" + role);
    refusal = url + ": cannot be written: the role \"" + role +
              "\" has no INSERT right on the table radios";
  }
  auto s = store::open_store(url);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ((*s)->writable(false).error, refusal);
  // What it may do, it does.
  auto radios = (*s)->radios();
  EXPECT_TRUE(radios) << radios.error();
}

// A SQLite file that is not a store of this program is refused and left as it was: no journal
// switched, no table made inside it.
TEST(StoreOpen, AFileThatIsNotAStoreIsRefusedUntouched) {
  const fs::path dir =
      fs::temp_directory_path() / ("kvr-store-foreign-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "this is not a database, only some notes long enough\n";
  {
    auto other = store::sql::connect("sqlite:" + (dir / "other.db").string());
    ASSERT_TRUE(other);
    ASSERT_TRUE((*other)->run("PRAGMA journal_mode = DELETE", {}));
    ASSERT_TRUE((*other)->run("CREATE TABLE parts (name TEXT)", {}));
    ASSERT_TRUE((*other)->run("INSERT INTO parts VALUES ('knob')", {}));
  }
  for (const char* name : {"notes.txt", "other.db"}) {
    SCOPED_TRACE(name);
    const fs::path file = dir / name;
    std::ifstream in(file, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    auto s = store::open_store("sqlite:" + file.string());
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), file.string() + " is not a kvr350 store");
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
  }
  fs::remove_all(dir);
}

// Passwords never shown: in a URI's user part or query, in a keyword string's password=.
TEST(StoreUrl, PasswordsAreMaskedAndFound) {
  struct Case {
    std::string url, shown;
  };
  const Case cases[] = {
      {"sqlite:/home/kvr350.db", "sqlite:/home/kvr350.db"},
      {"postgresql://kvr@host/shop", "postgresql://kvr@host/shop"},
      {"postgresql://kvr:pw@host/shop", "postgresql://kvr:***@host/shop"},
      {"postgresql:///shop?user=kvr&password=pw", "postgresql:///shop?user=kvr&password=***"},
      {"host=/run/pg dbname=shop", "host=/run/pg dbname=shop"},
      {"host=/run/pg password=pw dbname=shop", "host=/run/pg password=*** dbname=shop"},
      {"password='a b\\'c' dbname=shop", "password=*** dbname=shop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(store::sql::shown_url(c.url), c.shown);
    EXPECT_EQ(store::has_password(c.url), c.url != c.shown);
  }
}

// A keyword connection string reaches the server as a URI does.
TEST(StorePostgresql, AKeywordConnectionStringOpensTheStore) {
  const auto db = store_testing::new_postgresql_database();
  ASSERT_TRUE(db.error.empty()) << db.error;
  // postgresql:///NAME?host=DIR&user=kvr
  const std::string name = db.url.substr(14, db.url.find('?') - 14);
  const std::string keywords = "host=" + store_testing::postgresql_socket_dir() +
                               " dbname=" + name + " user=kvr password='not used'";
  auto s = store::open_store(keywords);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ((*s)->place(), "host=" + store_testing::postgresql_socket_dir() + " dbname=" + name +
                               " user=kvr password=***");
  EXPECT_TRUE((*s)->record(event_for("k1", "2026-12-22T09:30:00Z", EventKind::read)));
  auto by_uri = store::open_store(db.url);
  ASSERT_TRUE(by_uri) << by_uri.error();
  auto events = (*by_uri)->events("k1");
  ASSERT_TRUE(events) << events.error();
  EXPECT_EQ(events->size(), 1u);
}

// A bench's heartbeat: its row made at its start in place of a run before it (a port no longer
// served gone with it), each port's beat changing only its own port, and a store of version 5
// taken to the benches' tables.
TEST_P(StoreTest, ABenchKeepsItsRowAndEachPortBeatsItsOwn) {
  {
    auto s = open();
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->record(event_for("471ABC0001", "2026-12-22T09:30:00Z", EventKind::read)));
  }
  auto db = raw();
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->run("DROP TABLE bench_ports", {}));
  ASSERT_TRUE(db->run("DROP TABLE benches", {}));
  ASSERT_TRUE(db->run("UPDATE store_meta SET value = $1 WHERE name = $2", {"5", "schema_version"}));
  auto s = open();
  ASSERT_TRUE(s);
  ASSERT_EQ(s->radios()->size(), 1u);
  EXPECT_TRUE(s->benches()->empty());

  store::Bench b{"bench-1", "pc7", "1.0.1", "2027-01-05T08:00:00Z", "", {}};
  b.ports = {{1, "/dev/ttyUSB0", "", std::nullopt},
             {2, "/dev/ttyUSB1", "", std::nullopt},
             {3, "/dev/ttyUSB2", "", std::nullopt}};
  ASSERT_TRUE(s->bench_started(b));
  // Started again with two ports: the third is gone from its row.
  b.ports.pop_back();
  b.started = "2027-01-05T09:00:00Z";
  ASSERT_TRUE(s->bench_started(b));
  ASSERT_TRUE(s->bench_started({"bench-0", "pc6", "1.0.0", "2027-01-05T07:00:00Z", "", {}}));
  ASSERT_TRUE(
      s->bench_beat("bench-1", {2, "/dev/ttyUSB1", "471ABC0001", 7}, "2027-01-05T09:00:30Z"));
  auto all = s->benches();
  ASSERT_TRUE(all) << all.error();
  ASSERT_EQ(all->size(), 2u);
  EXPECT_EQ((*all)[0].name, "bench-0");
  EXPECT_TRUE((*all)[0].ports.empty());
  const store::Bench& got = (*all)[1];
  EXPECT_EQ(got.host, "pc7");
  EXPECT_EQ(got.started, "2027-01-05T09:00:00Z");
  EXPECT_EQ(got.last_seen, "2027-01-05T09:00:30Z");
  EXPECT_EQ(got.ports, (std::vector<store::BenchPort>{{1, "/dev/ttyUSB0", "", std::nullopt},
                                                      {2, "/dev/ttyUSB1", "471ABC0001", 7}}));
  // The port left again: no radio, no job.
  ASSERT_TRUE(
      s->bench_beat("bench-1", {2, "/dev/ttyUSB1", "", std::nullopt}, "2027-01-05T09:01:00Z"));
  EXPECT_EQ(s->benches()->at(1).ports[1], (store::BenchPort{2, "/dev/ttyUSB1", "", std::nullopt}));
  // A beat of a bench never started is refused, and makes nothing.
  const store::Status unknown =
      s->bench_beat("nobody", {1, "/dev/ttyS0", "", std::nullopt}, "2027-01-05T09:01:00Z");
  EXPECT_NE(unknown.error.find("no bench nobody"), std::string::npos) << unknown.error;
  EXPECT_EQ(s->benches()->size(), 2u);
  EXPECT_FALSE(s->bench_started({"", "pc", "1", "t", "", {}}));
}
