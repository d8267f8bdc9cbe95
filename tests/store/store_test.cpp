// The store on both engines: a SQLite file and a private PostgreSQL server.  Events and the
// radios' records: recorded and read back across openings, any text verbatim, a change all or
// nothing, writers at once, an event recorded twice, the outbox.
#include "store/store.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "store/outbox.hpp"
#include "store/sql.hpp"
#include "store_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using store::Event;
using store::EventKind;
using store::sql::Engine;
using store_testing::event_for;
using store_testing::image_of;
using store_testing::new_job;
using store_testing::StoreTest;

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

}  // namespace
