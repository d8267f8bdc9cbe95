// Records copied from one store into another, both ways between the engines: again and again
// without a duplicate, records made before uids found again by their content, a radio partly
// there given only what it misses.
#include "store/copy.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "pg_server.hpp"
#include "store/sql.hpp"
#include "store/store.hpp"

namespace {

namespace fs = std::filesystem;
using store::Event;
using store::EventKind;
using store::JobState;

enum class From { sqlite, postgresql };

codeplug::Image image_of(int seed) {
  codeplug::Image im{};
  for (std::size_t i = 0; i < im.size(); ++i) im[i] = static_cast<uint8_t>(i * 11 + seed);
  return im;
}

Event event_for(const std::string& serial, const std::string& time, EventKind kind) {
  Event e;
  e.serial = serial;
  e.model = "H47TKV";
  e.software = "R02.03.00";
  e.time = time;
  e.bench = "bench-1";
  e.user = "tech";
  e.program_version = "1.0.1";
  e.kind = kind;
  e.outcome = "ok";
  return e;
}

// An event as another store holds it: its number and its roster row's number are that store's.
Event portable(Event e, const std::map<int64_t, std::string>& row_uid) {
  e.id = 0;
  if (e.roster_row) e.uid += " row " + row_uid.at(*e.roster_row);
  e.roster_row.reset();
  return e;
}

class CopyTest : public ::testing::TestWithParam<From> {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kvr-copy-" + std::to_string(getpid()) + "-" + std::to_string(++count_));
    fs::create_directories(dir_);
    const std::string file = "sqlite:" + (dir_ / "kvr350.db").string();
    const auto db = store_testing::new_postgresql_database();
    ASSERT_TRUE(db.error.empty()) << db.error;
    from_url_ = GetParam() == From::sqlite ? file : db.url;
    to_url_ = GetParam() == From::sqlite ? db.url : file;
    from_ = open(from_url_);
    to_ = open(to_url_);
    ASSERT_TRUE(from_ && to_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::unique_ptr<store::Store> open(const std::string& url) {
    auto s = store::open_store(url);
    EXPECT_TRUE(s.ok()) << s.error();
    return s ? std::move(*s) : nullptr;
  }

  // Two radios with events (images, a roster row, a write never ended), jobs in several states,
  // and a radio never seen that has a job waiting.
  void fill() {
    auto row = from_->add_roster_row({0, "roster.csv", "A1", {{"systems.1.general.id", "12"}}, {}});
    ASSERT_TRUE(row) << row.error();
    Event read = event_for("A1", "2026-12-22T09:30:00Z", EventKind::read);
    read.before = read.after = image_of(1);
    read.uid = "e-read";
    Event apply = event_for("A1", "2026-12-22T09:40:00Z", EventKind::apply);
    apply.before = image_of(1);
    apply.after = image_of(2);
    apply.plan_name = "plan.yaml";
    apply.plan_digest = "0f1e";
    apply.roster_row = *row;
    apply.uid = "e-apply";
    Event writing = event_for("B2", "2026-12-22T09:50:00Z", EventKind::bench);
    writing.outcome = "writing";
    writing.before = image_of(3);
    writing.writing_blocks = "blocks 1, 2 of 10";
    writing.uid = "e-writing";
    for (const Event& e : {read, apply, writing}) ASSERT_TRUE(from_->record(e));
    for (const char* serial : {"A1", "B2", "C3"}) {
      store::Job j;
      j.serial = serial;
      j.plan_name = "plan.yaml";
      j.plan_text = std::string("plan of ") + serial;
      if (j.serial == "A1") j.roster_row = *row;
      ASSERT_TRUE(from_->add_job(j));
    }
    auto a1 = from_->take_job("bench-1", "2026-12-22T09:39:00Z", "A1");
    ASSERT_TRUE(a1 && *a1);
    ASSERT_TRUE(from_->finish_job((*a1)->id, true, "programmed", "2026-12-22T09:41:00Z"));
  }

  // What a store holds, without its own numbers: every radio, its events, the jobs, the rows.
  struct Contents {
    std::vector<store::Radio> radios;
    std::vector<Event> events;
    std::vector<store::Job> jobs;
    std::vector<store::RosterRow> rows;
    bool operator==(const Contents&) const = default;
  };
  static Contents contents(store::Store& s) {
    Contents c;
    std::map<int64_t, std::string> row_uid;
    for (store::RosterRow r : *s.roster_rows()) {
      r.uid = row_uid[r.id] = r.uid.empty() ? store::content_uid(r) : r.uid;
      r.id = 0;
      c.rows.push_back(r);
    }
    for (const store::RadioSummary& r : *s.radios()) {
      c.radios.push_back(r.radio);
      for (const Event& e : *s.events(r.radio.serial)) c.events.push_back(portable(e, row_uid));
    }
    for (store::Job j : *s.jobs()) {
      if (j.uid.empty()) j.uid = store::content_uid(j);
      if (j.roster_row) j.uid += " row " + row_uid.at(*j.roster_row);
      j.id = 0;
      j.roster_row.reset();
      c.jobs.push_back(j);
    }
    return c;
  }

  using Told = std::vector<std::pair<std::string, store::TakenIn>>;
  static store::Result<store::CopyTotals> copy(store::Store& from, store::Store& to, Told* told) {
    return store::copy_records(from, to,
                               [told](const std::string& serial, const store::TakenIn& n) {
                                 if (told) told->emplace_back(serial, n);
                               });
  }

  fs::path dir_;
  std::string from_url_, to_url_;
  std::unique_ptr<store::Store> from_, to_;
  static inline int count_ = 0;
};

INSTANTIATE_TEST_SUITE_P(Engines, CopyTest, ::testing::Values(From::sqlite, From::postgresql),
                         [](const auto& info) {
                           return info.param == From::sqlite ? "sqlite_to_postgresql"
                                                             : "postgresql_to_sqlite";
                         });

// Copied, the other store holds the same radios, events (images, uids, the roster row named),
// jobs (states, benches, outcomes) and roster rows; copied again, and back, nothing is added.
TEST_P(CopyTest, CopiedAgainAndBackNothingIsDuplicated) {
  fill();
  const Contents source = contents(*from_);
  ASSERT_EQ(source.events.size(), 3u);
  ASSERT_EQ(source.jobs.size(), 3u);

  Told told;
  auto first = copy(*from_, *to_, &told);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->radios, 3);  // C3 has only a job
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[0].first, "A1");
  EXPECT_EQ(told[0].second.events_copied, 2);
  EXPECT_EQ(told[0].second.jobs_copied, 1);
  EXPECT_EQ(told[0].second.rows_copied, 1);
  EXPECT_EQ(told[2].first, "C3");
  EXPECT_EQ(told[2].second.jobs_copied, 1);
  EXPECT_EQ(first->n.events_copied, 3);
  EXPECT_EQ(first->n.events_there, 0);
  EXPECT_EQ(first->n.jobs_copied, 3);
  EXPECT_EQ(contents(*to_), source);
  // The copy names the other store's own roster row.
  auto a1 = to_->events("A1");
  ASSERT_TRUE(a1 && a1->size() == 2u);
  ASSERT_TRUE((*a1)[1].roster_row);
  auto row = to_->roster_row(*(*a1)[1].roster_row);
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->values.front().second, "12");
  // The write never ended is still one, for history and a retry to tell.
  auto b2 = to_->last_event("B2");
  ASSERT_TRUE(b2 && *b2);
  EXPECT_TRUE((*b2)->interrupted());

  for (int round = 0; round < 2; ++round) {
    auto again = round == 0 ? copy(*from_, *to_, nullptr) : copy(*to_, *from_, nullptr);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->n.events_copied + again->n.jobs_copied + again->n.rows_copied, 0);
    EXPECT_EQ(again->n.events_there, 3);
    EXPECT_EQ(again->n.jobs_there, 3);
    EXPECT_EQ(again->n.rows_there, 1);
    EXPECT_EQ(contents(*to_), source);
    EXPECT_EQ(contents(*from_), source);
  }
}

