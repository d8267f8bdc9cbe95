// jobs and bench: the shop's work in its records.  jobs add puts one job per roster row (the
// plan's text and the row) into the store, checked whole as apply checks a roster; any bench
// then runs the job of the radio put on its port.
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/bench_ports.hpp"
#include "cli/records.hpp"
#include "cli/roster.hpp"
#include "cli/text.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"

namespace cli::text {

namespace {

using json = nlohmann::ordered_json;

int usage_error(Io& io, const std::string& why) {
  io.err << "kvr350: " << platform::escape_controls(why) << "\n" << try_help << "\n";
  return exit_usage;
}

int failed(Io& io, const std::string& why) {
  io.err << "kvr350 jobs: " << platform::escape_controls(why) << "\n";
  return exit_failed;
}

// A text cut or padded to a column.
std::string column(const std::string& s, std::size_t width) {
  std::string t = platform::escape_controls(s);
  return t.size() >= width ? t + " " : t + std::string(width - t.size(), ' ');
}

// The roster row as its file numbers it (the header is row 1), or null when not known.
json file_row(const store::Job& j) {
  return j.roster_file_row && *j.roster_file_row > 0 ? json(*j.roster_file_row) : json(nullptr);
}

// Now, for the benches' heartbeats: the records' clock (record_time), the system's when that
// gives no time.
std::chrono::sys_seconds records_now(const Recorder& recorder) {
  return store::time_from_utc(record_time(recorder))
      .value_or(std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()));
}

// The benches not seen for two minutes before `now`, by name: when each was last seen.
store::Result<std::map<std::string, std::string>> benches_gone(store::Store& records,
                                                               std::chrono::sys_seconds now) {
  auto benches = records.benches();
  if (!benches) return store::Result<std::map<std::string, std::string>>::failure(benches.error());
  std::map<std::string, std::string> gone;
  for (auto& [name, seen] : gone_benches(*benches, now)) gone[name] = seen;
  return gone;
}

// What the list says of a running job whose bench is gone.
std::string gone_text(const store::Job& j, const std::map<std::string, std::string>& gone) {
  if (j.state != store::JobState::running) return {};
  const auto b = gone.find(j.bench);
  if (b == gone.end()) return {};
  return "running on bench " + j.bench + ", gone since " + b->second;
}

int list(store::Store& records, std::chrono::sys_seconds now, bool as_json, Io& io) {
  auto all = records.jobs();
  if (!all) return failed(io, all.error());
  // A running job whose radio's last event is a write never ended: the bench was stopped in it.
  std::map<std::string, store::Event> interrupted;
  if (auto radios = records.radios(); radios) {
    for (const store::RadioSummary& r : *radios)
      if (r.last && r.last->interrupted()) interrupted.emplace(r.radio.serial, *r.last);
  }
  const auto stopped = [&](const store::Job& j) -> const store::Event* {
    const auto it = interrupted.find(j.serial);
    if (j.state != store::JobState::running || it == interrupted.end()) return nullptr;
    return &it->second;
  };
  auto gone = benches_gone(records, now);
  if (!gone) return failed(io, gone.error());
  if (as_json) {
    // One job at a time, as one array would print: ten thousand jobs never are one document.
    io.out << (all->empty() ? "[]" : "[");
    bool first = true;
    for (const store::Job& j : *all) {
      json o{{"job", j.id},
             {"serial", j.serial},
             {"state", store::state_name(j.state)},
             {"bench", j.bench},
             {"started", j.started},
             {"finished", j.finished},
             {"outcome", stopped(j) ? outcome_text(*stopped(j)) : j.outcome},
             {"interrupted", stopped(j) != nullptr},
             {"plan", j.plan_name},
             {"roster_row", file_row(j)}};
      const std::string lost = gone_text(j, *gone);
      o["bench_gone_since"] = lost.empty() ? json(nullptr) : json(gone->at(j.bench));
      std::string text = o.dump(2, ' ', false, json::error_handler_t::replace);
      std::string indented = "  ";
      for (const char c : text) {
        indented += c;
        if (c == '\n') indented += "  ";
      }
      io.out << (first ? "\n" : ",\n") << indented;
      first = false;
    }
    io.out << (all->empty() ? "\n" : "\n]\n");
    return exit_ok;
  }
  io.out << column("JOB", 6) << column("SERIAL", 15) << column("ROW", 5) << column("STATE", 8)
         << column("BENCH", 13) << column("STARTED", 21) << "OUTCOME\n";
  for (const store::Job& j : *all)
    io.out << column(std::to_string(j.id), 6) << column(j.serial, 15)
           << column(file_row(j).is_null() ? "-" : std::to_string(*j.roster_file_row), 5)
           << column(std::string(store::state_name(j.state)), 8) << column(j.bench, 13)
           << column(j.started.empty() ? "-" : j.started, 21)
           << platform::escape_controls(!gone_text(j, *gone).empty() ? gone_text(j, *gone)
                                        : stopped(j)                 ? outcome_text(*stopped(j))
                                        : j.outcome.empty()          ? "-"
                                                                     : j.outcome)
           << "\n";
  return exit_ok;
}

// Every running job whose bench is gone, back to waiting.
int retry_gone(store::Store& records, std::chrono::sys_seconds now, Io& io) {
  auto all = records.jobs();
  if (!all) return failed(io, all.error());
  auto gone = benches_gone(records, now);
  if (!gone) return failed(io, gone.error());
  int given = 0;
  for (const store::Job& j : *all) {
    const std::string lost = gone_text(j, *gone);
    if (lost.empty()) continue;
    if (const store::Status s = records.retry_job(j.id); !s) return failed(io, s.error);
    io.out << "job " << j.id << ": radio " << platform::escape_controls(j.serial)
           << ": waiting (was " << platform::escape_controls(lost) << ")\n";
    ++given;
  }
  if (given == 0) io.out << "no job is running on a bench that is gone\n";
  return exit_ok;
}

// One job per roster row, after the plan and the whole roster pass, all in one transaction (and,
// with a fleet, each radio given to it): none while a radio of the roster has a job waiting or
// running, so no radio is given two.  The plan is kept once, by its digest.
int add(store::Store& records, const std::string& plan, const std::string& roster_file,
        const std::string& fleet, Io& io) {
  ApplyArgs a;
  a.text_file = plan;
  a.roster_file = roster_file;
  std::string why;
  if (!read_input(io, plan, a.text, why) || !read_input(io, roster_file, a.roster, why))
    return failed(io, why);
  Roster roster;
  if (!plan_and_roster_pass("jobs", a, roster, io, "no job was added")) return exit_failed;
  store::Job job;
  job.plan_name = plan;
  job.plan_text = a.text;
  job.plan_digest = plan_digest(a.text);
  std::vector<store::RosterRow> rows;
  rows.reserve(roster.rows.size());
  for (const RosterRow& row : roster.rows)
    rows.push_back({0, roster_file, row.serial, row.values, row.row, {}});
  auto made = records.add_jobs(job, rows, fleet);
  if (!made) return failed(io, made.error() + "; no job was added");
  for (std::size_t i = 0; i < made->size(); ++i)
    io.out << "job " << (*made)[i] << ": radio " << platform::escape_controls(roster.rows[i].serial)
           << ", roster row " << roster.rows[i].row << "\n";
  return exit_ok;
}

// The latest job of the radio, to cancel (waiting; finished at `now`, the records' time) or to
// retry (running or failed).
int change(store::Store& records, const std::string& what, const std::string& serial,
           const std::string& now, Io& io) {
  auto latest = records.latest_job(serial);
  if (!latest) return failed(io, latest.error());
  if (!*latest) return failed(io, "no job of the radio with serial number " + serial);
  const int64_t id = (*latest)->id;
  const store::Status s = what == "cancel" ? records.cancel_job(id, now) : records.retry_job(id);
  if (!s) return failed(io, s.error);
  io.out << "job " << id << ": radio " << platform::escape_controls(serial) << ": "
         << (what == "cancel" ? "cancelled" : "waiting") << "\n";
  return exit_ok;
}

}  // namespace

