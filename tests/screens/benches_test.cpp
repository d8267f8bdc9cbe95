// benches: each bench's heartbeat in the records, waiting, programming and gone, and the jobs of
// a gone bench given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_fixture.hpp"
#include "cli/bench_ports.hpp"
#include "cli_fixture.hpp"
#include "codeplug_fixture.hpp"
#include "pg_server.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/virtual/serial_sim.hpp"
#include "sim/default_codeplug.hpp"
#include "state/app.hpp"
#include "store/sql.hpp"
#include "wire/opcodes.hpp"

using nlohmann::json;

using namespace bench_fixture;

namespace {

// The records' clock as the virtual one, from 2027-01-05T08:00:00Z.
void records_on_virtual_time(BenchPc& c) {
  using namespace std::chrono;
  c.pc.app->recorder.now = [&c] {
    return store::utc_text(sys_days{year{2027} / 1 / 5} + hours(8) +
                           microseconds(c.pc.clock.now_us()));
  };
}

int64_t seconds_between(const std::string& a, const std::string& b) {
  const auto ta = store::time_from_utc(a), tb = store::time_from_utc(b);
  EXPECT_TRUE(ta && tb) << a << " " << b;
  return ta && tb ? (*tb - *ta).count() : -1;
}

}  // namespace

// A bench's row while it waits (a beat every 30 s of the platform clock), while it programs (the
// radio and job on its port), and once it is not seen for two minutes: gone, in benches and in
// jobs, and jobs retry --gone gives back every job of a gone bench and no other.  On both engines.
TEST(Benches, TheHeartbeatTellsWaitingProgrammingAndGoneAndGoneJobsAreGivenBack) {
  for (const bool server : {false, true}) {
    SCOPED_TRACE(server ? "postgresql" : "sqlite");
    BenchPc c;
    if (server) {
      const auto db = store_testing::new_postgresql_database();
      ASSERT_TRUE(db.error.empty()) << db.error;
      c.pc.app->recorder.use(nullptr);
      c.pc.app->recorder.url = db.url;
    }
    const std::string url = c.pc.app->recorder.url;
    records_on_virtual_time(c);
    ASSERT_EQ(c.add().status, 0);
    c.pc.radio->set_serial(stranger);  // no job: the bench waits for the next radio

    std::vector<std::string> seen;  // last seen at each of 40 looks at the port (80 s)
    std::vector<store::Bench> while_writing;
    std::vector<std::function<void()>> steps;
    for (int i = 0; i < 40; ++i)
      steps.push_back([&] {
        const auto b = benches_of(url);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(cli::text::bench_state(b[0], *store::time_from_utc(c.pc.app->recorder.now())),
                  "waiting");
        if (seen.empty() || seen.back() != b[0].last_seen) seen.push_back(b[0].last_seen);
      });
    steps.push_back(c.put_on(radio_a));
    steps.push_back([&] {
      // Done with radio A: nothing on the port again.
      const auto b = benches_of(url);
      ASSERT_EQ(b.size(), 1u);
      EXPECT_EQ(b[0].ports, (std::vector<store::BenchPort>{{1, "simulated radio", "", {}}}));
    });
    steps.push_back(BenchPc::ctrl_c);
    bool looked = false;
    c.pc.radio->on_event([&](const sim::Event& e) {
      if (e.kind != sim::Event::Kind::write || looked) return;
      looked = true;
      while_writing = benches_of(url);
    });
    const Outcome r = c.bench(steps, {"--name", "bench-1"});
    c.pc.radio->on_event(nullptr);
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_EQ(c.jobs()[0]["state"], "done");
    // Started, then a beat at the first look and every 30 s after.
    ASSERT_GE(seen.size(), 3u);
    // (at the first look at the port 30 s after the last: within one look's 2 s and its read)
    for (std::size_t i = 2; i < seen.size(); ++i) {
      EXPECT_GE(seconds_between(seen[i - 1], seen[i]), 30) << seen[i];
      EXPECT_LE(seconds_between(seen[i - 1], seen[i]), 33) << seen[i];
    }
    EXPECT_LE(seen.size(), 4u);
    ASSERT_EQ(while_writing.size(), 1u);
    EXPECT_EQ(while_writing[0].ports,
              (std::vector<store::BenchPort>{{1, "simulated radio", radio_a, 1}}));
    EXPECT_EQ(
        cli::text::bench_state(while_writing[0], *store::time_from_utc(while_writing[0].last_seen)),
        "programming");
    EXPECT_EQ(while_writing[0].host, c.pc.app->recorder.host);

    // Listed: waiting still; its job B taken as the bench was killed; two minutes on, gone.
    Outcome listed = c.run({"benches"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("bench-1      waiting"), std::string::npos) << listed.out;
    auto taken = c.pc.app->recorder.store()->take_job("bench-1", c.pc.app->recorder.now(), radio_b);
    ASSERT_TRUE(taken && *taken) << taken.error();
    const std::string last_seen = benches_of(url).at(0).last_seen;
    c.pc.clock.advance_us(110'000'000);
    // A bench alive now, with a job of its own running: not given back.
    ASSERT_TRUE(c.pc.app->recorder.store()->bench_started(
        {"bench-2", "pc2", "1.0", c.pc.app->recorder.now(), "", {}}));
    store::Job other;
    other.serial = stranger;
    other.plan_name = "plan.yaml";
    other.plan_text = "x";
    ASSERT_TRUE(c.pc.app->recorder.store()->add_job(other));
    ASSERT_TRUE(
        *c.pc.app->recorder.store()->take_job("bench-2", c.pc.app->recorder.now(), stranger));
    EXPECT_EQ(c.run({"jobs", "retry", "--gone"}).out,
              "no job is running on a bench that is gone\n");  // not yet: 110 s
    c.pc.clock.advance_us(11'000'000);
    listed = c.run({"benches", "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    const json benches = json::parse(listed.out);
    ASSERT_EQ(benches.size(), 2u);
    EXPECT_EQ(benches[0]["name"], "bench-1");
    EXPECT_EQ(benches[0]["state"], "gone");
    EXPECT_EQ(benches[0]["last_seen"], last_seen);
    EXPECT_EQ(benches[0]["ports"], json::parse(R"([{"port": 1, "device": "simulated radio",
                                                    "serial": null, "job": null}])"));
    EXPECT_EQ(benches[1]["state"], "waiting");

    const std::string gone_line = "running on bench bench-1, gone since " + last_seen;
    listed = c.run({"jobs"});
    EXPECT_NE(listed.out.find(std::string(radio_b) + " 3    running bench-1      "),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find(gone_line + "\n"), std::string::npos) << listed.out;
    json jobs = c.jobs();
    EXPECT_EQ(jobs[1]["bench_gone_since"], last_seen);
    EXPECT_TRUE(jobs[2]["bench_gone_since"].is_null());

    const Outcome retried = c.run({"jobs", "retry", "--gone"});
    EXPECT_EQ(retried.status, 0) << retried.err;
    EXPECT_EQ(retried.out,
              "job 2: radio " + std::string(radio_b) + ": waiting (was " + gone_line + ")\n");
    jobs = c.jobs();
    EXPECT_EQ(jobs[1]["state"], "waiting");
    EXPECT_EQ(jobs[2]["state"], "running");
    EXPECT_EQ(jobs[0]["state"], "done");

    for (const auto& [words, why] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"jobs", "retry", "--gone", radio_a}, "--gone or a SERIAL, not both"},
             {{"jobs", "--gone"}, "--gone is for jobs retry"},
             {{"jobs", "cancel", radio_a, "--gone"}, "--gone is for jobs retry"}}) {
      const Outcome u = c.run(words);
      EXPECT_EQ(u.status, 2) << words.back();
      EXPECT_NE(u.err.find(why), std::string::npos) << u.err;
    }
  }
}

// --port: each device named is served at once by a process of its own, one radio each; the
