// bench: taking the job of each radio put on its port and running it as apply does, a radio
// without a job left alone, Ctrl-C or SIGTERM letting the radio being written finish, a job
// given back when stopped before its first write, and a connection held only while a radio is on
// the port.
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

TEST(Bench, EachRadioTakesItsOwnJobAndARadioWithoutOneIsLeftAlone) {
  BenchPc c;
  const Outcome added = c.add();
  ASSERT_EQ(added.status, 0) << added.err;
  EXPECT_EQ(added.out, std::string("job 1: radio ") + radio_a + ", roster row 2\njob 2: radio " +
                           radio_b + ", roster row 3\n");
  json before = c.jobs();
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(before[0]["serial"], radio_a);
  EXPECT_EQ(before[0]["state"], "waiting");
  EXPECT_EQ(before[0]["bench"], "");
  // The rows as the file numbers them (the header is row 1), not the store's own numbers.
  EXPECT_EQ(before[0]["roster_row"], 2);
  EXPECT_EQ(before[1]["roster_row"], 3);

  int ids_seen = 0;  // system 1's individual ID of each radio as it leaves the bench
  c.pc.radio->set_serial(radio_a);
  const Outcome r = c.bench({[&] {
                               EXPECT_EQ(c.radio_state().rdb[1].indiv_id, 0x012);
                               ++ids_seen;
                               c.pc.radio->set_serial(stranger);
                               c.pc.radio->clear_log();
                             },
                             [&] {
                               // The stranger: its serial number read, nothing written.
                               for (const sim::Command& cmd : c.pc.radio->commands())
                                 EXPECT_NE(cmd.opcode, 0x59);
                               c.pc.radio->set_serial(radio_b);
                             },
                             [&] {
                               EXPECT_EQ(c.radio_state().rdb[1].indiv_id, 0x013);
                               ++ids_seen;
                             },
                             BenchPc::ctrl_c},
                            {"--name", "bench-7"});
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(ids_seen, 2);
  EXPECT_EQ(c.radio_state().rdb[2].indiv_id, 0x131);

  const json after = c.jobs();
  for (const json& j : after) {
    SCOPED_TRACE(j.dump());
    EXPECT_EQ(j["state"], "done");
    EXPECT_EQ(j["bench"], "bench-7");
    EXPECT_NE(j["started"], "");
    EXPECT_NE(j["finished"], "");
    EXPECT_NE(j["outcome"].get<std::string>().find("programmed and verified"), std::string::npos);
  }
  for (const char* serial : {radio_a, radio_b}) {
    const auto e = c.events(serial);
    ASSERT_FALSE(e.empty()) << serial;
    EXPECT_EQ(e.back().kind, store::EventKind::bench);
    EXPECT_EQ(e.back().bench, "bench-7");
    EXPECT_EQ(e.back().plan_name, c.path("plan.yaml"));
    EXPECT_TRUE(e.back().roster_row.has_value());
    EXPECT_TRUE(e.back().after.has_value());
  }
  EXPECT_TRUE(c.events(stranger).empty());
  EXPECT_NE(r.err.find(std::string("serial ") + stranger + ": no job waiting; left alone"),
            std::string::npos)
      << r.err;
  const std::string log = c.pc.read_file(c.pc.drive('B') / "FLEET.LOG");
  EXPECT_NE(log.find(std::string("\t") + radio_b + "\tR40TSE2260_V\t" + c.path("plan.yaml") +
                     "\tprogrammed and verified; roster row 3"),
            std::string::npos)
      << log;
  EXPECT_NE(r.out.find(std::string("serial ") + radio_b +
                       ": job 2: programmed and verified; roster row 3"),
            std::string::npos)
      << r.out;
  const json history = json::parse(c.run({"history", radio_b, "--json"}).out);
  EXPECT_EQ(history.back()["roster_row"], 3) << history.dump(2);
}

TEST(Bench, CtrlCWhileWritingFinishesTheRadioAndItsJob) {
  BenchPc c;
  ASSERT_EQ(c.add().status, 0);
  c.pc.radio->set_serial(radio_a);
  bool asked = false;
  c.pc.radio->on_event([&](const sim::Event& e) {
    if (e.kind == sim::Event::Kind::write && !asked) {
      asked = true;
      BenchPc::ctrl_c();
    }
  });
  const Outcome r = c.bench({});
  c.pc.radio->on_event(nullptr);
  EXPECT_TRUE(asked);
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(c.radio_state().rdb[1].indiv_id, 0x012);
  const json after = c.jobs();
  EXPECT_EQ(after[0]["state"], "done") << after.dump();
  EXPECT_EQ(after[1]["state"], "waiting");
}

