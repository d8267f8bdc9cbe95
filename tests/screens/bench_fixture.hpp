#pragma once
// The bench's and the jobs' tests share this: a program with a plan of the factory codeplug, a
// roster of two radios and the records in its home, serving radios put on its port.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_fixture.hpp"
#include "codeplug_fixture.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/virtual/serial_sim.hpp"
#include "sim/default_codeplug.hpp"
#include "state/app.hpp"
#include "store/sql.hpp"
#include "store/store.hpp"
#include "wire/opcodes.hpp"

namespace bench_fixture {

using cli_fixture::Outcome;
using nlohmann::json;
using testing_support::ProgramEnded;

inline constexpr const char* radio_a = "473CFR0815A001";
inline constexpr const char* radio_b = "473CFR0815B002";
inline constexpr const char* stranger = "473CFR0815C003";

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

// The benches as another program sees them, through a connection of its own.
inline std::vector<store::Bench> benches_of(const std::string& url) {
  auto s = store::open_store(url);
  EXPECT_TRUE(s) << s.error();
  if (!s) return {};
  auto b = (*s)->benches();
  EXPECT_TRUE(b) << b.error();
  return b ? *b : std::vector<store::Bench>{};
}

}  // namespace bench_fixture
