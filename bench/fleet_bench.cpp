// The fleet's programs side by side in one run, on the real clock: the kvr350 program itself and
// kvr350-radiosim radios on pseudo-terminals, the records in SQLite stores.
//
// - apply of a plan that changes one system against program of the same change, each into a
//   radio of the factory codeplug: above 1.03 it is an error (both are one programming pass).
// - a bench on one port, then on two: four radios, each round first a radio with no job (so
//   that every radio with a job comes on the port as the last one leaves), each next radio put
//   on its port when the bench has told the last one's outcome.  A radio's time runs from when
//   it was put on to its outcome, a round's from the first radio with a job put on to the last
//   outcome; a round in which a radio failed on the line is run again once.  The one port's
//   fourth radio above 1.03 of its first is an error (a bench does not slow down), and so are
//   the two ports above 0.51 of the one port's time.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_rig.hpp"
#include "programs.hpp"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::line_of;
using bench::Process;
using bench::radio_on;
using bench::read_file;
using bench::run;

constexpr double most_two_to_one = 0.51;
constexpr double most_fourth_to_first = 1.03;
constexpr double most_apply_to_program = 1.03;
// As the terminal tests allow: the whole suite at once can delay a pseudo-terminal's echo.
constexpr const char* bus_latency_ms = "100";
// A round in which a radio failed on the line (a loaded machine) is run again, this often.
constexpr int rounds_again = 1;
constexpr auto radio_limit = std::chrono::seconds(240);  // one radio, read to outcome
// A radio is taken off and the next put on this long after the bench told the last one's
// outcome, as a technician's hand does it: the bench has asked the port once by then (it finds
// the radio it has done and waits for its next poll), so every radio is found by that poll.
constexpr auto swap_after = std::chrono::milliseconds(1000);

const std::vector<std::string> serials = {"473CFR0815A001", "473CFR0815B002", "473CFR0815C003",
                                          "473CFR0815D004"};
// On each port first, with no job: told and left alone.
const std::vector<std::string> strangers = {"473STRANGER901", "473STRANGER902"};

struct Shop : bench::ShopFiles {
  Shop() : ShopFiles(serials, bus_latency_ms) {}

  // What a round of the bench measured: seconds from the first radio with a job put on to the
  // last outcome, and each radio's from its programming pass opening (the bench at work on it,
  // whenever its poll found it) to its outcome (by serial's index).
  struct Round {
    double seconds = 0;
    std::vector<double> radio_s;
  };