TEST(Bench, SigtermWhileWritingFinishesTheRadioThenEnds) {
  BenchPc c;
  ASSERT_EQ(c.add().status, 0);
  c.pc.radio->set_serial(radio_a);
  bool asked = false;
  c.pc.radio->on_event([&](const sim::Event& e) {
    if (e.kind == sim::Event::Kind::write && !asked) {
      asked = true;
      platform::request_termination(SIGTERM);
    }
  });
  const Outcome r = c.bench({[] { FAIL() << "waited for another radio after SIGTERM"; }});
  c.pc.radio->on_event(nullptr);
  EXPECT_TRUE(asked);
  EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
  EXPECT_EQ(c.radio_state().rdb[1].indiv_id, 0x012);
  EXPECT_EQ(c.jobs()[0]["state"], "done");
}

TEST(Bench, UnattendedEachLineHasItsTimeAndPortAndNoProgressBar) {
  const std::regex log_line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d port 1: kvr350 bench: [^\r]*)");
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "on a terminal" : "unattended");
    BenchPc c;
    c.err_terminal = terminal;
    ASSERT_EQ(c.add().status, 0);
    c.pc.radio->set_serial(stranger);  // told and left alone
    const Outcome r = c.bench({c.put_on(radio_a), BenchPc::ctrl_c});
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_EQ(c.jobs()[0]["state"], "done");
    std::istringstream lines(r.err);
    int n = 0;
    for (std::string line; std::getline(lines, line); ++n) {
      if (terminal)
        EXPECT_FALSE(std::regex_match(line, log_line)) << line;
      else
        EXPECT_TRUE(std::regex_match(line, log_line)) << line;
    }
    EXPECT_GE(n, 3) << r.err;  // waiting, the stranger, waiting for the next
    EXPECT_EQ(r.err.find('\r') != std::string::npos, terminal) << r.err;  // a bar is redrawn
  }
}

// A bench holds a connection to the server only while a radio is on it: none while it waits.
TEST(Bench, HoldsOneConnectionOnlyWhileARadioIsOnThePort) {
  BenchPc c;
  const auto db = store_testing::new_postgresql_database();
  ASSERT_TRUE(db.error.empty()) << db.error;
  c.pc.app->recorder.use(nullptr);
  c.pc.app->recorder.url = db.url;
  ASSERT_EQ(c.add().status, 0);
  auto watcher = store::sql::connect(db.url);
  ASSERT_TRUE(watcher) << watcher.error();
  // The program's other connections to this database (the watcher's is its own). A server
  // ends the backend of a closed connection a moment after the client goes, so the count is
  // read until it comes to what is expected or a few seconds pass: a connection held stays.
  const auto connections = [&](int64_t expected) -> int64_t {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
      auto rows = (*watcher)->run(
          "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database()"
          " AND pid <> pg_backend_pid()",
          {});
      EXPECT_TRUE(rows) << rows.error();
      const int64_t n = rows ? rows->front().integer(0) : -1;
      if (n == expected || n < 0 || std::chrono::steady_clock::now() > deadline) return n;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  };
  c.pc.app->recorder.use(nullptr);
  std::vector<int64_t> while_waiting, while_working;
  c.pc.radio->on_event([&](const sim::Event& e) {
    if (e.kind == sim::Event::Kind::write) while_working.push_back(connections(1));
  });
  c.pc.radio->set_serial(radio_a);
  const Outcome r = c.bench({[&] {
                               while_waiting.push_back(connections(0));
                               c.pc.radio->set_serial(radio_b);
                             },
                             [&] { while_waiting.push_back(connections(0)); }, BenchPc::ctrl_c});
  c.pc.radio->on_event(nullptr);
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(while_waiting, (std::vector<int64_t>{0, 0}));
  ASSERT_FALSE(while_working.empty());
  for (const int64_t n : while_working) EXPECT_EQ(n, 1);
  EXPECT_EQ(c.jobs()[1]["state"], "done");
}

