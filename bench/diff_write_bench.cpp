// Programming a plan that changes one system, side by side on virtual time:
// the full pass (ten 40-byte writes and ten read-backs, as F8 sends) against
// the pass of the commands, which writes and reads back only the blocks in
// which the radio holds other bytes.  Both start from the same radio, read
// just before (the backup is that read, as in apply); the time is what the
// simulated bus takes, prepare and close pauses included.  The ratio of the
// two is reported; above 0.60 the case is an error.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench_rig.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "platform/machine.hpp"
#include "platform/virtual/serial_sim.hpp"
#include "platform/virtual/virtual_clock.hpp"
#include "radio/bus_driver.hpp"
#include "radio/port_setup.hpp"
#include "radio/radio_commands.hpp"
#include "sim/radio.hpp"
#include "state/app.hpp"
#include "state/radio_model.hpp"
#include "transfer/passes.hpp"

namespace {

constexpr double most_ratio = 0.60;

// The simulated radio on virtual time, made before the program that uses it.
struct SimulatedRadio {
  platform::VirtualClock clock;
  sim::Radio radio{clock};
  platform::SimulatedLine line{clock, radio};
};

// The program with the simulated radio on port 1, on virtual time, its
// codeplug read from the radio.
struct Rig : SimulatedRadio, bench::Program {
  std::string serial;

  Rig() : Program(clock, line) {
    const radio::Radio r{app->link, machine};
    codeplug::State& cp = app->cp;
    serial = radio::read_serial(r);
    cp.serial_text = serial;
    cp.model_text = radio::read_model(r);
    cp.radio_sw_version = radio::read_radio_sw_version(r);
    codeplug::Image work;
    if (app->link.radio_result != 0 ||
        transfer::read_codeplug_blocks({app->link, app->m}, app->cp, work, {}) != 0)
      throw std::runtime_error("the radio could not be read");
    cp.codeplug_image = work;
    codeplug::unpack(cp, work);
    cp.radio_copy = codeplug::State::RadioCopy{work, serial, app->link.memory_writes};
  }

  // The plan: system 1's timeout and emergency retries changed (its first
  // and its last part, so both blocks it lies in), packed as programming
  // packs it.
  void change_one_system() {
    codeplug::State& cp = app->cp;
    codeplug::sys_rec& s = cp.rdb[1];
    s.timeout_timer = static_cast<int16_t>(s.timeout_timer == 90 ? 120 : 90);
    s.emg_retries = static_cast<int16_t>(s.emg_retries == 5 ? 6 : 5);
    codeplug::Image out = cp.codeplug_image;
    codeplug::pack(cp, out);
    codeplug::compute_checksums(out);
    cp.codeplug_image = out;
  }

  // The pass as the commands run it, prepared first; its virtual seconds.
  double program(transfer::Blocks which, transfer::ProgramOutcome& out) {
    const int64_t t0 = clock.now_us();
    if (radio::prepare_radio(radio::Radio{app->link, machine}) != 0)
      throw std::runtime_error("prepare failed");
    out = transfer::programming_pass(*app, {}, serial, which);
    return static_cast<double>(clock.now_us() - t0) / 1e6;
  }

  // The radio's programmed part is the plan's.
  bool holds_plan() const {
    const auto& mem = radio.memory();
    const auto& want = app->cp.codeplug_image;
    return std::equal(want.begin() + 0x030, want.begin() + 0x1C0, mem.begin() + 0x030);
  }
};

void program_one_system_changed(benchmark::State& state) {
  double full = 0, diff = 0;
  int blocks = 0;
  for (auto _ : state) {
    try {
      transfer::ProgramOutcome all, differing;
      Rig a, b;
      a.change_one_system();
      b.change_one_system();
      const double t_all = a.program(transfer::Blocks::all, all);
      const double t_diff = b.program(transfer::Blocks::differing, differing);
      if (!all.complete() || !differing.complete() || !a.holds_plan() || !b.holds_plan() ||
          a.radio.memory() != b.radio.memory()) {
        state.SkipWithError("a pass failed or the radios differ");
        return;
      }
      blocks = transfer::block_count(differing.written);
      state.SetIterationTime(t_all + t_diff);
      full += t_all;
      diff += t_diff;
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  const double n = static_cast<double>(state.iterations());
  const double ratio = diff / full;
  state.counters["full_s"] = full / n;
  state.counters["differing_s"] = diff / n;
  state.counters["blocks"] = blocks;
  state.counters["ratio"] = ratio;
  if (ratio > most_ratio) state.SkipWithError("writing the differing blocks saves too little");
}

}  // namespace

BENCHMARK(program_one_system_changed)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