  // The four radios through a bench of that many ports, after a radio with no job on each;
  // nothing when a radio failed.
  std::optional<Round> round(int ports, const std::string& name) {
    const fs::path db = dir.path / (name + ".db");
    if (run(kvr(db.string(), {"jobs", "add", plan.string(), "--roster", roster.string()}),
            dir.path / (name + ".add")) != 0)
      throw std::runtime_error("jobs add failed: " + read_file(dir.path / (name + ".add.err")));
    // Port p takes the stranger p, then radios p, p + ports, ...; next[p] is the radio it waits
    // for (-1: its stranger), put on at put_on[p].
    std::vector<fs::path> links;
    std::vector<std::unique_ptr<Process>> on_port;
    std::vector<int> next(static_cast<std::size_t>(ports), -1);
    std::vector<Clock::time_point> put_on(static_cast<std::size_t>(ports));
    std::vector<std::optional<Clock::time_point>> opened(static_cast<std::size_t>(ports));
    std::vector<std::optional<Clock::time_point>> told_at(static_cast<std::size_t>(ports));
    for (int p = 0; p < ports; ++p) {
      links.push_back(dir.path / (name + "-p" + std::to_string(p + 1)));
      on_port.push_back(radio_on(links.back(), strangers[static_cast<std::size_t>(p)],
                                 dir.path / (name + strangers[static_cast<std::size_t>(p)])));
    }
    std::vector<std::string> args{"--port1", links[0].string()};
    if (ports == 2) args.insert(args.end(), {"--port2", links[1].string()});
    args.insert(args.end(), {"bench", "--yes", "--name", name});
    const fs::path out = dir.path / (name + ".out");
    Process bench(kvr(db.string(), args), out);
    const auto started = Clock::now();
    const auto since = [&started](Clock::time_point t) {
      return std::chrono::duration<double>(t - started).count();
    };
    Round r;
    r.radio_s.assign(serials.size(), 0);
    std::optional<Clock::time_point> first;
    std::size_t done = 0;
    auto last = Clock::now();
    const auto put = [&](int p, int radio) {
      const auto u = static_cast<std::size_t>(p);
      next[u] = radio;
      told_at[u].reset();
      opened[u].reset();
      on_port[u].reset();
      if (radio >= static_cast<int>(serials.size())) return;
      const std::string& serial = serials[static_cast<std::size_t>(radio)];
      on_port[u] = radio_on(links[u], serial, dir.path / (name + serial));
      put_on[u] = Clock::now();
      if (!first) first = put_on[u];
    };
    while (done < serials.size()) {
      if (Clock::now() - last > radio_limit)
        throw std::runtime_error("no outcome in time: " + read_file(out.string() + ".err"));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // A success is told on standard output, a failure (and a radio with no job) on standard
      // error.
      const std::string told = read_file(out), failed = read_file(out.string() + ".err");
      for (int p = 0; p < ports; ++p) {
        const auto u = static_cast<std::size_t>(p);
        const int k = next[u];
        if (k >= static_cast<int>(serials.size())) continue;
        // Told: the next radio goes on a moment later.
        if (told_at[u]) {
          if (Clock::now() - *told_at[u] >= swap_after) put(p, k < 0 ? p : k + ports);
          continue;
        }
        if (k < 0) {
          const std::string line = line_of(failed, strangers[u]);
          if (line.empty()) continue;
          if (line.find("no job waiting; left alone") == std::string::npos)
            throw std::runtime_error("the radio with no job was told otherwise: " + line);
          told_at[u] = Clock::now();
          continue;
        }
        if (!opened[u] && read_file(links[u].string() + ".out").find("PROGRAMMING PASS OPEN") !=
                              std::string::npos)
          opened[u] = Clock::now();
        const std::string& serial = serials[static_cast<std::size_t>(k)];
        if (const std::string line = line_of(failed, serial); !line.empty()) {
          failures += line + "\n";
          return std::nullopt;
        }
        const std::string line = line_of(told, serial);
        if (line.empty()) continue;
        if (line.find(": job ") == std::string::npos ||
            line.find(": programmed and verified") == std::string::npos)
          throw std::runtime_error("a radio was told otherwise: " + line);
        last = Clock::now();
        if (!opened[u]) throw std::runtime_error("no programming pass seen: " + line);
        r.radio_s[static_cast<std::size_t>(k)] =
            std::chrono::duration<double>(last - *opened[u]).count();
        // What each radio took, beside the benchmark's table.
        std::fprintf(stderr,
                     "%s: %s on port %d: put on at %.1f s, its pass open at %.1f s, its outcome "
                     "at %.1f s: %.2f s\n",
                     name.c_str(), serial.c_str(), p + 1, since(put_on[u]), since(*opened[u]),
                     since(last), r.radio_s[static_cast<std::size_t>(k)]);
        ++done;
        told_at[u] = last;
      }
    }
    r.seconds = std::chrono::duration<double>(last - *first).count();
    if (const int status = bench.stop(SIGINT); status != 130)
      throw std::runtime_error("the bench ended with " + std::to_string(status));
    return r;
  }

  // A round, run again when a radio failed on it (each time with fresh radios and records).
  Round timed(int ports) {
    for (int n = 0; n <= rounds_again; ++n) {
      const std::string name = "round" + std::to_string(ports) + "-" + std::to_string(n);
      if (const std::optional<Round> t = round(ports, name)) return *t;
      ++again;
    }
    throw std::runtime_error("radios failed in every round:\n" + failures);
  }