// An empty port probed (every try unanswered) is no noisy line for the radios put on it later:
// each reads its codeplug once, with no block read twice, and takes as many frames as the other.
TEST(Bench, AFailedProbeOfTheEmptyPortDoesNotMakeLaterRadiosReadTwice) {
  BenchPc c;
  ASSERT_EQ(c.add().status, 0);
  c.pc.radio->inject({.fault = sim::Fault::no_response});  // no radio on the port yet
  std::vector<std::size_t> frames;                         // each radio's, from its probe on
  const auto next = [&](const char* serial) {
    return [&c, &frames, serial] {
      if (!c.pc.radio->commands().empty()) frames.push_back(c.pc.radio->commands().size());
      c.pc.radio->clear_faults();
      c.pc.radio->clear_log();
      c.pc.radio->set_serial(serial);
    };
  };
  const auto reads_of_64 = [&c] {
    int n = 0;
    for (const sim::Command& cmd : c.pc.radio->commands())
      n += cmd.opcode == wire::opcode::read_codeplug && cmd.count == 64;
    return n;
  };
  int first_reads = -1;
  const Outcome r = c.bench({next(radio_a),
                             [&] {
                               first_reads = reads_of_64();
                               next(radio_b)();
                             },
                             [&] {
                               EXPECT_EQ(reads_of_64(), 8) << "the second radio";
                               next(stranger)();
                             },
                             BenchPc::ctrl_c});
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_GT(c.pc.app->link.retries, 0);  // the empty port was tried again and again
  EXPECT_EQ(first_reads, 8) << "the first radio after the empty port";
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[1], frames[2]) << "two radios of one job each";
  EXPECT_EQ(c.jobs()[1]["state"], "done");
}

TEST(Bench, CtrlCWhileTheRadioIsReadGivesItsJobBackAndLeavesTheRadio) {
  BenchPc c;
  ASSERT_EQ(c.add().status, 0);
  c.pc.radio->set_serial(radio_a);
  const auto before = c.pc.radio->memory();
  // Ctrl-C once the bench reads the codeplug (a block read past the identity block): the job
  // is taken by then, nothing written yet.
  bool asked = false;
  c.pc.clock.on_sleep = [&](int64_t) {
    if (asked) return;
    for (const sim::Command& cmd : c.pc.radio->commands())
      if (cmd.opcode == 0x79 && cmd.address != 0x01C0) asked = true;
    if (asked) BenchPc::ctrl_c();
  };
  // The end as the real program's: the restorers run, then the exit.
  platform::set_terminate_handler([](int sig) {
    platform::run_shutdown();
    throw ProgramEnded{128 + sig};
  });
  std::ostringstream out, err;
  std::istringstream in;
  cli::Io io{out, err, &in, false, false};
  int status = 0;
  try {
    status = cli::run(*c.pc.app, {"bench", "--yes", "--name", "bench-3"}, io);
  } catch (const ProgramEnded& e) {
    status = e.status;
  }
  platform::set_terminate_handler([](int sig) { throw ProgramEnded{128 + sig}; });
  platform::clear_termination();
  c.pc.clock.on_sleep = nullptr;
  EXPECT_TRUE(asked);
  EXPECT_EQ(status, 130) << err.str();
  EXPECT_NE(err.str().find("kvr350 bench: job 1 is waiting again; the radio was not changed"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(c.pc.radio->memory(), before);
  for (const sim::Command& cmd : c.pc.radio->commands()) EXPECT_NE(cmd.opcode, 0x59);
  json jobs = c.jobs();
  EXPECT_EQ(jobs[0]["state"], "waiting") << jobs.dump();
  EXPECT_EQ(jobs[0]["bench"], "");
  // And its port is free in the bench's row.
  auto records = store::open_store(c.pc.app->recorder.url);
  ASSERT_TRUE(records) << records.error();
  auto rows = (*records)->benches();
  ASSERT_TRUE(rows && rows->size() == 1) << rows.error();
  EXPECT_EQ(rows->front().ports, (std::vector<store::BenchPort>{{1, "simulated radio", "", {}}}));

  // Waiting indeed: the next bench takes it and programs the radio.
  const Outcome r = c.bench({BenchPc::ctrl_c}, {"--name", "bench-1"});
  EXPECT_EQ(r.status, 130) << r.err;
  jobs = c.jobs();
  EXPECT_EQ(jobs[0]["state"], "done") << jobs.dump();
  EXPECT_EQ(jobs[0]["bench"], "bench-1");
  EXPECT_EQ(c.radio_state().rdb[1].indiv_id, 0x012);
}
