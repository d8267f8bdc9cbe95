// apply: one trunking plan into radio after radio.  Each radio is read,
// the text is imported onto its own codeplug (its identity and softpots
// stay its own), the checks before programming run, and it is programmed
// with the usual backup and read-back; FLEET.LOG on the data drive gets a
// line per radio.  With a roster each radio then gets its row's values, and
// a radio the roster does not name is left alone.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>

#include "cli/bench_ports.hpp"
#include "cli/codeplug_text.hpp"
#include "cli/log_lines.hpp"
#include "cli/records.hpp"
#include "cli/roster.hpp"
#include "cli/session.hpp"
#include "cli/text.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/workimg.hpp"
#include "platform/disk.hpp"
#include "platform/posix/child.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/serial.hpp"
#include "platform/text.hpp"
#include "radio/radio_commands.hpp"
#include "radio/write_pass.hpp"
#include "state/radio_model.hpp"
#include "transfer/block_read.hpp"
#include "transfer/passes.hpp"
#include "transfer/programming.hpp"
#include "ui/warnings.hpp"

namespace cli::text {

namespace {

namespace io_code = platform::io;

// How often the port is asked for the next radio.
constexpr int64_t next_radio_poll_us = 2'000'000;

constexpr const char* already_held_text = "already holds the plan; nothing written";

// One radio's run: who it was and how it ended.
struct Outcome {
  std::string said;  // the message, when it is not the text: the backup as its real path
  std::string serial, model;
  bool ok = false;
  std::string text;    // for FLEET.LOG and the message
  std::string advice;  // after a radio failure, what to do: the message's end, not the log's
  const RosterRow* roster_row = nullptr;         // its values, when a roster gave the radio its own
  std::optional<transfer::ProgramOutcome> pass;  // the programming, for the shop's records
};

// Each refusal of a file (the plan or the roster) on a line of its own.
template <class Refusals>
void tell(Io& io, const std::string& file, const Refusals& refusals,
          const std::string& command = "apply") {
  for (const auto& r : refusals)
    io.err << "kvr350 " << command << ": " << platform::escape_controls(file + ": " + r.text())
           << "\n";
}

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

// One line added to FLEET.LOG: date and time, serial, model, text file,
// outcome, separated by tabs.  Each field escaped: a tab or a line end of a
// name or the radio's never makes a column or a line of its own.
bool log_line(App& app, const std::string& name, const ApplyArgs& a, const Outcome& o,
              std::string& why) {
  const auto field = [](const std::string& f) { return "\t" + platform::escape_controls(f); };
  return append_line(app.m.disk, name,
                     platform::date_time_text(app.m.clock.wall()) + field(o.serial) +
                         field(o.model) + field(a.text_file) + field(o.text) + "\r\n",
                     why);
}

// The radio's codeplug before its last event, when that event is a write whose run was stopped.
std::optional<codeplug::Image> interrupted_before(App& app, const std::string& serial) {
  store::Store* records = app.recorder.store();
  if (!records) return std::nullopt;
  auto last = records->last_event(serial);
  if (!last || !*last || !(*last)->interrupted()) return std::nullopt;
  return (*last)->before;
}

// The radio's identity into app's state; false with the reason.  With a roster, a radio it does
// not name is left after its serial number.
bool read_identity(App& app, const Roster* roster, Outcome& o) {
  codeplug::State& cp = app.cp;
  const radio::Radio r{app.link, app.m};
  auto failed = [&](const std::string& what, int code) {
    o.text = "not read: " + what + ": " + radio_reason(app, code);
    o.advice = radio_advice(app, code);
    return false;
  };
  cp = codeplug::State{};
  // The retries of the last radio, or of a probe of the empty port, are not this one's.
  radio::begin_radio(app.link);
  const std::string serial = radio::read_serial(r);
  if (app.link.radio_result != 0) return failed("the serial number", app.link.radio_result);
  o.serial = platform::trim(serial);
  cp.serial_text = serial;  // the radio as far as it is known, for its event
  const std::string model = radio::read_model(r);
  if (app.link.radio_result != 0) return failed("the model", app.link.radio_result);
  o.model = platform::trim(model);
  cp.model_text = model;
  if (roster && !(o.roster_row = roster->find(o.serial))) {
    o.text = "not in the roster; left untouched";
    return false;
  }
  if (!codeplug::find_model(model)) {
    o.text = "not programmed: the radio's model is not one the program knows";
    return false;
  }
  const std::string version = radio::read_radio_sw_version(r);
  if (app.link.radio_result != 0) return failed("the software version", app.link.radio_result);
  cp.radio_sw_version = version;
  return true;
}

// The radio's codeplug, as the programming pass read it for the backup, into app's state as the
// screens' read leaves it; false with the reason.  A read whose block checksums fail is read
// once more in the same pass, every block confirmed; one that fails again is a radio
// half-written by an interrupted write when the records say so, and the plan goes onto what it
// held before that write (the blocks that differ from what it holds now are written).
bool take_radio_codeplug(App& app, Io& io, const std::string& command, codeplug::Image& radios,
                         Outcome& o) {
  codeplug::State& cp = app.cp;
  codeplug::Image base = radios;
  for (const bool again : {false, true}) {
    if (again) {
      radios.fill(0xFF);
      if (const int code =
              transfer::read_image_blocks({app.link, app.m}, radios, codeplug::image_size, 64,
                                          transfer::Stage::backing_up, {}, true);
          code != 0) {
        o.text = "not read: the second read: " + radio_reason(app, code) + "; nothing written";
        o.advice = radio_advice(app, code);
        return false;
      }
    }
    // Unpacked from a copy: radios keeps the radio's bytes as they came.
    base = radios;
    codeplug::Image unpacked = base;
    codeplug::unpack(cp, unpacked);
    if (codeplug::read_damage(cp, unpacked) == 0) break;
    if (!again) continue;
    const std::optional<codeplug::Image> before = interrupted_before(app, o.serial);
    if (before) {
      base = transfer::with_programmed_part(radios, *before);
      unpacked = base;
      codeplug::unpack(cp, unpacked);
    }
    if (!before || codeplug::read_damage(cp, unpacked) != 0) {
      o.text = "not read: a block checksum fails in two reads";
      return false;
    }
    io.err << "kvr350 " << command << ": serial " << platform::escape_controls(o.serial)
           << ": its codeplug is half-written by an interrupted write; the plan goes onto what "
              "it held before that write\n";
  }
  cp.codeplug_obtained = true;
  cp.from_disk = false;
  cp.codeplug_image = base;
  cp.radio_copy = codeplug::State::RadioCopy{radios, cp.serial_text, app.link.memory_writes};
  codeplug::verify_blocks(cp);
  return true;
}

// The plan (and the radio's roster row) onto the radio's own codeplug in app's state, packed
// for programming; false with the reason.
bool plan_onto_radio(App& app, const ApplyArgs& a, const Roster* roster, Io& io, Outcome& o) {
  ImportRules rules;
  rules.keep_radio_own = true;
  const auto refusals = apply_text(a.text, app.cp, identity_of(app.cp), rules);
  if (!refusals.empty()) {
    tell(io, a.text_file, refusals, a.command);
    o.text = "refused: " + refusals.front().text() + "; nothing written";
    return false;
  }
  // Then the radio's own values, onto the plan.
  if (o.roster_row) {
    const auto own = apply_roster_row(*roster, *o.roster_row, app.cp, identity_of(app.cp), rules);
    tell(io, a.roster_file, own, a.command);
    if (!own.empty()) {
      o.text = "refused: roster " + own.front().text() + "; nothing written";
      return false;
    }
  }
  if (!pack_for_programming(app)) {
    o.text = "no memory for the codeplug; nothing written";
    return false;
  }
  return true;
}

// Identity, then one programming pass: the radio's codeplug read (the backup), the plan put
// onto it, the checks, and the blocks that differ written and read back.
Outcome one_radio(App& app, const ApplyArgs& a, const Roster* roster, Io& io) {
  Outcome o;
  RadioSession session(app);
  if (!read_identity(app, roster, o)) return o;
  const std::string serial = app.cp.serial_text;
  const std::string own_values =
      o.roster_row ? " and its roster row " + std::to_string(o.roster_row->row) : "";
  const auto compose = [&](codeplug::Image& radios) {
    if (!take_radio_codeplug(app, io, a.command, radios, o) ||
        !plan_onto_radio(app, a, roster, io, o))
      return false;
    // A radio that holds the plan already is left alone without a question.
    if (transfer::differing_blocks(radios, app.cp.codeplug_image) == 0) return true;
    if (!a.yes && !ask(io, "Program the radio " + o.model + " serial " + o.serial + " with " +
                               a.text_file + own_values + "?")) {
      o.text = "not confirmed; nothing written";
      return false;
    }
    return true;
  };
  transfer::ProgramOutcome out;
  if (const int code = program_radio(app, io, a.command, serial, out, transfer::Blocks::differing,
                                     false, compose);
      code != 0) {
    o.text = "not programmed: preparing the radio: " + radio_reason(app, code);
    o.advice = radio_advice(app, code);
    return o;
  }
  if (out.stopped) return o;
  if (out.unchanged) {  // recorded as before: a radio left alone
    o.ok = true;
    o.text = already_held_text;
    return o;
  }
  o.pass = out;
  if (out.complete()) {
    o.ok = true;
    o.text = "programmed and verified" + (o.roster_row && a.names_row
                                              ? "; roster row " + std::to_string(o.roster_row->row)
                                              : std::string());
  } else {
    o.text = out.line1 + (out.line2.empty() ? "" : ": " + out.line2);
    if (out.radio_code != 0) o.text += " (" + radio_reason(app, out.radio_code) + ")";
    o.advice = radio_advice(app, out.radio_code);
  }
  if (!out.backup_file.empty()) {
    std::filesystem::path p;
    o.said = o.text + "; backup " +
             (app.m.disk.resolve(out.backup_file, p) == io_code::ok ? p.string() : out.backup_file);
    o.text += "; backup " + out.backup_file;
  }
  if (out.complete()) {
    if (!o.said.empty()) o.said += "; " + written_text(out.written);
    o.text += "; " + written_text(out.written);
  }
  return o;
}

// Until a radio with another serial number than last answers on the port; its serial number.
// Without a last one (the first radio, or one that could not be read), any radio.  Nothing
// when go_on, asked between the tries, says to stop.
std::optional<std::string> wait_for_next(App& app, Io& io, const std::string& command,
                                         const std::string& last,
                                         const std::function<bool()>& go_on = {}) {
  io.err << "kvr350 " << command << ": waiting for " << (last.empty() ? "a" : "the next")
         << " radio (Ctrl-C ends)\n"
         << std::flush;
  for (;;) {
    {
      RadioSession session(app);
      const std::string serial = platform::trim(radio::read_serial(session.radio()));
      if (app.link.radio_result == 0 && serial != last) return serial;
    }
    if (go_on && !go_on()) return std::nullopt;
    app.m.clock.sleep_us(next_radio_poll_us);
  }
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

// Decided before anything else, so that a script without --yes leaves the radio alone.
bool refused_without_terminal(const std::string& command, bool yes, Io& io) {
  if (yes || io.in_terminal) return false;
  io.err << "kvr350: " << command << ": not on a terminal; give --yes to program without asking\n"
         << try_help << "\n";
  return true;
}

// FLEET.LOG is the shop's, on the data drive; the backups go where the command line keeps
// them, BACKUP of the home, as for program.  Both places are checked before the first radio is
// read: the log's name, or empty, told, when one cannot be used.
std::string fleet_log_place(App& app, const std::string& command, Io& io) {
  const std::string log = transfer::data_drive_dir(app.settings, "FLEET.LOG");
  app.settings.data_drive.clear();
  std::string place = backup_place_problem(app);
  if (place.empty()) {
    const int code = app.m.disk.can_create(log);
    if (code != io_code::ok) place = "cannot add to " + log + ": " + ui::io_error_text(code);
  }
  if (place.empty()) return log;
  io.err << "kvr350 " << command << ": " << platform::escape_controls(place)
         << "; no radio was read\n";
  return {};
}

// A job's roster row as apply's roster of one row, numbered as in its file (a row kept before
// the records knew that number goes by its number in the records).
Roster job_roster(const store::RosterRow& stored, const std::string& name) {
  Roster roster;
  roster.file = name;
  RosterRow row{static_cast<int>(stored.file_row > 0 ? stored.file_row : stored.id), stored.serial,
                stored.values};
  for (const auto& kv : stored.values) roster.keys.push_back(kv.first);
  roster.rows.push_back(std::move(row));
  return roster;
}

}  // namespace

std::string record_time(App& app) {
  return app.recorder.now ? app.recorder.now() : store::utc_text(std::chrono::system_clock::now());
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
    record_apply(app, o.serial, o.text, o.pass, a.text_file, a.text, store::EventKind::apply,
                 o.roster_row ? roster_record(app, a.roster_file, *o.roster_row) : std::nullopt);
    // The radio is the fleet's once it is read as one of its radios (a roster's, when one is
    // given), whatever became of its programming.
    if (!a.fleet.empty() && !o.serial.empty() && (a.roster_file.empty() || o.roster_row))
      give_fleet(app, o.serial, a.fleet);
    std::string why;
    const bool logged = log_line(app, log, a, o, why);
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

namespace {

// How long a bench waits for the records between two tries, at most, and how often it says so.
constexpr int64_t store_retry_max_us = 30'000'000;
constexpr int64_t store_waiting_note_us = 60'000'000;

// Until the records answer again (the events kept meanwhile delivered): tried again and again,
// each wait twice the one before up to store_retry_max_us, told when it starts and once a
// minute after.  `why` is the failure that started it.
void wait_for_store(App& app, Io& io, const std::string& who, std::string why) {
  platform::Clock& clock = app.m.clock;
  int64_t pause = 1'000'000;
  std::optional<int64_t> told_at;
  for (;;) {
    // A bench that gave its connection back while it waited for a radio opens it again.
    if (why.empty()) why = app.recorder.open();
    if (why.empty()) {
      if (const store::Status s = app.recorder.store()->ping(); !s) why = s.error;
    }
    if (why.empty()) {
      const std::size_t kept = app.recorder.waiting();
      const std::string delivered = app.recorder.deliver_outbox();
      if (app.recorder.waiting() == 0) {
        if (told_at || kept > 0)
          io.err << "kvr350 " << who << ": the records answer again"
                 << (delivered.empty() ? "" : "; " + platform::escape_controls(delivered)) << "\n"
                 << std::flush;
        return;
      }
      why = delivered;
    }
    const int64_t now = clock.now_us();
    if (!told_at || now - *told_at >= store_waiting_note_us) {
      const std::size_t kept = app.recorder.waiting();
      io.err << "kvr350 " << who << ": " << platform::escape_controls(why) << "; waiting for the"
             << " records before the next job"
             << (kept ? " (" + std::to_string(kept) + (kept == 1 ? " event" : " events") +
                            " kept in " + platform::escape_controls(app.recorder.outbox_dir) + ")"
                      : std::string())
             << "\n"
             << std::flush;
      told_at = now;
    }
    clock.sleep_until_us(now + pause);
    pause = std::min(pause * 2, store_retry_max_us);
    why.clear();
    // Ctrl-C ends the wait: no radio is being written.
    platform::check_termination();
  }
}

// One port of a bench: radio after radio, each running its serial number's waiting job, until
// the records cannot be reached or go_on says to stop.  port ("port 1") names the port in what
// it tells when the bench serves several; status keeps its heartbeat and its line.
int serve_port(App& app, bool yes, const std::string& log, const std::string& port, Io& io,
               PortStatus& status, const std::function<bool()>& go_on) {
  const std::string who = port.empty() ? "bench" : "bench: " + port;
  const auto stops = [&io, &who](const std::string& why) {
    io.err << "kvr350 " << who << ": " << platform::escape_controls(why) << "; the bench stops\n";
    return exit_failed;
  };
  // A process of a port opens its own connection (a connection is never shared by two), and
  // holds it only while a radio is on the bench: a shop's benches waiting for radios keep no
  // connection of the server's.  The first is opened at once, so a store that cannot be
  // reached stops the bench before it waits.
  if (const std::string why = app.recorder.open(); !why.empty()) return stops(why);
  std::string last;
  for (;;) {
    app.recorder.release();
    const std::optional<std::string> serial = wait_for_next(app, io, who, last, [&] {
      status.waiting();
      return !go_on || go_on();
    });
    if (!serial) return exit_failed;
    last = *serial;
    // Records gone away while the bench waited: waited for, and the radio asked for again.
    if (std::string why = app.recorder.open(); !why.empty()) {
      wait_for_store(app, io, who, why);
      last.clear();
      continue;
    }
    store::Store* records = app.recorder.store();
    auto taken = records->take_job(app.recorder.bench, record_time(app), *serial);
    // Records gone away: waited for, and the radio asked for again (it may be another by then).
    if (!taken && records->ping()) return stops(taken.error());
    if (!taken) {
      wait_for_store(app, io, who, taken.error());
      last.clear();
      continue;
    }
    status.taken(*serial, *taken ? std::optional<int64_t>((*taken)->id) : std::nullopt);
    if (!*taken) {
      io.err << "kvr350 " << who << ": serial " << platform::escape_controls(*serial)
             << ": no job waiting; left alone\n";
      continue;
    }
    const store::Job job = **taken;
    // Stopped before its first write (Ctrl-C while the radio is read), the job goes back to
    // waiting; once written, it is finished below, as the write pass runs to its end.
    const int64_t writes_before = app.link.memory_writes;
    const platform::OnShutdown give_back([&app, &io, &who, records, writes_before, id = job.id] {
      if (app.link.memory_writes != writes_before || !records->retry_job(id)) return;
      io.err << "kvr350 " << who << ": job " << id
             << " is waiting again; the radio was not changed\n";
    });
    ApplyArgs a;
    a.text_file = job.plan_name;
    a.text = job.plan_text;
    a.yes = yes;
    a.command = who;
    std::optional<Roster> roster;
    if (job.roster_row) {
      auto row = records->roster_row(*job.roster_row);
      if (!row && records->ping()) return stops(row.error());
      if (!row) {
        // The job is running and untouched: back to waiting once the records answer.
        wait_for_store(app, io, who, row.error());
        (void)records->retry_job(job.id);
        last.clear();
        continue;
      }
      a.roster_file =
          *row && !(*row)->roster.empty() ? (*row)->roster : "job " + std::to_string(job.id);
      if (*row) roster = job_roster(**row, a.roster_file);
    }
    app.recorder.write_kind = store::EventKind::bench;
    app.recorder.write_plan_name = a.text_file;
    app.recorder.write_plan_digest = plan_digest(a.text);
    Outcome o;
    if (job.roster_row && !roster)
      o.text = "refused: roster row " + std::to_string(*job.roster_row) + " is not in the records";
    else
      o = one_radio(app, a, roster ? &*roster : nullptr, io);
    if (o.serial.empty()) o.serial = *serial;
    record_apply(app, o.serial, o.text, o.pass, a.text_file, a.text, store::EventKind::bench,
                 job.roster_row);
    std::string why;
    const bool logged = log_line(app, log, a, o, why);
    (o.ok ? io.out : io.err) << (o.ok ? (port.empty() ? "" : port + ": ") : "kvr350 " + who + ": ")
                             << platform::escape_controls(o.model + " serial " + o.serial +
                                                          ": job " + std::to_string(job.id) + ": " +
                                                          o.text +
                                                          (o.advice.empty() ? "" : "." + o.advice))
                             << "\n"
                             << std::flush;
    if (!logged) io.err << "kvr350 " << who << ": " << platform::escape_controls(why) << "\n";
    // The radio is finished whatever the records do; its job once they answer again.
    store::Status finished = records->finish_job(job.id, o.ok, o.text, record_time(app));
    if (!finished && !records->ping()) {
      wait_for_store(app, io, who, finished.error);
      finished = records->finish_job(job.id, o.ok, o.text, record_time(app));
    }
    if (!finished) return stops(finished.error);
    // An event kept in the outbox: no new job until it is recorded.
    if (app.recorder.waiting() > 0) wait_for_store(app, io, who, "");
    status.finished("job " + std::to_string(job.id) + ": " + o.text);
    // A request held by the write pass ends the run here.
    platform::check_termination();
  }
}

}  // namespace

int bench(App& app, bool yes, const std::vector<BenchPortPlan>& ports, Io& io) {
  if (refused_without_terminal("bench", yes, io)) return exit_usage;
  // Unattended (a service's journal, a file), each line tells when and on which port: each
  // process of a port sets the number it serves.
  int port_number = ports.front().number;
  std::optional<LogLines> log_lines;
  if (!io.err_terminal)
    log_lines.emplace(io.err, [&app, &port_number] {
      return platform::date_time_text(app.m.clock.wall()) + " port " + std::to_string(port_number) +
             ": ";
    });
  // Two radios are never asked about on one terminal at once.
  if (ports.size() > 1 && !yes) {
    io.err << "kvr350: bench: several ports at once take --yes (no question is asked for any)\n"
           << try_help << "\n";
    return exit_usage;
  }
  if (!app.recorder.store()) {
    io.err << "kvr350 bench: the jobs are in the shop's records, and none are kept (see --db)\n";
    return exit_failed;
  }
  // A device named for a port is opened only when its process takes it.
  std::vector<std::unique_ptr<platform::SerialPort>> devices(ports.size());
  for (std::size_t i = 0; i < ports.size(); ++i) {
    if (ports[i].device.empty()) continue;
    if (!io.open_port) {
      io.err << "kvr350 bench: no device can be named for a port here\n";
      return exit_failed;
    }
    devices[i] = io.open_port(ports[i].device);
  }
  const std::string log = fleet_log_place(app, "bench", io);
  if (log.empty()) return exit_failed;

  // The bench's row in the records, each port's device and nothing on it yet.
  std::vector<store::BenchPort> rows;
  for (std::size_t i = 0; i < ports.size(); ++i) {
    const platform::SerialPort* on =
        devices[i] ? devices[i].get()
                   : app.m.serial[static_cast<std::size_t>(ports[i].number == 2 ? 1 : 0)];
    rows.push_back({ports[i].number, on ? on->device() : std::string(), {}, {}});
  }
  if (const store::Status s = Heartbeat::started(app, rows); !s) {
    io.err << "kvr350 bench: " << platform::escape_controls(s.error) << "; the bench stops\n";
    return exit_failed;
  }

  // The process of port i serves it as its RIB port: a named device as port 1's line.
  const auto take_port = [&](std::size_t i) {
    port_number = ports[i].number;
    if (devices[i]) {
      app.m.serial[0] = devices[i].get();
      app.settings.rib_port = 1;
    } else {
      app.settings.rib_port = ports[i].number;
    }
  };
  // The setup's port 1 and RIB port are its own again when the bench returns.
  struct SetupBack {
    App& app;
    platform::SerialPort* port1;
    int rib;
    ~SetupBack() {
      app.m.serial[0] = port1;
      app.settings.rib_port = rib;
    }
  } const setup_back{app, app.m.serial[0], app.settings.rib_port};
  PortLines lines(io, static_cast<int>(ports.size()), io.err_rows);
  // The port's process: its status, its line, its progress on that line.
  const auto serve = [&](std::size_t i, const std::function<bool()>& go_on) {
    take_port(i);
    PortStatus status(app, io, ports[i].number, rows[i].device, &lines, static_cast<int>(i));
    const auto before = io.progress;
    if (lines.drawn())
      io.progress = [&status](const char* label, int done, int total) {
        status.progress(label, done, total);
      };
    const std::string label =
        ports.size() == 1 ? std::string() : "port " + std::to_string(ports[i].number);
    const int ended = serve_port(app, yes, log, label, io, status, go_on);
    io.progress = before;
    return ended;
  };
  if (ports.size() == 1) return serve(0, {});

  // Every port but the first in a process of its own, with its own connection to the records;
  // this one serves the first.  The program is one thread: each process keeps its radio, its
  // link and its pass.
  app.recorder.use(nullptr);
  if (app.link.trace) app.link.trace->flush();
  std::vector<platform::Child> others;
  const auto stop_others = [&others](int sig) {
    for (platform::Child& c : others) c.stop(sig);
  };
  for (std::size_t i = 1; i < ports.size(); ++i) {
    std::string why;
    std::optional<platform::Child> child =
        platform::Child::start([&serve, i] { return serve(i, {}); }, why);
    if (!child) {
      io.err << "kvr350 bench: " << platform::escape_controls(why) << "; the bench stops\n";
      stop_others(SIGTERM);
      return exit_failed;
    }
    others.push_back(*child);
  }
  int status = exit_failed;
  {
    // Ctrl-C (or any end) lets every other port finish its radio too, and waits for them.
    const platform::OnShutdown waits([&stop_others] {
      const int sig = platform::pending_signal_number();
      stop_others(sig != 0 ? sig : SIGTERM);
    });
    status = serve(0, [&] {
      for (std::size_t k = 0; k < others.size(); ++k)
        if (const std::optional<int> ended = others[k].ended()) {
          io.err << "kvr350 bench: port " << ports[k + 1].number << " stopped (status " << *ended
                 << "); the bench stops\n";
          return false;
        }
      return true;
    });
  }
  // A port's bench ends only when it stops: the others stop with it.
  stop_others(SIGTERM);
  return status;
}

}  // namespace cli::text
