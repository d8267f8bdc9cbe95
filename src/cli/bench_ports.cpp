#include "cli/bench_ports.hpp"

#include <algorithm>
#include <ostream>

#include "cli/text.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"

namespace cli::text {

bool bench_port_plan(const Words& args, bool port2_named, int rib_port,
                     std::vector<BenchPortPlan>& ports, std::string& why) {
  ports.clear();
  for (const auto& [option, value] : args.given) {
    if (option != "--port") continue;
    const std::string device = platform::trim(value);
    if (device.empty()) {
      why = "bench: --port needs a device";
      return false;
    }
    if (std::any_of(ports.begin(), ports.end(),
                    [&](const BenchPortPlan& p) { return p.device == device; })) {
      why = "bench: --port " + device + " is named twice";
      return false;
    }
    ports.push_back({static_cast<int>(ports.size()) + 1, device});
  }
  if (ports.size() > static_cast<std::size_t>(most_bench_ports)) {
    why = "bench: at most " + std::to_string(most_bench_ports) + " ports (--port was given " +
          std::to_string(ports.size()) + " times)";
    return false;
  }
  if (ports.empty() && port2_named) ports = {{1, ""}, {2, ""}};
  if (ports.empty()) ports.push_back({rib_port == 2 ? 2 : 1, ""});
  return true;
}

store::Status Heartbeat::started(Recorder& recorder, const std::vector<store::BenchPort>& ports) {
  if (const std::string why = recorder.open(); !why.empty()) return {why};
  const std::string now = record_time(recorder);
  return recorder.store()->bench_started(
      {recorder.bench, recorder.host, recorder.program_version, now, now, ports});
}

void Heartbeat::waiting() {
  const int64_t now = clock_.now_us();
  if (last_us_ && now - *last_us_ < period_us) return;
  beat();
}

void Heartbeat::on_port(const std::string& serial, std::optional<int64_t> job) {
  port_.serial = serial;
  port_.job = job;
  beat();
  clears_.reset();
  if (!serial.empty())
    clears_.emplace([this] {
      port_.serial.clear();
      port_.job.reset();
      beat();
    });
}

void Heartbeat::beat() {
  last_us_ = clock_.now_us();
  // While the port waits the bench holds no connection: one is opened for the beat alone.
  const bool held = recorder_.store() != nullptr;
  std::string why = recorder_.open();
  if (why.empty()) {
    const store::Status s =
        recorder_.store()->bench_beat(recorder_.bench, port_, record_time(recorder_));
    why = s.error;
  }
  if (!held) recorder_.use(nullptr);
  if (!why.empty() && !failing_)
    io_.err << "kvr350 bench: port " << port_.port << ": " << platform::escape_controls(why)
            << "; the heartbeat is tried again\n"
            << std::flush;
  failing_ = !why.empty();
}

std::string bench_state(const store::Bench& bench, std::chrono::sys_seconds now) {
  const auto seen = store::time_from_utc(bench.last_seen);
  if (!seen || now - *seen > std::chrono::seconds(Heartbeat::gone_after_s)) return "gone";
  const bool working = std::any_of(bench.ports.begin(), bench.ports.end(),
                                   [](const store::BenchPort& p) { return p.job.has_value(); });
  return working ? "programming" : "waiting";
}

std::vector<std::pair<std::string, std::string>> gone_benches(
    const std::vector<store::Bench>& benches, std::chrono::sys_seconds now) {
  std::vector<std::pair<std::string, std::string>> gone;
  for (const store::Bench& b : benches)
    if (bench_state(b, now) == "gone") gone.emplace_back(b.name, b.last_seen);
  return gone;
}

namespace {
constexpr int bar_width = 10;
constexpr std::size_t line_width = 79;  // a line never wraps on an 80-column terminal
}  // namespace

std::string port_line_text(const std::string& label, const std::string& radio,
                           const std::string& doing, int done, int total) {
  std::string line = label;
  line += std::string(line.size() < 10 ? 10 - line.size() : 1, ' ');
  line += radio.empty() ? "-" : radio;
  line += "  " + platform::trim(doing);
  if (total > 0) {
    const int filled = std::clamp(done, 0, total) * bar_width / total;
    line += " [" + std::string(static_cast<std::size_t>(filled), '#') +
            std::string(static_cast<std::size_t>(bar_width - filled), ' ') + "] " +
            std::to_string(done) + "/" + std::to_string(total);
  }
  line = platform::escape_controls(line);
  if (line.size() > line_width) line.resize(line_width);
  return line;
}

PortLines::PortLines(Io& io, int ports, int rows)
    : io_(io), ports_(io.err_terminal ? ports : 0), rows_(rows > ports + 1 ? rows : 24) {
  if (!drawn()) return;
  // Room at the foot for the lines, then the messages scroll above them.
  std::string s(static_cast<std::size_t>(ports_), '\n');
  s += "\033[1;" + std::to_string(rows_ - ports_) + "r";
  s += "\033[" + std::to_string(rows_ - ports_) + ";1H";
  io_.err << s << std::flush;
}

PortLines::~PortLines() {
  if (!drawn()) return;
  // The whole screen scrolls again; the cursor below the ports' lines.
  io_.err << "\033[r\033[" << rows_ << ";1H\n" << std::flush;
}

void PortLines::set(int index, const std::string& text) {
  if (!drawn() || index < 0 || index >= ports_) return;
  // One write: the processes of the other ports draw their lines between, never inside.
  const std::string s =
      "\0337\033[" + std::to_string(rows_ - ports_ + 1 + index) + ";1H\033[2K" + text + "\0338";
  io_.err << s << std::flush;
}

PortStatus::PortStatus(App& app, Io& io, int port, const std::string& device, PortLines* lines,
                       int index)
    : app_(app),
      beat_(app.recorder, app.m.clock, io, port, device),
      lines_(lines),
      index_(index),
      label_("port " + std::to_string(port)) {}

void PortStatus::draw(const std::string& doing, int done, int total) {
  if (lines_ && lines_->drawn())
    lines_->set(index_, port_line_text(label_, radio_, doing, done, total));
}

void PortStatus::waiting() {
  beat_.waiting();
  if (!waiting_drawn_) draw("waiting for a radio");
  waiting_drawn_ = true;
}

void PortStatus::taken(const std::string& serial, std::optional<int64_t> job) {
  radio_ = "serial " + serial;
  waiting_drawn_ = false;
  // A radio without a job is left alone: the port is not taken by it.
  if (job) beat_.on_port(serial, job);
  draw(job ? "job " + std::to_string(*job) : std::string("no job waiting; left alone"));
}

void PortStatus::progress(const char* label, int done, int total) {
  // The model is known once the radio is read.
  const std::string model = platform::trim(app_.cp.model_text);
  if (!model.empty() && radio_.starts_with("serial ")) radio_ = model + " " + radio_;
  draw(label, done, total);
}

void PortStatus::finished(const std::string& outcome) {
  beat_.on_port("", std::nullopt);
  // What it does first: a long outcome is cut at the line's end.
  draw("waiting; " + outcome);
  waiting_drawn_ = true;
}

}  // namespace cli::text
