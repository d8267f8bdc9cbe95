// Jobs on both engines: never given to two takers, taken oldest first and finished once, retried
// and cancelled; a roster's jobs added all or none with their plan kept once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "store/sql.hpp"
#include "store/store.hpp"
#include "store_fixture.hpp"

namespace {

using store::EventKind;
using store::JobState;
using store_testing::event_for;
using store_testing::new_job;
using store_testing::StoreTest;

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

}  // namespace