  // Seconds of one run of kvr350 with these words, on a fresh radio of the factory codeplug
  // (its memory in state) on its own port; it must succeed.
  double one_run(const std::string& name, const fs::path& state, std::vector<std::string> words) {
    const fs::path link = dir.path / (name + "-port");
    auto radio = radio_on(link, serials[0], state);
    std::vector<std::string> args{"--port1", link.string()};
    args.insert(args.end(), words.begin(), words.end());
    const fs::path out = dir.path / (name + ".out");
    const auto t0 = Clock::now();
    const int status = run(kvr((dir.path / (name + ".db")).string(), args), out);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (status != 0)
      throw std::runtime_error(name + " failed: " + read_file(out.string() + ".err"));
    return seconds;
  }

  int again = 0;         // rounds run again
  std::string failures;  // what the failed radios were told
};

// apply of a plan changing system 1's time-out timer, then program of the archive of what it
// made, into a radio that holds the factory codeplug each time.
void apply_against_program(benchmark::State& state) {
  for (auto _ : state) {
    try {
      Shop shop;
      std::string text = read_file(shop.plan);
      const std::size_t at = text.find("timeout_timer: 60");
      if (at == std::string::npos) throw std::runtime_error("no time-out timer in the plan");
      text.replace(at, 17, "timeout_timer: 120");
      const fs::path changed = shop.dir.path / "one-system.yaml";
      std::ofstream(changed) << text;
      const fs::path applied = shop.dir.path / "applied.cpl";
      const double apply_s = shop.one_run("apply", applied, {"apply", changed.string(), "--yes"});
      const fs::path target = shop.dir.path / "target.cpl";
      fs::copy_file(applied, target);
      const double program_s = shop.one_run("program", shop.dir.path / "programmed.cpl",
                                            {"program", target.string(), "--yes"});
      std::fprintf(stderr, "apply %.2f s, program %.2f s: %.3f\n", apply_s, program_s,
                   apply_s / program_s);
      if (read_file(shop.dir.path / "programmed.cpl") != read_file(applied))
        throw std::runtime_error("program left another codeplug than apply");
      state.SetIterationTime(apply_s + program_s);
      state.counters["apply_s"] = apply_s;
      state.counters["program_s"] = program_s;
      state.counters["ratio"] = apply_s / program_s;
      if (apply_s / program_s > most_apply_to_program)
        state.SkipWithError("apply takes longer than program of the same change");
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
}

void four_radios_on_one_port_and_on_two(benchmark::State& state) {
  for (auto _ : state) {
    try {
      Shop shop;
      // Side by side: one port, then two, on the same shop.
      const Shop::Round one = shop.timed(1);
      const Shop::Round two = shop.timed(2);
      state.counters["rounds_again"] = shop.again;
      state.SetIterationTime(one.seconds + two.seconds);
      state.counters["one_port_s"] = one.seconds;
      state.counters["two_ports_s"] = two.seconds;
      state.counters["ratio"] = two.seconds / one.seconds;
      state.counters["first_radio_s"] = one.radio_s.front();
      state.counters["fourth_radio_s"] = one.radio_s.back();
      const double fourth_to_first = one.radio_s.back() / one.radio_s.front();
      state.counters["fourth_to_first"] = fourth_to_first;
      std::fprintf(stderr,
                   "one port %.2f s, two ports %.2f s: %.3f; one port's first radio %.2f s, "
                   "fourth %.2f s: %.3f\n",
                   one.seconds, two.seconds, two.seconds / one.seconds, one.radio_s.front(),
                   one.radio_s.back(), fourth_to_first);
      if (fourth_to_first > most_fourth_to_first)
        state.SkipWithError("a bench's fourth radio on one port is slower than its first");
      else if (two.seconds / one.seconds > most_two_to_one)
        state.SkipWithError("two ports save too little");
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
}

}  // namespace

BENCHMARK(apply_against_program)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(four_radios_on_one_port_and_on_two)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