int run_jobs(App& app, const Words& args, Io& io) {
  const bool as_json = args.has("--json");
  const std::string roster = args.value("--roster");
  if (args.has("--roster") && roster.empty())
    return usage_error(io, "jobs: --roster needs a file name");
  const std::vector<std::string>& words = args.operands;
  std::optional<std::string> fleet;
  if (std::string why; !fleet_name(args, fleet, why)) return usage_error(io, "jobs: " + why);
  store::Store* records = app.recorder.store();
  if (!records) return failed(io, "the jobs are in the shop's records, and none are kept");
  const std::string what = words.empty() ? "" : words[0];
  if (what.empty()) {
    if (!roster.empty()) return usage_error(io, "jobs: --roster is for jobs add");
    if (fleet) return usage_error(io, "jobs: --fleet is for jobs add");
    if (args.has("--gone")) return usage_error(io, "jobs: --gone is for jobs retry");
    return list(*records, records_now(app.recorder), as_json, io);
  }
  if (what != "add" && what != "cancel" && what != "retry")
    return usage_error(io, "jobs: unknown word '" + what + "' (add, cancel or retry)");
  if (as_json) return usage_error(io, "jobs: --json is for the list of jobs");
  if (args.has("--gone")) {
    if (what != "retry") return usage_error(io, "jobs: --gone is for jobs retry");
    if (words.size() != 1) return usage_error(io, "jobs retry: --gone or a SERIAL, not both");
    if (!roster.empty() || fleet)
      return usage_error(io, "jobs retry: --roster and --fleet are for jobs add");
    return retry_gone(*records, records_now(app.recorder), io);
  }
  if (words.size() != 2)
    return usage_error(
        io, "jobs " + what + ": " +
                (words.size() < 2 ? std::string(what == "add" ? "PLAN" : "SERIAL") + " is needed"
                                  : std::string("too many arguments")));
  if (what == "add") {
    if (roster.empty()) return usage_error(io, "jobs add: --roster FILE is needed");
    if (words[1] == "-" || roster == "-")
      return usage_error(io, "jobs add: the plan and the roster are files, not '-'");
    return add(*records, words[1], roster, fleet.value_or(""), io);
  }
  if (!roster.empty() || fleet)
    return usage_error(io, "jobs " + what + ": --roster and --fleet are for jobs add");
  return change(*records, what, words[1], what == "cancel" ? record_time(app.recorder) : "", io);
}

