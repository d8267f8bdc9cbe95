// A codeplug read from the simulated radio at real bus speed, on the real
// clock: wall time as a ratio to the wire-time floor of the same exchange,
// and CPU time as a fraction of wall time.
//
// The floor is what the bus itself takes: every character 10.5 ms on the
// wire (an echo travels with the character it echoes), the radio's
// turnaround before each response, the 35-unit quiet wait before each
// transaction, and the mandated pauses (1900 ms in prepare_radio and in
// finish_radio, the 2000 ms status pause of the read screen).  A driver that
// spins shows in the CPU fraction; one that adds time shows in the ratio.
#include <benchmark/benchmark.h>
#include <time.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "platform/machine.hpp"
#include "platform/serial_sim.hpp"
#include "radio/midlevel.hpp"
#include "radio/ribio.hpp"
#include "radio/uartcfg.hpp"
#include "sim/radio.hpp"
#include "state/app.hpp"
#include "transfer/rdcodepl.hpp"
#include "ui/legends.hpp"

namespace {

// The radio's side of the line, counting what it carries.
class CountingWire : public platform::LineDevice {
 public:
  explicit CountingWire(sim::Radio& r) : radio_(r) {}
  void from_pc(uint8_t ch, int64_t end_us) override {
    ++from_pc_;
    radio_.from_pc(ch, end_us);
  }
  std::optional<platform::LineChar> peek_to_pc(int64_t horizon_us) override {
    return radio_.peek_to_pc(horizon_us);
  }
  void pop_to_pc() override {
    ++to_pc_;
    radio_.pop_to_pc();
  }
  // Characters on the wire: the PC's (echoed at the same time) and the
  // radio's responses, so every character towards the PC once.
  long wire_chars() const { return to_pc_; }
  long pc_chars() const { return from_pc_; }

 private:
  sim::Radio& radio_;
  long from_pc_ = 0, to_pc_ = 0;
};

// Nobody types: a wait for a key means the read stopped at a window.
class NoKeys : public platform::Keyboard {
 public:
  explicit NoKeys(platform::Clock& c) : clock_(c) {}

 protected:
  void poll_input() override {}
  void wait_input(std::optional<int64_t> deadline_us) override {
    if (!deadline_us) throw std::runtime_error("the read waits for a key");
    clock_.sleep_until_us(*deadline_us);
  }
  int64_t now_us() override { return clock_.now_us(); }

 private:
  platform::Clock& clock_;
};

// The program with the simulated radio on port 1, on the real clock.
struct Rig {
  platform::RealClock clock;
  sim::Radio radio{clock};
  CountingWire wire{radio};
  platform::SimulatedLine line{clock, wire};
  NoKeys keys{clock};
  platform::NullDisplay display;
  platform::SilentSpeaker speaker;
  platform::Disk disk{std::filesystem::temp_directory_path()};
  platform::Memory memory;
  platform::Machine machine{display, keys, clock, speaker, disk, memory};
  std::optional<App> app;

  Rig() {
    machine.serial[0] = &line;
    app.emplace(machine);
    const radio::Radio r{app->link, machine};
    radio::set_rsp_start(app->link);
    radio::uart_init(r, 1, radio::rib_baud, radio::rib_lcr);
    radio::rib_calibrate(r);
  }
  ~Rig() { radio::uart_restore(radio::Radio{app->link, machine}); }

  // The floor of what the bus carried since the counts were zero.
  double floor_s(long transactions, double pauses_ms) const {
    const double us =
        static_cast<double>(wire.wire_chars()) * platform::SimulatedLine::char_us +
        static_cast<double>(transactions) *
            (static_cast<double>(radio.turnaround_us()) + radio::quiet_units * 525.0) +
        pauses_ms * 1000;
    return us / 1e6;
  }
};

double seconds(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs one exchange per iteration and reports the ratio and the CPU share.
template <class F>
void measure(benchmark::State& state, double pauses_ms, F exchange) {
  double wall = 0, cpu = 0, floor = 0;
  long chars = 0, pc_chars = 0;
  for (auto _ : state) {
    Rig rig;
    const double w0 = seconds(CLOCK_MONOTONIC), c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    try {
      if (!exchange(rig)) {
        state.SkipWithError("the exchange failed");
        return;
      }
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    const double w = seconds(CLOCK_MONOTONIC) - w0, c = seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
    state.SetIterationTime(w);
    wall += w;
    cpu += c;
    floor += rig.floor_s(rig.app->link.transactions, pauses_ms);
    chars += rig.wire.wire_chars();
    pc_chars += rig.wire.pc_chars();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["wall_s"] = wall / n;
  state.counters["floor_s"] = floor / n;
  state.counters["ratio"] = wall / floor;
  state.counters["cpu_fraction"] = cpu / wall;
  state.counters["chars"] = static_cast<double>(chars) / n;
  state.counters["pc_chars"] = static_cast<double>(pc_chars) / n;
}

// F2 of the Get/Save/Program menu: identity reads, prepare, eight blocks,
// finish, the status pause.
void full_codeplug_read(benchmark::State& state) {
  measure(state, 1900 + 1900 + 2000, [](Rig& rig) {
    transfer::read_radio_codeplug(*rig.app, ui::legend::get_save_program);
    return rig.app->cp.codeplug_obtained && rig.app->cp.codeplug_image == rig.radio.memory();
  });
}

// One 64-byte block: short enough for a smoke run.
void one_block_read(benchmark::State& state) {
  measure(state, 0, [](Rig& rig) {
    return radio::read_codeplug_bytes(radio::Radio{rig.app->link, rig.machine}, 0, 64) == 0;
  });
}

}  // namespace

BENCHMARK(full_codeplug_read)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(one_block_read)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
