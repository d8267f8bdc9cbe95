// jobs and bench: the shop's work in its records.  jobs add puts one job per roster row (the
// plan's text and the row) into the store, checked whole as apply checks a roster; any bench
// then runs the job of the radio put on its port.
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>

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

int list(store::Store& records, bool as_json, Io& io) {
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
  if (as_json) {
    json doc = json::array();
    for (const store::Job& j : *all)
      doc.push_back({{"job", j.id},
                     {"serial", j.serial},
                     {"state", store::state_name(j.state)},
                     {"bench", j.bench},
                     {"started", j.started},
                     {"finished", j.finished},
                     {"outcome", stopped(j) ? outcome_text(*stopped(j)) : j.outcome},
                     {"interrupted", stopped(j) != nullptr},
                     {"plan", j.plan_name},
                     {"roster_row", j.roster_row ? json(*j.roster_row) : json(nullptr)}});
    io.out << doc.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    return exit_ok;
  }
  io.out << column("JOB", 6) << column("SERIAL", 15) << column("STATE", 8) << column("BENCH", 13)
         << column("STARTED", 21) << "OUTCOME\n";
  for (const store::Job& j : *all)
    io.out << column(std::to_string(j.id), 6) << column(j.serial, 15)
           << column(std::string(store::state_name(j.state)), 8) << column(j.bench, 13)
           << column(j.started.empty() ? "-" : j.started, 21)
           << (stopped(j)          ? platform::escape_controls(outcome_text(*stopped(j)))
               : j.outcome.empty() ? "-"
                                   : platform::escape_controls(j.outcome))
           << "\n";
  return exit_ok;
}

// One job per roster row, after the plan and the whole roster pass; none while a radio of the
// roster has a job waiting or running, so no radio is given two.
int add(store::Store& records, const std::string& plan, const std::string& roster_file, Io& io) {
  ApplyArgs a;
  a.text_file = plan;
  a.roster_file = roster_file;
  std::string why;
  if (!read_input(io, plan, a.text, why) || !read_input(io, roster_file, a.roster, why))
    return failed(io, why);
  Roster roster;
  if (!plan_and_roster_pass("jobs", a, roster, io, "no job was added")) return exit_failed;
  auto all = records.jobs();
  if (!all) return failed(io, all.error());
  for (const RosterRow& row : roster.rows)
    for (const store::Job& j : *all)
      if (j.serial == row.serial &&
          (j.state == store::JobState::waiting || j.state == store::JobState::running))
        return failed(io, roster_file + ": row " + std::to_string(row.row) + ": radio " +
                              row.serial + " has job " + std::to_string(j.id) + " " +
                              std::string(store::state_name(j.state)) +
                              " already; no job was added");
  int added = 0;
  for (const RosterRow& row : roster.rows) {
    store::RosterRow stored{0, roster_file, row.serial, row.values, {}};
    auto id = records.add_roster_row(stored);
    store::Job job;
    job.serial = row.serial;
    job.plan_name = plan;
    job.plan_text = a.text;
    if (id) job.roster_row = *id;
    auto made = id ? records.add_job(job) : store::Result<int64_t>::failure(id.error());
    if (!made)
      return failed(io, made.error() + "; " + std::to_string(added) + " of " +
                            std::to_string(roster.rows.size()) + " jobs added");
    ++added;
    io.out << "job " << *made << ": radio " << platform::escape_controls(row.serial)
           << ", roster row " << row.row << "\n";
  }
  return exit_ok;
}

// The latest job of the radio, to cancel (waiting) or to retry (running or failed).
int change(App& app, store::Store& records, const std::string& what, const std::string& serial,
           Io& io) {
  auto all = records.jobs();
  if (!all) return failed(io, all.error());
  const store::Job* latest = nullptr;
  for (const store::Job& j : *all)
    if (j.serial == serial) latest = &j;
  if (!latest) return failed(io, "no job of the radio with serial number " + serial);
  const store::Status s = what == "cancel" ? records.cancel_job(latest->id, record_time(app))
                                           : records.retry_job(latest->id);
  if (!s) return failed(io, s.error);
  io.out << "job " << latest->id << ": radio " << platform::escape_controls(serial) << ": "
         << (what == "cancel" ? "cancelled" : "waiting") << "\n";
  return exit_ok;
}

}  // namespace

int run_jobs(App& app, const std::vector<std::string>& args, Io& io) {
  bool as_json = false;
  std::string roster;
  std::vector<std::string> words;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& w = args[i];
    if (w == "--json") {
      as_json = true;
    } else if (w == "--roster") {
      if (i + 1 >= args.size() || args[i + 1].empty())
        return usage_error(io, "jobs: --roster needs a file name");
      roster = args[++i];
    } else if (!w.empty() && w[0] == '-') {
      return usage_error(io, "jobs: unknown option '" + w + "'");
    } else {
      words.push_back(w);
    }
  }
  store::Store* records = app.recorder.store();
  if (!records) return failed(io, "the jobs are in the shop's records, and none are kept");
  const std::string what = words.empty() ? "" : words[0];
  if (what.empty()) {
    if (!roster.empty()) return usage_error(io, "jobs: --roster is for jobs add");
    return list(*records, as_json, io);
  }
  if (what != "add" && what != "cancel" && what != "retry")
    return usage_error(io, "jobs: unknown word '" + what + "' (add, cancel or retry)");
  if (as_json) return usage_error(io, "jobs: --json is for the list of jobs");
  if (words.size() != 2)
    return usage_error(
        io, "jobs " + what + ": " +
                (words.size() < 2 ? std::string(what == "add" ? "PLAN" : "SERIAL") + " is needed"
                                  : std::string("too many arguments")));
  if (what == "add") {
    if (roster.empty()) return usage_error(io, "jobs add: --roster FILE is needed");
    if (words[1] == "-" || roster == "-")
      return usage_error(io, "jobs add: the plan and the roster are files, not '-'");
    return add(*records, words[1], roster, io);
  }
  if (!roster.empty()) return usage_error(io, "jobs " + what + ": --roster is for jobs add");
  return change(app, *records, what, words[1], io);
}

int run_bench(App& app, const std::vector<std::string>& args, Io& io) {
  bool yes = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& w = args[i];
    if (w == "--yes") {
      yes = true;
    } else if (w == "--name") {
      if (i + 1 >= args.size() || platform::trim(args[i + 1]).empty())
        return usage_error(io, "bench: --name needs a name");
      app.recorder.bench = platform::trim(args[++i]);
    } else {
      return usage_error(io, "bench: unknown argument '" + w + "'");
    }
  }
  return bench(app, yes, io.port2_named, io);
}

}  // namespace cli::text
