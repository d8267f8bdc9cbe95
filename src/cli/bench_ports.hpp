#pragma once
// cli/bench_ports.hpp: what a bench keeps beside its radios' work: the ports it serves, its
// heartbeat in the shop's records, and on a terminal one line per port redrawn in place.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "platform/posix/shutdown.hpp"
#include "store/store.hpp"

struct App;
class Recorder;
namespace platform {
class Clock;
}

namespace cli::text {

// At most this many ports on one bench.
inline constexpr int most_bench_ports = 8;

// A port a bench serves: its number in what the bench tells, and the device named with --port
// (empty: the setup's port of that number, 1 or 2).
struct BenchPortPlan {
  int number = 1;
  std::string device;
  bool operator==(const BenchPortPlan&) const = default;
};
// The ports: each --port device in order, else the setup's RIB port (rib_port), or port 1 and
// port 2 when a device is named for port 2; false with the usage error (more than eight, one
// named twice, an empty name).
bool bench_port_plan(const Words& args, bool port2_named, int rib_port,
                     std::vector<BenchPortPlan>& ports, std::string& why);

// A bench's row in the records: refreshed every period_us of the platform clock while its port
// waits, and whenever a radio and job come onto the port or leave it.  Each port's process
// beats for its own port; the connection is held only for the beat while the port waits.
class Heartbeat {
 public:
  static constexpr int64_t period_us = 30'000'000;
  // Not seen for this long, a bench is gone.
  static constexpr int64_t gone_after_s = 120;

  Heartbeat(Recorder& recorder, platform::Clock& clock, Io& io, int port, std::string device)
      : recorder_(recorder), clock_(clock), io_(io), port_{port, std::move(device), {}, {}} {}
  // The bench's row and its ports', none on them, before the ports' processes start.
  static store::Status started(Recorder& recorder, const std::vector<store::BenchPort>& ports);
  // While the port waits: a beat once period_us has passed since the last.
  void waiting();
  // The radio and its job now on the port (empty, none: the port waits again).
  void on_port(const std::string& serial, std::optional<int64_t> job);

 private:
  void beat();
  Recorder& recorder_;
  platform::Clock& clock_;
  Io& io_;
  store::BenchPort port_;
  std::optional<int64_t> last_us_;
  bool failing_ = false;  // a failed beat is told once, until one succeeds
  // While a radio is on the port: a process ended (SIGTERM, Ctrl-C) leaves its port free.
  std::optional<platform::OnShutdown> clears_;
};

// A bench's state as `benches` tells it at `now`: "waiting", "programming" (a job on a port) or
// "gone" (not seen for two minutes).
std::string bench_state(const store::Bench& bench, std::chrono::sys_seconds now);
// The names of the benches gone at `now`, each with its last seen.
std::vector<std::pair<std::string, std::string>> gone_benches(
    const std::vector<store::Bench>& benches, std::chrono::sys_seconds now);

// On a terminal, the bench's ports as one labelled line each at the foot of the screen (a
// scrolling region above them keeps the messages), each port's process redrawing its own line
// in place.  Off a terminal, or with one port, it draws nothing.
class PortLines {
 public:
  // Before the ports' processes start: the lines made, empty.  rows: the terminal's.
  PortLines(Io& io, int ports, int rows);
  ~PortLines();
  PortLines(const PortLines&) = delete;
  PortLines& operator=(const PortLines&) = delete;
  bool drawn() const { return ports_ > 1; }
  // In a port's process: the line of port `index` (0, 1, ...) with its label, redrawn now.
  void set(int index, const std::string& text);

 private:
  Io& io_;
  int ports_ = 0, rows_ = 0;
};

// One port's process: its heartbeat and its line, told what the port does.
class PortStatus {
 public:
  PortStatus(App& app, Io& io, int port, const std::string& device, PortLines* lines, int index);
  // Each look at the port for a radio: the heartbeat when due, the line "waiting".
  void waiting();
  // A radio taken with its job (none: no job; it is left alone).
  void taken(const std::string& serial, std::optional<int64_t> job);
  // The pass's progress on the port's line.
  void progress(const char* label, int done, int total);
  // The radio's outcome, the port free again.
  void finished(const std::string& outcome);

 private:
  void draw(const std::string& doing, int done = 0, int total = 0);
  App& app_;
  Heartbeat beat_;
  PortLines* lines_;
  int index_;
  std::string label_, radio_;
  bool waiting_drawn_ = false;
};

// The text of a port's line: label, radio and serial, what it does, a progress bar when given.
std::string port_line_text(const std::string& label, const std::string& radio,
                           const std::string& doing, int done = 0, int total = 0);

}  // namespace cli::text
