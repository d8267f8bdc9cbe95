// jobs and bench: one job per roster row in the records, a bench taking the job of each radio put
// on its port and running it as apply does, a radio without a job left alone, Ctrl-C letting the
// radio being written finish, and a job left running put back for the next bench.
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

namespace {

using cli_fixture::Outcome;
using testing_support::ProgramEnded;

constexpr const char* radio_a = "473CFR0815A001";
constexpr const char* radio_b = "473CFR0815B002";
constexpr const char* stranger = "473CFR0815C003";

// A plan of the factory codeplug, a roster of two radios, the records in the home.
struct BenchPc : cli_fixture::CommandPc {
  BenchPc() {
    pc.app->recorder.url = "sqlite:" + path("kvr350.db");
    const auto mem = sim::default_codeplug(5);
    codeplug::Image img{};
    std::copy_n(mem.begin(), img.size(), img.begin());
    write("plan.cpl", img);
    EXPECT_EQ(run({"export", path("plan.cpl"), "-o", path("plan.yaml")}).status, 0);
    write_text("roster.csv",
               "serial,systems.1.general.individ_id,systems.2.general.individ_id,"
               "systems.3.general.individ_id\n" +
                   std::string(radio_a) + ",012,130,00A\n" + radio_b + ",013,131,00B\n");
  }
  bool err_terminal = false;  // standard error a terminal: progress bars, no log lines
  int err_rows = 0;           // that terminal's rows
  // The devices a bench's --port names.
  std::function<std::unique_ptr<platform::SerialPort>(const std::string&)> open_port;
  ~BenchPc() { pc.clock.on_sleep = nullptr; }
  Outcome add() { return run({"jobs", "add", path("plan.yaml"), "--roster", path("roster.csv")}); }
  json jobs() {
    const Outcome r = run({"jobs", "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(r.out);
  }
  // The bench until the program ends; at each wait for the next radio (the bench's poll of the
  // port) the next step runs: a radio put on the port, or Ctrl-C.
  Outcome bench(std::vector<std::function<void()>> at_waits, std::vector<std::string> extra = {}) {
    std::size_t step = 0;
    pc.clock.on_sleep = [&](int64_t slept) {
      if (slept < 2'000'000) return;  // the bus's own waits
      if (step < at_waits.size()) at_waits[step++]();
    };
    std::vector<std::string> args{"bench", "--yes"};
    args.insert(args.end(), extra.begin(), extra.end());
    // What the bench told before Ctrl-C ended it, as a shell would have seen it.
    std::ostringstream out, err;
    std::istringstream in;
    cli::Io io{out, err, &in, false, err_terminal};
    io.open_port = open_port;
    io.err_rows = err_rows;
    int status = 0;
    try {
      status = cli::run(*pc.app, args, io);
    } catch (const ProgramEnded& e) {
      status = e.status;
    }
    platform::clear_termination();
    pc.clock.on_sleep = nullptr;
    return {status, out.str(), err.str()};
  }
  std::function<void()> put_on(const char* serial) {
    return [this, serial] { pc.radio->set_serial(serial); };
  }
  static void ctrl_c() { platform::request_termination(SIGINT); }
  codeplug::State radio_state() const {
    codeplug::State cp;
    codeplug_fixture::load(cp, radio_memory());
    return cp;
  }
  std::vector<store::Event> events(const std::string& serial) {
    auto e = pc.app->recorder.store()->events(serial);
    EXPECT_TRUE(e) << e.error();
    return e ? *e : std::vector<store::Event>{};
  }
};

}  // namespace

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

TEST(Jobs, ARunningJobLeftByABenchIsRetriedByTheNext) {
  BenchPc c;
  ASSERT_EQ(c.add().status, 0);
  // A bench that took radio A's job and was never heard of again.
  ASSERT_EQ(c.run({"jobs"}).status, 0);  // opens the records
  auto taken = c.pc.app->recorder.store()->take_job("gone", "2026-12-22T09:00:00Z", radio_a);
  ASSERT_TRUE(taken && *taken) << taken.error();
  const Outcome listed = c.run({"jobs"});
  EXPECT_NE(listed.out.find(std::string("1     ") + radio_a + " 2    running gone         " +
                            "2026-12-22T09:00:00Z -"),
            std::string::npos)
      << listed.out;

  // The next bench has nothing for the radio until the job is retried.
  c.pc.radio->set_serial(radio_a);
  Outcome r = c.bench({BenchPc::ctrl_c});
  EXPECT_EQ(r.status, 130);
  EXPECT_NE(r.err.find("no job waiting; left alone"), std::string::npos) << r.err;
  const Outcome retried = c.run({"jobs", "retry", radio_a});
  EXPECT_EQ(retried.status, 0) << retried.err;
  EXPECT_EQ(retried.out, std::string("job 1: radio ") + radio_a + ": waiting\n");
  EXPECT_EQ(c.jobs()[0]["bench"], "");
  r = c.bench({BenchPc::ctrl_c}, {"--name", "next"});
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(c.jobs()[0]["state"], "done");
  EXPECT_EQ(c.jobs()[0]["bench"], "next");
  EXPECT_EQ(c.radio_state().rdb[1].indiv_id, 0x012);

  // Cancelled: a waiting job only, and the bench then leaves the radio alone.
  EXPECT_EQ(c.run({"jobs", "cancel", radio_a}).status, 1);
  EXPECT_EQ(c.run({"jobs", "cancel", radio_b}).status, 0);
  EXPECT_EQ(c.jobs()[1]["outcome"], "cancelled");
  EXPECT_EQ(c.jobs()[1]["state"], "failed");
  const Outcome again = c.run({"jobs", "cancel", radio_b});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("job 2 is not waiting"), std::string::npos) << again.err;
}

TEST(Jobs, NothingIsAddedForARefusedPlanOrRosterOrARadioWithAJobAlready) {
  BenchPc c;
  c.write_text("bad.csv", "serial,systems.1.general.individ_id\nA1,012\nA1,013\n");
  Outcome r = c.run({"jobs", "add", c.path("plan.yaml"), "--roster", c.path("bad.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("row 3, column 1 (serial): A1 given twice (row 2)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("bad.csv is refused; no job was added"), std::string::npos) << r.err;
  c.write_text("notext.yaml", "- a list\n");
  r = c.run({"jobs", "add", c.path("notext.yaml"), "--roster", c.path("roster.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("notext.yaml is not a codeplug text; no job was added"), std::string::npos)
      << r.err;
  EXPECT_TRUE(c.jobs().empty());

  ASSERT_EQ(c.add().status, 0);
  r = c.add();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(std::string("row 2: radio ") + radio_a +
                       " has job 1 waiting already; no job was added"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(c.jobs().size(), 2u);
  EXPECT_TRUE(c.pc.radio->commands().empty());
}

// What a radio cannot hold as its serial number, and a cell the records cannot keep, refuse the
// roster by row and column before any job is added.
TEST(Jobs, ASerialOrACellThatCannotBeStoredRefusesTheRosterByRowAndColumn) {
  BenchPc c;
  const std::string header = "serial,systems.1.general.individ_id\n";
  const struct {
    std::string rows, told;
  } cases[] = {
      {"473CFR0815A0010,012\n", "row 2, column 1 (serial): 473CFR0815A0010 is no serial number"},
      {"\"473 A001\",012\n", "row 2, column 1 (serial): 473 A001 is no serial number"},
      {"473\xC3\xA9"
       "A001,012\n",
       "row 2, column 1 (serial): 473\xC3\xA9"
       "A001 is no serial number"},
      {std::string("A1,012\nB2,0\0"
                   "13\n",
                   15),
       "row 3, column 2 (systems.1.general.individ_id): holds a NUL character"},
      {"A1,012\nB2,\xFF\xFE\n", "row 3, column 2 (systems.1.general.individ_id): is not UTF-8"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.told);
    c.write_text("bad.csv", header + k.rows);
    const Outcome r = c.run({"jobs", "add", c.path("plan.yaml"), "--roster", c.path("bad.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.path("bad.csv") + ": " + k.told), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bad.csv is refused; no job was added"), std::string::npos) << r.err;
    EXPECT_TRUE(c.jobs().empty());
  }
  // Fourteen characters, every printable sign among them, is a serial number.
  c.write_text("ok.csv", header + "!~#$%&'()*+-./,012\n");
  const Outcome ok = c.run({"jobs", "add", c.path("plan.yaml"), "--roster", c.path("ok.csv")});
  EXPECT_EQ(ok.status, 0) << ok.err;
}

TEST(Jobs, UsageErrors) {
  BenchPc c;
  const std::vector<std::vector<std::string>> cases = {
      {"jobs", "add", c.path("plan.yaml")},
      {"jobs", "add", "-", "--roster", c.path("roster.csv")},
      {"jobs", "add", c.path("plan.yaml"), "--roster"},
      {"jobs", "retry"},
      {"jobs", "cancel", "A", "B"},
      {"jobs", "cancel", "A", "--roster", "r.csv"},
      {"jobs", "retry", "A", "--json"},
      {"jobs", "start", "A"},
      {"jobs", "--all"},
      {"bench", "--name"},
      {"bench", "--port3"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const Outcome r = c.run(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("Try 'kvr350 --help'."), std::string::npos) << r.err;
  }
  // No confirmation to ask on a pipe: the bench wants --yes before it touches a radio.
  EXPECT_EQ(c.run({"bench"}).status, 2);
  const Outcome unknown = c.run({"jobs", "retry", "Z9"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no job of the radio with serial number Z9"), std::string::npos);
  EXPECT_TRUE(c.pc.radio->commands().empty());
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

namespace {

// The records' clock as the virtual one, from 2027-01-05T08:00:00Z.
void records_on_virtual_time(BenchPc& c) {
  using namespace std::chrono;
  c.pc.app->recorder.now = [&c] {
    return store::utc_text(sys_days{year{2027} / 1 / 5} + hours(8) +
                           microseconds(c.pc.clock.now_us()));
  };
}

// The benches as another program sees them, through a connection of its own.
std::vector<store::Bench> benches_of(const std::string& url) {
  auto s = store::open_store(url);
  EXPECT_TRUE(s) << s.error();
  if (!s) return {};
  auto b = (*s)->benches();
  EXPECT_TRUE(b) << b.error();
  return b ? *b : std::vector<store::Bench>{};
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
// bench's row names every port.  Its usage errors are refused before any radio is read.
namespace {

// A bench on devices named with --port, a simulated radio of its own on each, every port's
// process on its own virtual clock (the real one slows their looks at their ports).  This process
// (port 1) ends the bench with Ctrl-C once every job is done or failed.
struct PortsBench {
  BenchPc& c;
  std::map<std::string, std::unique_ptr<sim::Radio>> radios;
  int looks = 0;

  PortsBench(BenchPc& pc, const std::vector<std::pair<std::string, const char*>>& on_ports)
      : c(pc) {
    for (const auto& [dev, serial] : on_ports) {
      radios[dev] = std::make_unique<sim::Radio>(c.pc.clock, 5);
      radios[dev]->set_serial(serial);
    }
    c.open_port = [this](const std::string& dev) -> std::unique_ptr<platform::SerialPort> {
      return std::make_unique<platform::SimulatedLine>(c.pc.clock, *radios.at(dev), dev);
    };
  }

  Outcome run(const std::vector<std::string>& args) {
    const std::string url = c.pc.app->recorder.url;
    const pid_t parent = ::getpid();
    c.pc.clock.on_sleep = [&](int64_t slept) {
      if (slept < 2'000'000) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      if (::getpid() != parent || ++looks % 10 != 0) return;
      auto s = store::open_store(url);
      ASSERT_TRUE(s) << s.error();
      auto jobs = (*s)->jobs();
      ASSERT_TRUE(jobs) << jobs.error();
      const bool all_done = std::all_of(jobs->begin(), jobs->end(), [](const store::Job& j) {
        return j.state == store::JobState::done || j.state == store::JobState::failed;
      });
      if (all_done || looks > 3000) BenchPc::ctrl_c();
    };
    // A port's process ends as the real program's does, never going on with this test.
    platform::set_terminate_handler([parent](int sig) {
      platform::run_shutdown();
      if (::getpid() == parent) throw ProgramEnded{128 + sig};
      std::_Exit(128 + sig);
    });
    std::ostringstream out, err;
    std::istringstream in;
    cli::Io io{out, err, &in, false, c.err_terminal};
    io.open_port = c.open_port;
    io.err_rows = c.err_rows;
    int status = 0;
    try {
      status = cli::run(*c.pc.app, args, io);
    } catch (const ProgramEnded& e) {
      status = e.status;
    }
    platform::set_terminate_handler([](int sig) { throw ProgramEnded{128 + sig}; });
    platform::clear_termination();
    c.pc.clock.on_sleep = nullptr;
    EXPECT_LT(looks, 3000) << "the ports' jobs were not done";
    return {status, out.str(), err.str()};
  }
};

}  // namespace

TEST(Bench, EachPortNamedIsServedAtOnce) {
  BenchPc c;
  ASSERT_EQ(c.add().status, 0);
  PortsBench b(c, {{"/dev/ttyA", radio_a}, {"/dev/ttyB", radio_b}, {"/dev/ttyC", stranger}});
  auto& radios = b.radios;
  const std::string url = c.pc.app->recorder.url;
  const Outcome r = b.run({"bench", "--yes", "--name", "bench-4", "--port", "/dev/ttyA", "--port",
                           "/dev/ttyB", "--port", "/dev/ttyC"});
  EXPECT_EQ(r.status, 130) << r.err;
  const json jobs = c.jobs();
  for (int i : {0, 1}) {
    EXPECT_EQ(jobs[i]["state"], "done") << jobs.dump();
    EXPECT_EQ(jobs[i]["bench"], "bench-4");
  }
  // Radio B was programmed by port 2's process: its event tells it.
  const auto events_b = c.events(radio_b);
  ASSERT_EQ(events_b.size(), 1u);
  EXPECT_EQ(events_b[0].kind, store::EventKind::bench);
  EXPECT_NE(events_b[0].outcome.find("programmed and verified"), std::string::npos)
      << events_b[0].outcome;
  // This process served port 1 alone: radio A programmed here, radio B never asked by it (its
  // process has the radio of its own), the setup's port untouched and its own again.
  codeplug::State a;
  codeplug::Image mem_a{};
  std::copy_n(radios.at("/dev/ttyA")->memory().begin(), mem_a.size(), mem_a.begin());
  codeplug_fixture::load(a, mem_a);
  EXPECT_EQ(a.rdb[1].indiv_id, 0x012);
  EXPECT_TRUE(radios.at("/dev/ttyB")->commands().empty());
  EXPECT_TRUE(c.pc.radio->commands().empty());
  EXPECT_EQ(c.pc.app->m.serial[0], c.pc.line.get());
  const auto rows = benches_of(url);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].ports,
            (std::vector<store::BenchPort>{
                {1, "/dev/ttyA", "", {}}, {2, "/dev/ttyB", "", {}}, {3, "/dev/ttyC", "", {}}}));

  radios.at("/dev/ttyA")->clear_log();
  std::vector<std::string> nine{"bench", "--yes"};
  for (int i = 0; i < 9; ++i) nine.insert(nine.end(), {"--port", "/dev/tty" + std::to_string(i)});
  for (const auto& [words, why] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {nine, "at most 8 ports (--port was given 9 times)"},
           {{"bench", "--yes", "--port", "/dev/ttyA", "--port", "/dev/ttyA"},
            "--port /dev/ttyA is named twice"},
           {{"bench", "--yes", "--port", " "}, "--port needs a device"},
           {{"bench", "--port", "/dev/ttyA", "--port", "/dev/ttyB"},
            "several ports at once take --yes"}}) {
    c.input = "y\n";
    c.in_terminal = true;
    const Outcome u = c.run(words);
    EXPECT_EQ(u.status, 2) << u.err;
    EXPECT_NE(u.err.find(why), std::string::npos) << u.err;
  }
  EXPECT_TRUE(radios.at("/dev/ttyA")->commands().empty());
}

// On a terminal, a bench of several ports keeps one labelled line per port at the foot of the
// screen, each redrawn in place (a scrolling region above keeps the messages); the pass's
// progress goes onto its port's line, never a bar of its own over another port's.
TEST(Bench, OnATerminalEachPortHasItsOwnLineRedrawnInPlace) {
  using cli::text::port_line_text;
  using cli::text::PortLines;
  {
    std::ostringstream out, err;
    cli::Io io{out, err, nullptr, false, true};
    {
      PortLines lines(io, 3, 30);
      EXPECT_EQ(err.str(), "\n\n\n\033[1;27r\033[27;1H");
      err.str("");
      lines.set(2, "port 3");
      EXPECT_EQ(err.str(), "\0337\033[30;1H\033[2Kport 3\0338");
      err.str("");
      lines.set(3, "no such port");
      EXPECT_EQ(err.str(), "");
    }
    EXPECT_EQ(err.str(), "\033[r\033[30;1H\n");
    err.str("");
    // One port, or no terminal: nothing is drawn (the log lines stand).
    for (const auto& [ports, terminal] : {std::pair{1, true}, std::pair{2, false}}) {
      cli::Io plain{out, err, nullptr, false, terminal};
      PortLines none(plain, ports, 30);
      none.set(0, "x");
      EXPECT_FALSE(none.drawn());
    }
    EXPECT_EQ(err.str(), "");
  }
  EXPECT_EQ(port_line_text("port 2", "H47TKV serial 473CFR0815A001", "Programming", 5, 10),
            "port 2    H47TKV serial 473CFR0815A001  Programming [#####     ] 5/10");
  EXPECT_EQ(port_line_text("port 1", "", "waiting for a radio"),
            "port 1    -  waiting for a radio");
  // A line never wraps, and a radio's text never moves the cursor.
  EXPECT_EQ(port_line_text("port 1", "serial \033[2J", std::string(100, 'x')).size(), 79u);
  EXPECT_EQ(port_line_text("port 1", "serial \033[2J", "").find('\033'), std::string::npos);

  BenchPc c;
  ASSERT_EQ(c.add().status, 0);
  c.err_terminal = true;
  c.err_rows = 25;
  PortsBench b(c, {{"/dev/ttyA", radio_a}, {"/dev/ttyB", radio_b}});
  const Outcome r = b.run({"bench", "--yes", "--port", "/dev/ttyA", "--port", "/dev/ttyB"});
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(c.jobs()[0]["state"], "done");
  // This process's port (1) on row 24 of 25: the radio and its job, the bar of its pass, whole,
  // then its outcome while it waits for the next radio.
  const std::string line1 = "\0337\033[24;1H\033[2Kport 1    ";
  EXPECT_NE(r.err.find(line1 + "serial " + radio_a + "  job 1\0338"), std::string::npos) << r.err;
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("\\x1b7\\x1b\\[24;1H\\x1b\\[2Kport 1    [A-Z0-9_]+ serial " +
                        std::string(radio_a) + "  waiting; job 1: program[^\\x1b]*\\x1b8")))
      << r.err;
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("\0337\\x1b\\[24;1H\\x1b\\[2Kport 1    [A-Z0-9_]+ serial " +
                        std::string(radio_a) + "  [A-Za-z ]+ \\[#* *\\] \\d+/\\d+\\x1b8")))
      << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << "a bar of its own was drawn";
  // The screen scrolls whole again once the bench ends.
  EXPECT_TRUE(r.err.ends_with("\033[r\033[25;1H\n")) << r.err;
}

// The ports a bench serves: the --port devices alone when named, else the setup's RIB port, or
// port 1 and port 2 when a device is named for port 2.
TEST(Bench, ThePortsServedAreTheNamedDevicesElseTheSetupsPorts) {
  using cli::text::BenchPortPlan;
  struct Case {
    std::vector<std::string> devices;
    bool port2_named;
    int rib_port;
    std::vector<BenchPortPlan> ports;
  };
  for (const Case& k : std::vector<Case>{
           {{}, false, 1, {{1, ""}}},
           {{}, false, 2, {{2, ""}}},
           {{}, true, 2, {{1, ""}, {2, ""}}},
           {{"/dev/ttyUSB3", "/dev/ttyUSB0"}, true, 2, {{1, "/dev/ttyUSB3"}, {2, "/dev/ttyUSB0"}}},
       }) {
    cli::Words w;
    for (const std::string& d : k.devices) w.given.emplace_back("--port", d);
    std::vector<BenchPortPlan> ports;
    std::string why;
    EXPECT_TRUE(cli::text::bench_port_plan(w, k.port2_named, k.rib_port, ports, why)) << why;
    EXPECT_EQ(ports, k.ports) << k.devices.size() << " devices, RIB port " << k.rib_port;
  }
}
