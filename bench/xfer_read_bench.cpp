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
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "bench_rig.hpp"
#include "platform/machine.hpp"
#include "platform/posix/serial_posix.hpp"
#include "platform/virtual/serial_sim.hpp"
#include "radio/bus_driver.hpp"
#include "radio/port_setup.hpp"
#include "radio/radio_commands.hpp"
#include "sim/radio.hpp"
#include "state/app.hpp"
#include "transfer/codeplug_read.hpp"
#include "transfer/programming.hpp"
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

// The simulated radio on the real clock, its line counting what it carries; made before the
// program that uses it.
struct CountedRadio {
  platform::RealClock clock;
  sim::Radio radio{clock};
  CountingWire wire{radio};
  platform::SimulatedLine line{clock, wire};
};

// The program with the simulated radio on port 1, on the real clock.
struct Rig : CountedRadio, bench::Program {
  Rig() : Program(clock, line) {}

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
    const double f = rig.floor_s(rig.app->link.transactions, pauses_ms);
    if (w < f) {
      state.SkipWithError("faster than its floor: the floor counts what was not timed");
      return;
    }
    state.SetIterationTime(w);
    wall += w;
    cpu += c;
    floor += f;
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

// ---- The real line: kvr350-radiosim on a pseudo-terminal ------------------

#ifdef KVR_RADIOSIM
// The real serial code, counting what it receives: every character on the
// wire reaches the PC once (the echo of its own, or the radio's response).
class CountingPort : public platform::SerialPort {
 public:
  explicit CountingPort(platform::SerialPort& p) : p_(p) {}
  void save_settings() override { p_.save_settings(); }
  void restore_settings() override { p_.restore_settings(); }
  void program(uint16_t b, uint8_t l) override { p_.program(b, l); }
  void write_char(uint8_t ch) override { p_.write_char(ch); }
  bool char_waiting() override { return p_.char_waiting(); }
  platform::RxChar read_char() override {
    const bool got = p_.char_waiting();
    platform::RxChar c = p_.read_char();
    if (got) ++received_;
    return c;
  }
  void discard_input() override {
    while (p_.char_waiting()) read_char();
  }
  bool wait_input(int64_t d) override { return p_.wait_input(d); }
  std::string device() const override { return p_.device(); }
  std::string open_error() const override { return p_.open_error(); }
  int64_t latency_allowance_us() const override { return p_.latency_allowance_us(); }
  long received() const { return received_; }
  void reset() { received_ = 0; }

 private:
  platform::SerialPort& p_;
  long received_ = 0;
};

// The radiosim program, serving while this lives; its turnaround is the
// default 5 ms.
class Radiosim {
 public:
  Radiosim() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::execl(KVR_RADIOSIM, KVR_RADIOSIM, "--quiet", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') path_ += c;
    ::close(fds[0]);
  }
  ~Radiosim() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st;
      ::waitpid(pid_, &st, 0);
    }
  }
  const std::string& path() const { return path_; }
  static constexpr double turnaround_us = 5000;

 private:
  pid_t pid_ = -1;
  std::string path_;
};

// kvr350-radiosim and the real serial code to it, made before the program that uses them.
struct PtyRadio {
  Radiosim sim;
  platform::RealClock clock;
  platform::PosixSerial posix{clock, sim.path()};
  CountingPort port{posix};
};

struct PtyRig : PtyRadio, bench::Program {
  PtyRig() : Program(clock, port) {}
};