// The plans of the jobs go with them, kept once by their digest or with the job, and a radio's
// fleet with it.
TEST_P(CopyTest, ThePlansAndTheFleetsGoWithTheirRadios) {
  store::Job kept_once;
  kept_once.plan_name = "plan.yaml";
  kept_once.plan_text = "the plan kept once";
  kept_once.plan_digest = "d1";
  ASSERT_TRUE(from_->add_jobs(kept_once, {{0, "r.csv", "E5", {}, 2, {}}}, "North Taxis"));
  store::Job inline_plan;
  inline_plan.serial = "F6";
  inline_plan.plan_name = "old.yaml";
  inline_plan.plan_text = "a plan kept with its job";
  ASSERT_TRUE(from_->add_job(inline_plan));
  ASSERT_TRUE(copy(*from_, *to_, nullptr));
  for (const auto& [serial, text] :
       {std::pair{"E5", "the plan kept once"}, std::pair{"F6", "a plan kept with its job"}}) {
    auto taken = to_->take_job("bench-1", "2026-12-22T09:30:00Z", serial);
    ASSERT_TRUE(taken && *taken) << serial << " " << taken.error();
    EXPECT_EQ((**taken).plan_text, text);
  }
  EXPECT_EQ((*to_->jobs())[0].roster_file_row, 2);
  EXPECT_EQ(*to_->fleets(),
            (std::vector<std::pair<std::string, std::string>>{{"E5", "North Taxis"}}));
}

