// Four radios on four ports at once against the same four one after another on one port, side
// by side on the real clock: the kvr350 program itself (`bench --yes`, its ports named with
// --port), four kvr350-radiosim radios on pseudo-terminals, one roster of jobs in an SQLite
// store.  Each round puts the first radio of each port on it and the next one when the bench has
// told the last one's outcome; its time runs from the bench's start to the last outcome; a round
// in which a radio failed on the line is run again once.  The ratio of four ports to one is
// reported; above 0.27 it is an error.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
using bench::read_file;
using bench::run;

std::unique_ptr<Process> radio_on(const fs::path& link, const std::string& serial,
                                  const fs::path& state) {
  return bench::radio_on(link, serial, state, true);
}

constexpr double most_ratio = 0.27;
// As the terminal tests allow: the whole suite at once can delay a pseudo-terminal's echo.
constexpr const char* bus_latency_ms = "100";
// A round in which a radio failed on the line (a loaded machine) is run again, this often.
constexpr int rounds_again = 1;
constexpr auto radio_limit = std::chrono::seconds(240);  // one radio, read to outcome

const std::vector<std::string> serials = {"473CFR0815A001", "473CFR0815B002", "473CFR0815C003",
                                          "473CFR0815D004"};

struct Shop : bench::ShopFiles {
  Shop() : ShopFiles(serials, bus_latency_ms) {}

  // The four radios through a bench of that many ports: seconds from its start to the last
  // outcome; nothing when a radio failed.
  std::optional<double> round(int ports, const std::string& name) {
    const fs::path db = dir.path / (name + ".db");
    if (run(kvr(db.string(), {"jobs", "add", plan.string(), "--roster", roster.string()}),
            dir.path / (name + ".add")) != 0)
      throw std::runtime_error("jobs add failed: " + read_file(dir.path / (name + ".add.err")));
    // Port p takes radios p, p + ports, ...
    std::vector<fs::path> links;
    std::vector<std::unique_ptr<Process>> on_port;
    std::vector<std::size_t> next;
    for (int p = 0; p < ports; ++p) {
      links.push_back(dir.path / (name + "-p" + std::to_string(p + 1)));
      on_port.push_back(radio_on(links.back(), serials[p], dir.path / (name + serials[p])));
      next.push_back(p);
    }
    std::vector<std::string> args{"bench", "--yes", "--name", name};
    for (const fs::path& link : links) args.insert(args.end(), {"--port", link.string()});
    const fs::path out = dir.path / (name + ".out");
    const auto t0 = Clock::now();
    Process bench(kvr(db.string(), args), out);
    std::size_t done = 0;
    auto last = t0;
    while (done < serials.size()) {
      if (Clock::now() - last > radio_limit)
        throw std::runtime_error("no outcome in time: " + read_file(out.string() + ".err"));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // A success is told on standard output, a failure on standard error.
      const std::string told = read_file(out), failed = read_file(out.string() + ".err");
      for (int p = 0; p < ports; ++p) {
        if (next[p] >= serials.size()) continue;
        if (const std::string line = line_of(failed, serials[next[p]]); !line.empty()) {
          failures += line + "\n";
          return std::nullopt;
        }
        const std::string line = line_of(told, serials[next[p]]);
        if (line.empty()) continue;
        if (line.find(": job ") == std::string::npos ||
            line.find(": programmed and verified") == std::string::npos)
          throw std::runtime_error("a radio was told otherwise: " + line);
        ++done;
        last = Clock::now();
        next[p] += static_cast<std::size_t>(ports);
        on_port[p].reset();
        if (next[p] < serials.size())
          on_port[p] = radio_on(links[p], serials[next[p]], dir.path / (name + serials[next[p]]));
      }
    }
    const double seconds = std::chrono::duration<double>(last - t0).count();
    if (const int status = bench.stop(SIGINT); status != 130)
      throw std::runtime_error("the bench ended with " + std::to_string(status));
    return seconds;
  }

  // A round, run again when a radio failed on it (each time with fresh radios and records).
  double timed(int ports) {
    for (int n = 0; n <= rounds_again; ++n) {
      const std::string name = "round" + std::to_string(ports) + "-" + std::to_string(n);
      if (const std::optional<double> t = round(ports, name)) return *t;
      ++again;
    }
    throw std::runtime_error("radios failed in every round:\n" + failures);
  }

  int again = 0;         // rounds run again
  std::string failures;  // what the failed radios were told
};

void four_radios_on_one_port_and_on_four(benchmark::State& state) {
  double one = 0, four = 0;
  for (auto _ : state) {
    try {
      Shop shop;
      // Side by side: one port, then four, on the same shop.
      const double t1 = shop.timed(1);
      const double t4 = shop.timed(4);
      state.counters["rounds_again"] = shop.again;
      state.SetIterationTime(t1 + t4);
      one += t1;
      four += t4;
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["one_port_s"] = one / n;
  state.counters["four_ports_s"] = four / n;
  state.counters["ratio"] = four / one;
  if (four / one > most_ratio) state.SkipWithError("four ports save too little");
}

}  // namespace

BENCHMARK(four_radios_on_one_port_and_on_four)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