int run_bench(App& app, const Words& args, Io& io) {
  const bool yes = args.has("--yes");
  if (args.has("--name")) {
    const std::string name(platform::trim(args.value("--name")));
    if (name.empty()) return usage_error(io, "bench: --name needs a name");
    app.recorder.bench = name;
  }
  std::vector<BenchPortPlan> ports;
  if (std::string why; !bench_port_plan(args, io.port2_named, app.settings.rib_port, ports, why))
    return usage_error(io, why);
  return bench(app, yes, ports, io);
}

}  // namespace cli::text

namespace cli::text {

namespace {

// The benches in the records, each with its state at `now`.
int benches(store::Store& records, std::chrono::sys_seconds now, bool as_json, Io& io) {
  auto all = records.benches();
  if (!all) {
    io.err << "kvr350 benches: " << platform::escape_controls(all.error()) << "\n";
    return exit_failed;
  }
  if (as_json) {
    json list = json::array();
    for (const store::Bench& b : *all) {
      json ports = json::array();
      for (const store::BenchPort& p : b.ports)
        ports.push_back({{"port", p.port},
                         {"device", p.device},
                         {"serial", p.serial.empty() ? json(nullptr) : json(p.serial)},
                         {"job", p.job ? json(*p.job) : json(nullptr)}});
      list.push_back({{"name", b.name},
                      {"state", bench_state(b, now)},
                      {"host", b.host},
                      {"version", b.program_version},
                      {"started", b.started},
                      {"last_seen", b.last_seen},
                      {"ports", ports}});
    }
    io.out << list.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    return exit_ok;
  }
  io.out << column("BENCH", 13) << column("STATE", 12) << column("HOST", 13) << column("VERSION", 9)
         << column("STARTED", 21) << column("LAST SEEN", 21) << "PORTS\n";
  for (const store::Bench& b : *all) {
    std::string ports;
    for (const store::BenchPort& p : b.ports) {
      if (!ports.empty()) ports += "; ";
      ports += std::to_string(p.port) + " " + (p.device.empty() ? "-" : p.device);
      if (!p.serial.empty()) ports += " " + p.serial;
      if (p.job) ports += " job " + std::to_string(*p.job);
    }
    io.out << column(b.name, 13) << column(bench_state(b, now), 12) << column(b.host, 13)
           << column(b.program_version, 9) << column(b.started, 21) << column(b.last_seen, 21)
           << platform::escape_controls(ports.empty() ? "-" : ports) << "\n";
  }
  return exit_ok;
}

}  // namespace

int run_benches(App& app, const Words& args, Io& io) {
  store::Store* records = app.recorder.store();
  if (!records) {
    io.err << "kvr350 benches: the benches are in the shop's records, and none are kept\n";
    return exit_failed;
  }
  return benches(*records, records_now(app.recorder), args.has("--json"), io);
}

}  // namespace cli::text
