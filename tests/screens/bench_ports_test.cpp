// A bench of several ports: each device named with --port served at once by a process of its
// own, one line per port redrawn in place on a terminal, and the ports served when none is
// named.
#include "cli/bench_ports.hpp"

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