// Events, jobs and roster rows made before uids (a store of an earlier version) are copied with
// an id from their content, so a second copy, and a copy back, find them.
TEST_P(CopyTest, RecordsWithoutUidsAreFoundAgainByTheirContent) {
  // The other store's row numbers are not this one's.
  ASSERT_TRUE(to_->add_roster_row({0, "gone.csv", "Q7", {}, {}}));
  auto to_db = store::sql::connect(to_url_);
  ASSERT_TRUE(to_db) << to_db.error();
  ASSERT_TRUE((*to_db)->run("DELETE FROM roster_rows", {}));
  fill();
  Event old = event_for("A1", "2026-12-21T08:00:00Z", EventKind::program);
  old.after = image_of(9);
  ASSERT_TRUE(from_->record(old));  // no uid
  auto db = store::sql::connect(from_url_);
  ASSERT_TRUE(db) << db.error();
  for (const char* clear : {"UPDATE events SET event_uid = NULL", "UPDATE jobs SET job_uid = NULL",
                            "UPDATE roster_rows SET row_uid = NULL"})
    ASSERT_TRUE((*db)->run(clear, {})) << clear;
  const Contents source = contents(*from_);
  for (const Event& e : source.events) ASSERT_EQ(e.uid.find("e-"), std::string::npos);

  auto first = copy(*from_, *to_, nullptr);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->n.events_copied, 4);
  // The same events: the copies carry the ids their content gives.
  auto copied = to_->events("A1");
  ASSERT_TRUE(copied && copied->size() == 3u);
  for (const Event& e : *copied) {
    Event plain = e;
    plain.uid.clear();
    EXPECT_EQ(e.uid, store::content_uid(plain));
  }
  for (int round = 0; round < 2; ++round) {
    auto again = round == 0 ? copy(*from_, *to_, nullptr) : copy(*to_, *from_, nullptr);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(again->n.events_copied + again->n.jobs_copied + again->n.rows_copied, 0);
    EXPECT_EQ(again->n.events_there, 4);
    EXPECT_EQ(again->n.jobs_there, 3);
  }
  EXPECT_EQ(contents(*from_), source);
  EXPECT_EQ(contents(*to_).events.size(), 4u);
}