// Times one exchange over the pseudo-terminal at the default allowance and
// reports it against its floor, with the retries it needed.
template <class Before, class F, class After>
void measure_pty(benchmark::State& state, double pauses_ms, Before before, F exchange,
                 After after) {
  for (auto _ : state) {
    PtyRig rig;
    if (rig.sim.path().empty() || !rig.posix.open_error().empty()) {
      state.SkipWithError("no radiosim terminal");
      return;
    }
    if (!before(rig)) {
      state.SkipWithError("the exchange before failed");
      return;
    }
    rig.port.reset();
    const long t0 = rig.app->link.transactions, r0 = rig.app->link.retries;
    const double w0 = seconds(CLOCK_MONOTONIC), c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    bool ok = false;
    try {
      ok = exchange(rig);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    const double w = seconds(CLOCK_MONOTONIC) - w0, c = seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
    // The floor is of the timed part alone: counted before the check after.
    const double tx = static_cast<double>(rig.app->link.transactions - t0);
    const long retries = rig.app->link.retries - r0;
    const long received = rig.port.received();
    if (!ok || !after(rig)) {
      state.SkipWithError("the exchange failed");
      return;
    }
    const double floor =
        (static_cast<double>(received) * platform::SimulatedLine::char_us +
         tx * (Radiosim::turnaround_us + radio::quiet_units * 525.0) + pauses_ms * 1000) /
        1e6;
    // Nothing is faster than the wire: below the floor, the floor is wrong.
    if (w < floor) {
      state.SkipWithError("faster than its floor: the floor counts what was not timed");
      return;
    }
    state.SetIterationTime(w);
    state.counters["wall_s"] = w;
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = w / floor;
    state.counters["cpu_fraction"] = c / w;
    state.counters["chars"] = static_cast<double>(received);
    state.counters["retries"] = static_cast<double>(retries);
  }
}

bool read_ok(PtyRig& rig) {
  transfer::read_radio_codeplug(*rig.app, 21);
  return rig.app->cp.codeplug_obtained;
}

// F2 over the real line: identity reads, prepare, eight blocks, finish, the
// status pause.
void pty_full_codeplug_read(benchmark::State& state) {
  measure_pty(
      state, 1900 + 1900 + 2000, [](PtyRig&) { return true; }, read_ok,
      [](PtyRig&) { return true; });
}

// F8 after F2 over the real line: prepare, the backup (from the read), ten
// writes, ten read-backs, finish, the status pause.
void pty_programming(benchmark::State& state) {
  measure_pty(
      state, 1900 + 1900 + 2000, read_ok,
      [](PtyRig& rig) {
        App& app = *rig.app;
        app.cp.codeplug_image[0x043] ^= 0x05;
        app.cp.checked_serial = app.cp.serial_text;  // as the check before F8 leaves it
        const long writes = app.link.memory_writes;
        transfer::program_codeplug(app, 21);
        return app.link.radio_result == 0 && app.link.memory_writes == writes + 10;
      },
      [](PtyRig& rig) {
        // Untimed: the radio holds the edit, and the backup was kept.
        App& app = *rig.app;
        return radio::read_codeplug_bytes(radio::Radio{app.link, rig.machine}, 0x040, 8) == 0 &&
               app.link.radio_buf[3] == app.cp.codeplug_image[0x043] &&
               std::filesystem::exists(rig.dir.path / "BACKUP");
      });
}

// One 64-byte block over the real line: short enough for a smoke run.  The
// untimed check after it reads a part again, as programming's does, so the
// smoke run sees a floor that would count it.
void pty_one_block_read(benchmark::State& state) {
  measure_pty(
      state, 0, [](PtyRig&) { return true; },
      [](PtyRig& rig) {
        return radio::read_codeplug_bytes(radio::Radio{rig.app->link, rig.machine}, 0, 64) == 0;
      },
      [](PtyRig& rig) {
        App& app = *rig.app;
        const uint8_t first = app.link.radio_buf[0];
        return radio::read_codeplug_bytes(radio::Radio{app.link, rig.machine}, 0, 8) == 0 &&
               app.link.radio_buf[0] == first;
      });
}
#endif

}  // namespace

BENCHMARK(full_codeplug_read)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(one_block_read)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#ifdef KVR_RADIOSIM
BENCHMARK(pty_full_codeplug_read)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(pty_programming)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(pty_one_block_read)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_MAIN();
