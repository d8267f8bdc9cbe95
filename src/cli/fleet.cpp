// apply: one trunking plan into radio after radio.  Each radio is read,
// the text is imported onto its own codeplug (its identity and softpots
// stay its own), the checks before programming run, and it is programmed
// with the usual backup and read-back; FLEET.LOG on the data drive gets a
// line per radio.  With a roster each radio then gets its row's values, and
// a radio the roster does not name is left alone.  One radio's run is in
// fleet_radio, a bench's in bench.
#include "cli/fleet.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>

#include "cli/codeplug_text.hpp"
#include "cli/records.hpp"
#include "cli/roster.hpp"
#include "cli/session.hpp"
#include "cli/text.hpp"
#include "platform/disk.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"
#include "transfer/programming.hpp"
#include "ui/warnings.hpp"

namespace cli::text {

namespace {

namespace io_code = platform::io;

// A line added at the end of the log in one write under a lock, so the
// runs of several benches logging at once lose none and mix none.
bool append_line(platform::Disk& disk, const std::string& name, const std::string& line,
                 std::string& why) {
  const int code = disk.append(name, line.data(), line.size());
  if (code == io_code::ok) return true;
  std::filesystem::path p;
  why = "cannot add to " + (disk.resolve(name, p) == io_code::ok ? p.string() : name) + ": " +
        ui::io_error_text(code);
  return false;
}

// What can be told of the text without a radio: whether it is a codeplug text at all (YAML,
// one map, its format).  Applied onto a blank codeplug, only the refusals of the whole text
// and of its format stand; its values are checked on each radio's own codeplug.
std::vector<Refusal> form_refusals(const std::string& text) {
  codeplug::State blank;
  ImportRules rules;
  rules.keep_radio_own = true;
  std::vector<Refusal> found = apply_text(text, blank, identity_of(blank), rules);
  std::erase_if(found, [](const Refusal& r) { return !r.path.empty() && r.path != "format"; });
  return found;
}

}  // namespace

bool log_line(platform::Machine& m, const std::string& name, const ApplyArgs& a, const Outcome& o,
              std::string& why) {
  const auto field = [](const std::string& f) { return "\t" + platform::escape_controls(f); };
  return append_line(m.disk, name,
                     platform::date_time_text(m.clock.wall()) + field(o.serial) + field(o.model) +
                         field(a.text_file) + field(o.text) + "\r\n",
                     why);
}

bool refused_without_terminal(const std::string& command, bool yes, Io& io) {
  if (yes || io.in_terminal) return false;
  io.err << "kvr350: " << command << ": not on a terminal; give --yes to program without asking\n"
         << try_help << "\n";
  return true;
}

std::string fleet_log_place(App& app, const std::string& command, Io& io) {
  const std::string log = transfer::data_drive_dir(app.settings, "FLEET.LOG");
  app.settings.data_drive.clear();
  std::string place = backup_place_problem(app);
  if (place.empty()) {
    const int code = app.m.disk.can_create(log);
    if (code != io_code::ok) {
      std::string why = ui::io_error_text(code);  // the screens' sentence, in a line of its own
      if (why.ends_with('.')) why.pop_back();
      place = "cannot add to " + log + ": " + why;
      // A drive is a folder of the home: say which, so a home that was never prepared is seen.
      if (code == io_code::offline && log.size() > 2 && log[1] == ':')
        place += " (drive " + log.substr(0, 2) + " is the folder " +
                 app.m.disk.drive_dir(log[0]).string() + ", which is not there)";
    }
  }
  if (place.empty()) return log;
  io.err << "kvr350 " << command << ": " << platform::escape_controls(place)
         << "; no radio was read\n";
  return {};
}

std::string record_time(const Recorder& recorder) {
  return recorder.now ? recorder.now() : store::utc_text(std::chrono::system_clock::now());
}

bool plan_and_roster_pass(const std::string& command, const ApplyArgs& a, Roster& roster, Io& io,
                          const std::string& nothing_done) {
  // A text that is no codeplug text costs no radio read and no line in FLEET.LOG.
  if (const auto refusals = form_refusals(a.text); !refusals.empty()) {
    tell(io, a.text_file, refusals, command);
    io.err << "kvr350 " << command << ": " << platform::escape_controls(a.text_file)
           << " is not a codeplug text; " << nothing_done << "\n";
    return false;
  }
  // The roster whole, before the first radio: each row its own radio, its values passing.
  roster.file = a.roster_file;
  if (a.roster_file.empty()) return true;
  std::vector<RosterRefusal> refusals = read_roster(a.roster, roster);
  if (refusals.empty()) refusals = check_roster(roster, a.text);
  if (refusals.empty()) return true;
  tell(io, a.roster_file, refusals, command);
  io.err << "kvr350 " << command << ": " << platform::escape_controls(a.roster_file)
         << " is refused; " << nothing_done << "\n";
  return false;
}

int apply(App& app, const ApplyArgs& a, Io& io) {
  if (refused_without_terminal("apply", a.yes, io)) return exit_usage;
  Roster roster;
  if (!plan_and_roster_pass("apply", a, roster, io)) return exit_failed;
  const std::string log = fleet_log_place(app, "apply", io);
  if (log.empty()) return exit_failed;
  bool all_ok = true;
  std::string last;
  for (int radios = 0;; ++radios) {
    if (radios > 0 || a.next) (void)wait_for_next(app, io, "apply", last);
    app.recorder.write_kind = store::EventKind::apply;
    app.recorder.write_plan_name = a.text_file;
    app.recorder.write_plan_digest = plan_digest(a.text);
    const Outcome o = one_radio(app, a, a.roster_file.empty() ? nullptr : &roster, io);
    record_apply(
        app, o.serial, o.text, o.pass, a.text_file, a.text, store::EventKind::apply,
        o.roster_row ? roster_record(app.recorder, a.roster_file, *o.roster_row) : std::nullopt);
    // The radio is the fleet's once it is read as one of its radios (a roster's, when one is
    // given), whatever became of its programming.
    if (!a.fleet.empty() && !o.serial.empty() && (a.roster_file.empty() || o.roster_row))
      give_fleet(app.recorder, o.serial, a.fleet);
    std::string why;
    const bool logged = log_line(app.m, log, a, o, why);
    (o.ok ? io.out : io.err) << (o.ok ? "" : "kvr350 apply: ")
                             << platform::escape_controls(o.model + " serial " + o.serial + ": " +
                                                          (o.said.empty() ? o.text : o.said) +
                                                          (o.advice.empty() ? "" : "." + o.advice))
                             << "\n"
                             << std::flush;
    if (!logged) io.err << "kvr350 apply: " << platform::escape_controls(why) << "\n";
    all_ok = all_ok && o.ok && logged;
    // A request held by the write pass ends the run here.
    platform::check_termination();
    if (!a.next) break;
    // A radio that could not be read is tried again as the next one.
    last = o.ok || !o.serial.empty() ? o.serial : std::string();
  }
  return all_ok ? exit_ok : exit_failed;
}

}  // namespace cli::text