// A radio whose events are partly there already (copied once, then more work on either side)
// gets only the ones it misses; the other store's own events stay; a write copied while under
// way is ended there as it ended here.
TEST_P(CopyTest, ARadioPartlyThereGetsOnlyWhatItMisses) {
  fill();
  ASSERT_TRUE(copy(*from_, *to_, nullptr));
  Event later = event_for("A1", "2026-12-23T10:00:00Z", EventKind::read);
  later.uid = "e-later";
  later.model = "H47TKX";  // the radio as seen last
  ASSERT_TRUE(from_->record(later));
  Event theirs = event_for("A1", "2026-12-22T12:00:00Z", EventKind::read);
  theirs.uid = "e-theirs";
  ASSERT_TRUE(to_->record(theirs));
  // B2's write, copied while under way, ended since.
  Event ended = event_for("B2", "2026-12-22T09:52:00Z", EventKind::bench);
  ended.uid = "e-writing";
  ended.outcome = "programmed and verified";
  ended.after = image_of(4);
  ASSERT_TRUE(from_->record(ended));
  store::Job retry;
  retry.serial = "A1";
  retry.plan_text = "again";
  ASSERT_TRUE(from_->add_job(retry));

  Told told;
  auto second = copy(*from_, *to_, &told);
  ASSERT_TRUE(second) << second.error();
  ASSERT_EQ(told.front().first, "A1");
  EXPECT_EQ(told.front().second.events_copied, 1);
  EXPECT_EQ(told.front().second.events_there, 2);
  EXPECT_EQ(told.front().second.jobs_copied, 1);
  EXPECT_EQ(told.front().second.jobs_there, 1);
  ASSERT_EQ(told[1].first, "B2");
  EXPECT_EQ(told[1].second.events_ended, 1);
  EXPECT_EQ(told[1].second.events_there, 0);
  auto b2 = to_->events("B2");
  ASSERT_TRUE(b2 && b2->size() == 1u);
  EXPECT_EQ(portable(b2->front(), {}), portable(from_->events("B2")->front(), {}));
  auto events = to_->events("A1");
  ASSERT_TRUE(events);
  std::vector<std::string> uids;
  for (const Event& e : *events) uids.push_back(e.uid);
  EXPECT_EQ(uids, (std::vector<std::string>{"e-read", "e-apply", "e-theirs", "e-later"}));
  auto radios = to_->radios();
  ASSERT_TRUE(radios);
  EXPECT_EQ(radios->front().radio.model, "H47TKX");
  EXPECT_EQ(radios->front().radio.first_seen, "2026-12-22T09:30:00Z");
  EXPECT_EQ(radios->front().radio.last_seen, "2026-12-23T10:00:00Z");
}

// A radio that cannot be taken in stops the copy there: the radios before it stay copied, it is
// left as it was, and a copy run again finishes the work.
TEST_P(CopyTest, ARadioThatFailsIsLeftWholeAndACopyAgainFinishes) {
  fill();
  // The other store holds B2's write under another radio's serial: B2's events cannot go in.
  Event clash = event_for("Z9", "2026-12-20T10:00:00Z", EventKind::read);
  clash.uid = "e-writing";
  ASSERT_TRUE(to_->record(clash));
  Told told;
  auto stopped = copy(*from_, *to_, &told);
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().rfind(to_->place() + ": ", 0), 0u) << stopped.error();
  ASSERT_EQ(told.size(), 1u);  // A1 only
  EXPECT_EQ(to_->events("B2")->size(), 0u);
  for (const store::Job& j : *to_->jobs()) EXPECT_NE(j.serial, "B2");
  auto db = store::sql::connect(to_url_);
  ASSERT_TRUE(db);
  ASSERT_TRUE((*db)->run("DELETE FROM events WHERE serial = 'Z9'", {}));
  auto again = copy(*from_, *to_, nullptr);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->n.events_copied, 1);
  EXPECT_EQ(again->n.events_there, 2);
  EXPECT_EQ(contents(*to_).events, contents(*from_).events);
}

}  // namespace
