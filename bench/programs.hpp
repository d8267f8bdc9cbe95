#pragma once
// The programs themselves in the benchmarks of the fleet: kvr350 and kvr350-radiosim started as
// processes with their output in files, a radio put on a pseudo-terminal link, the outcome line
// of a radio found in what a program told.  KVR350 and KVR_RADIOSIM are the programs' paths.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_rig.hpp"

namespace bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The whole line that names the serial number, or nothing.
inline std::string line_of(const std::string& text, const std::string& serial) {
  const std::size_t at = text.find(" serial " + serial + ":");
  if (at == std::string::npos) return {};
  const std::size_t begin = text.rfind('\n', at);
  const std::size_t end = text.find('\n', at);
  if (end == std::string::npos) return {};  // not whole yet
  return text.substr(begin == std::string::npos ? 0 : begin + 1,
                     end - (begin == std::string::npos ? 0 : begin + 1));
}

// A program started with its output in a file; ended (SIGTERM, or sig) when this goes.
class Process {
 public:
  Process(const std::vector<std::string>& argv, const fs::path& out) {
    pid_ = ::fork();
    if (pid_ == 0) {
      std::freopen("/dev/null", "r", stdin);
      std::freopen(out.c_str(), "w", stdout);
      std::freopen((out.string() + ".err").c_str(), "w", stderr);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
  }
  ~Process() { stop(SIGTERM); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  int wait() {
    if (pid_ <= 0) return status_;
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    pid_ = -1;
    return status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  int stop(int sig) {
    if (pid_ > 0) ::kill(pid_, sig);
    return wait();
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

inline int run(const std::vector<std::string>& argv, const fs::path& out) {
  Process p(argv, out);
  return p.wait();
}

// A radio of that serial on the link path, its memory in a state file of the round; unless
// quiet, what it is told (its programming pass opening among it) in the link's .out file.
inline std::unique_ptr<Process> radio_on(const fs::path& link, const std::string& serial,
                                         const fs::path& state, bool quiet = false) {
  fs::remove(link);
  std::vector<std::string> argv{KVR_RADIOSIM, "--link",  link.string(), "--serial",
                                serial,       "--state", state.string()};
  if (quiet) argv.insert(argv.begin() + 1, "--quiet");
  auto p = std::make_unique<Process>(argv, link.string() + ".out");
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (!fs::exists(link) && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!fs::exists(link)) throw std::runtime_error("radiosim did not start");
  return p;
}

// A shop's files for the fleet benchmarks, in a scratch directory: a home, the factory codeplug
// as the plan, and a roster that gives each radio its own individual IDs in all three systems
// (the factory's are 011, 12C, 009), so that every radio takes the same work and the times
// compare the benches, not the rows.
struct ShopFiles {
  ScratchDir dir;
  fs::path home = dir.path / "home";
  fs::path plan = dir.path / "plan.yaml";
  fs::path roster = dir.path / "roster.csv";
  std::string latency_ms;  // --bus-latency

  ShopFiles(const std::vector<std::string>& serials, std::string latency)
      : latency_ms(std::move(latency)) {
    fs::create_directories(home / "drives" / "B");
    auto sim = radio_on(dir.path / "factory", serials[0], dir.path / "factory.cpl");
    sim.reset();
    if (run({KVR350, "--home", home, "export", (dir.path / "factory.cpl").string(), "-o", plan},
            dir.path / "export.out") != 0)
      throw std::runtime_error("export failed: " + read_file(dir.path / "export.out.err"));
    std::ofstream r(roster);
    r << "serial,systems.1.general.individ_id,systems.2.general.individ_id,"
         "systems.3.general.individ_id\n";
    for (std::size_t i = 0; i < serials.size(); ++i)
      r << serials[i] << ",02" << i << ",13" << i << ",00" << char('A' + i) << "\n";
  }

  // kvr350 on the shop's home and the records `db` (a SQLite file), then the words `rest`.
  std::vector<std::string> kvr(const std::string& db, std::vector<std::string> rest) const {
    std::vector<std::string> a{KVR350,         "--home",        home.string(), "--db",
                               "sqlite:" + db, "--bus-latency", latency_ms};
    a.insert(a.end(), rest.begin(), rest.end());
    return a;
  }
};

}  // namespace bench
