// The subcommands.  Each one is the screens' own path without the screens:
// the same radio commands and passes, the same checks before programming,
// the same archive file writing, the same decoding.
#include "cli/cli.hpp"

#include <algorithm>
#include <filesystem>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "alignment/keyed_marker.hpp"
#include "alignment/softpots_packing.hpp"
#include "cli/config.hpp"
#include "cli/decoded.hpp"
#include "cli/drift.hpp"
#include "cli/files.hpp"
#include "cli/html_report.hpp"
#include "cli/messages.hpp"
#include "cli/records.hpp"
#include "cli/report.hpp"
#include "cli/session.hpp"
#include "cli/text.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/rules.hpp"
#include "codeplug/workimg.hpp"
#include "platform/disk.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/serial.hpp"
#include "platform/text.hpp"
#include "radio/bus_driver.hpp"
#include "radio/port_setup.hpp"
#include "radio/radio_commands.hpp"
#include "radio/write_pass.hpp"
#include "shell/installation_file.hpp"
#include "state/app.hpp"
#include "state/radio_model.hpp"
#include "transfer/passes.hpp"
#include "transfer/programming.hpp"
#include "transfer/safe_write.hpp"
#include "ui/warnings.hpp"

namespace cli {

void NoKeyboard::wait_input(std::optional<int64_t>) {
  throw std::logic_error("a key was awaited without a screen");
}

namespace {

namespace fs = std::filesystem;
namespace io = platform::io;
using json_doc = nlohmann::ordered_json;

int failed(Io& io, const Words& a, const std::string& why) {
  return cli::failed(io, a.command, why);
}

// A value of the radio or of an archive, as a message shows it.
std::string trimmed(std::string_view s) { return platform::escape_controls(platform::trim(s)); }
std::string shown(std::string_view s) { return platform::escape_controls(s); }

// ---- read ------------------------------------------------------------------

// The part of the codeplug whose checksum read_damage found failing.
std::string damaged_part(int damage) {
  switch (damage) {
    case 2:
      return "the radio configuration block";
    case 4:
      return "the model option block";
    case 5:
      return "the KORB mode table";
    default:
      return "system " + std::to_string(damage - 100);
  }
}

int cmd_read(App& app, const Words& a, Io& io) {
  const std::string& file = a.operands[0];
  // As an archiver does: 512 binary bytes would garble the terminal.
  if (is_standard(file) && io.out_terminal)
    return usage_error(io, std::string("read: ") + binary_to_terminal);
  if (!is_standard(file))
    if (const std::string why = unusable_output(file); !why.empty())
      return failed(io, a, "cannot write " + file + ": " + why + "; the radio was not read");
  RadioSession session(app);
  const radio::Radio r = session.radio();

  const std::string serial = radio::read_serial(r);
  if (app.link.radio_result != 0)
    return failed(io, a,
                  "reading the serial number: " + radio_reason(app, app.link.radio_result) +
                      radio_advice(app, app.link.radio_result));
  const std::string model = radio::read_model(r);
  if (app.link.radio_result != 0)
    return failed(io, a,
                  "reading the model: " + radio_reason(app, app.link.radio_result) +
                      radio_advice(app, app.link.radio_result));
  if (!codeplug::find_model(model))
    io.err << "kvr350 read: warning: the radio's model is not one the program knows\n";
  const std::string version = radio::read_radio_sw_version(r);
  if (app.link.radio_result != 0)
    return failed(io, a,
                  "reading the software version: " + radio_reason(app, app.link.radio_result) +
                      radio_advice(app, app.link.radio_result));
  if (!codeplug::supported_version(version))
    io.err << "kvr350 read: warning: radio software version '" << shown(version)
           << "' is not supported\n";

  // As the screens read: a read whose block checksums fail is read once
  // more, every block confirmed, and refused when it fails again.
  codeplug::Image work;
  app.cp.model_text = model;
  const CodeplugRead got = read_codeplug(app, io, work);
  // The radio's event, whatever became of the file.
  app.cp.serial_text = serial;
  app.cp.radio_sw_version = version;
  const auto refused = [&](const std::string& why, const std::string& advice = {}) {
    app.recorder.record(radio_event(app, store::EventKind::read, why));
    return failed(io, a, why + advice);
  };
  if (got.code != 0) {
    const std::string where =
        got.block == 0 ? "preparing the radio" : "reading block " + std::to_string(got.block);
    return refused(where + ": " + radio_reason(app, got.code) + "; no file written.",
                   radio_advice(app, got.code));
  }
  const int damage = got.damage;
  if (damage != 0)
    return refused("the checksum of " + damaged_part(damage) +
                   " fails in two reads of the radio; no file written");

  store::Event event = radio_event(app, store::EventKind::read, "read");
  event.after = work;
  if (const std::string why = write_output(io, file, work); !why.empty()) {
    event.outcome = "read; " + why;
    app.recorder.record(std::move(event));
    return failed(io, a, why);
  }
  event.outcome = "read into " + (is_standard(file) ? std::string("standard output") : file);
  app.recorder.record(std::move(event));
  // With the codeplug on standard output, what was read is told on the
  // other stream.
  std::ostream& told = is_standard(file) ? io.err : io.out;
  told << (is_standard(file) ? "standard output" : shown(file)) << ": " << trimmed(model)
       << ", serial " << trimmed(serial) << ", software " << trimmed(version) << "\n";
  return exit_ok;
}

// ---- program ---------------------------------------------------------------

std::string consistency_text(const transfer::ConsistencyProblem& p) {
  const std::string sys = "system " + std::to_string(p.system) + ": ";
  switch (p.fault) {
    case transfer::ConsistencyFault::general:
      return sys + "size code, fleet ID and individual ID are not consistent";
    case transfer::ConsistencyFault::general_size_code:
      return sys + "invalid size code";
    case transfer::ConsistencyFault::emergency:
      return sys + "emergency size code, fleet ID, subfleet and individual ID are not consistent";
    case transfer::ConsistencyFault::emergency_size_code:
      return sys + "invalid emergency size code";
  }
  return sys;
}

std::string mismatch_text(const transfer::RadioMatch& m) {
  const char* what = m.mismatch == transfer::Mismatch::version ? "software version"
                     : m.mismatch == transfer::Mismatch::model ? "model"
                                                               : "serial number";
  return std::string("the radio's ") + what + " '" + trimmed(m.radios) +
         "' is not the codeplug's '" + trimmed(m.ours) + "'";
}

int tell_outcome(App& app, const Words& a, Io& io, const Decoded& d,
                 const transfer::ProgramOutcome& out);

// What --softpots would write and the radio does not hold (its two softpot blocks against
// ours), as "VCO bandsplit 1 12 -> 14, byte 0x1D0"; empty when the radio holds them.  The
// codeplug in memory is left as it was.
std::string softpots_differ(App& app, const codeplug::Image& radios, const codeplug::Image& ours) {
  codeplug::Image would = radios;
  for (const uint16_t at : transfer::softpot_block_at)
    std::copy_n(ours.begin() + at, transfer::softpot_block_len, would.begin() + at);
  if (would == radios) return {};
  const codeplug::State kept = app.cp;
  const Difference diff = compare(app, radios, would);
  app.cp = kept;
  std::string t;
  const auto add = [&t](const std::string& item) { t += (t.empty() ? "" : ", ") + item; };
  for (const Change& c : diff.changes)
    add((c.where == "softpot" ? c.name : c.where + " " + c.name) + " " + c.a + " -> " + c.b);
  std::ostringstream bytes;
  write_diff_text(bytes, Difference{{}, diff.bytes});
  std::istringstream lines(bytes.str());
  for (std::string line; std::getline(lines, line);) add(line);
  return t;
}

bool confirmed(Io& io, const std::string& file, const Decoded& d, bool softpots) {
  return ask(io, "Program the radio " + trimmed(d.model) + " serial " + trimmed(d.serial) +
                     " with " + file + (softpots ? " and its softpots" : "") + "?");
}

int cmd_program(App& app, const Words& a, Io& io) {
  const std::string& file = a.operands[0];
  // Decided before anything else, so that a script without --yes leaves
  // the radio alone.
  if (!a.has("--yes") && !io.in_terminal)
    return usage_error(io, "program: not on a terminal; give --yes to program without asking");

  // Standard input answers the confirmation; the archive is a file.
  if (is_standard(file)) return usage_error(io, "program: the archive must be a file, not '-'");

  codeplug::Image img;
  std::string why;
  if (!load_archive(io, file, img, why)) return failed(io, a, why);
  const Decoded d = decode(app, img, file, true);
  if (const auto bad = d.failed_checks(); !bad.empty()) {
    std::string list;
    for (const std::string& b : bad) list += (list.empty() ? "" : ", ") + b;
    return failed(io, a, file + " fails its checks (" + list + "); nothing written");
  }
  // The place of the backup, before the radio is touched.
  if (const std::string place = backup_place_problem(app); !place.empty())
    return failed(io, a, place + "; nothing written");
  if (const auto problems = transfer::consistency_problems(app.cp); !problems.empty()) {
    for (const auto& p : problems) io.err << "kvr350 program: " << consistency_text(p) << "\n";
    return failed(io, a, file + " is not consistent; nothing written");
  }
  // Program Softpots' own refusal, before the radio is touched.
  const bool spread_fits = codeplug::schema::softpots_rule(app.cp.cur_rab).accepted;
  if (a.has("--softpots") && !spread_fits)
    return failed(io, a,
                  file +
                      ": VCO modulation attenuations varied by more than 7 units from band to "
                      "band; check the alignment; nothing written");

  RadioSession session(app);
  const transfer::RadioMatch match = transfer::radio_match(app);
  if (match.radio_code != 0)
    return failed(io, a,
                  "checking the radio: " + radio_reason(app, match.radio_code) + "." +
                      radio_advice(app, match.radio_code));
  if (!match.ok()) return failed(io, a, mismatch_text(match) + "; nothing written");
  // The radio's software version: for the record, and for the softpots' rule of the TX data.
  const std::string version = radio::read_radio_sw_version(session.radio());
  if (app.link.radio_result != 0)
    return failed(io, a, "checking the radio: " + radio_reason(app, app.link.radio_result));
  app.cp.radio_sw_version = version;
  if (!a.has("--yes") && !confirmed(io, file, d, a.has("--softpots")))
    return failed(io, a, "not confirmed; nothing written");

  if (!pack_for_programming(app))
    return failed(io, a, "no memory for the codeplug; nothing written");
  // The softpot blocks as Program Softpots writes them.
  codeplug::Image with_softpots = app.cp.codeplug_image;
  codeplug::rab aligned = app.cp.cur_rab;
  const bool keep_tx_data =
      version == " 1.0 " &&
      codeplug::has_feature(app.cp.model_text, codeplug::Feature::tx_data_apart);
  if (spread_fits) alignment::pack_softpots(aligned, with_softpots, keep_tx_data);
  if (a.has("--softpots")) {
    app.cp.codeplug_image = with_softpots;
    app.cp.cur_rab = aligned;
  }
  transfer::ProgramOutcome out;
  const int code = program_radio(app, io, "program", match.radios, out, transfer::Blocks::differing,
                                 a.has("--softpots"));
  // The softpots a pass without --softpots left as the radio holds them.
  std::string softpots_note;
  if (code == 0 && !a.has("--softpots") && out.before)
    if (const std::string t = softpots_differ(app, *out.before, with_softpots); !t.empty())
      softpots_note = "the softpots differ: " + t +
                      (spread_fits ? "; `--softpots` writes them"
                                   : "; their VCO attenuations vary by more than 7, so "
                                     "`--softpots` refuses them");
  if (out.unchanged && !softpots_note.empty())
    out.unchanged_note = softpots_note + "; nothing written";
  if (code != 0)
    app.recorder.record(
        radio_event(app, store::EventKind::program,
                    "not programmed: preparing the radio: " + radio_reason(app, code)));
  else
    transfer::record_programming(app, store::EventKind::program, match.radios, out);
  const int status = code != 0 ? failed(io, a,
                                        "preparing the radio: " + radio_reason(app, code) +
                                            "; nothing written." + radio_advice(app, code))
                               : tell_outcome(app, a, io, d, out);
  if (!out.unchanged && !softpots_note.empty())
    io.err << "kvr350 program: " << softpots_note << "\n";
  // A signal held by the write pass ends the program once its outcome is told.
  io.out.flush();
  io.err.flush();
  platform::check_termination();
  return status;
}

// How programming ended, the backup's path, and the status.
int tell_outcome(App& app, const Words& a, Io& io, const Decoded& d,
                 const transfer::ProgramOutcome& out) {
  const std::string& file = a.operands[0];
  std::string backup;
  if (!out.backup_file.empty()) {
    fs::path p;
    backup = app.m.disk.resolve(out.backup_file, p) == io::ok ? p.string() : out.backup_file;
    io.err << "kvr350 program: the radio's codeplug was kept in " << shown(backup) << "\n";
  }
  if (out.unchanged) {
    io.out << shown(file) << ": " << trimmed(d.model) << " serial " << trimmed(d.serial)
           << (out.unchanged_note.empty() ? std::string(" ") + transfer::already_holds_text
                                          : ": " + out.unchanged_note)
           << "\n";
    return exit_ok;
  }
  if (out.complete()) {
    std::string written = written_text(out.written);
    if (a.has("--softpots"))
      written = std::to_string(transfer::block_count(out.written)) + " of " +
                std::to_string(transfer::program_block_count) + " blocks and " +
                std::to_string(transfer::block_count_of_softpots(out.softpots_written)) + " of " +
                std::to_string(transfer::softpot_block_count) + " softpot blocks written";
    io.out << shown(file) << ": programmed into " << trimmed(d.model) << " serial "
           << trimmed(d.serial) << " and verified; backup " << shown(backup) << " (" << written
           << ")\n";
    return exit_ok;
  }
  std::string reason = out.line1;
  if (!out.line2.empty()) reason += ": " + out.line2;
  if (out.backup_file.empty()) reason += " (backups go to " + backup_place(app).string() + ")";
  if (out.radio_code != 0)
    reason += " (" + radio_reason(app, out.radio_code) + ")." + radio_advice(app, out.radio_code);
  return failed(io, a, reason);
}

// ---- check, show, diff -------------------------------------------------------

int cmd_check(App& app, const Words& a, Io& io) {
  bool all_ok = true;
  json_doc results = json_doc::array();
  for (const std::string& file : a.operands) {
    codeplug::Image img;
    std::string why;
    json_doc result{{"file", file}};
    if (!load_archive(io, file, img, why)) {
      const std::string reason = why.substr(shown_name(file).size() + 2);
      if (!a.has("--json")) io.out << shown(file) << ": FAILED: " << shown(reason) << "\n";
      result["ok"] = false;
      result["error"] = reason;
      results.push_back(std::move(result));
      all_ok = false;
      continue;
    }
    const Decoded d = decode(app, img, file, false);
    const auto bad = d.failed_checks();
    result["ok"] = bad.empty();
    result["model"] = std::string(platform::trim(d.model));
    result["serial"] = std::string(platform::trim(d.serial));
    result["failed"] = bad;
    results.push_back(std::move(result));
    if (a.has("--json")) {
      all_ok = all_ok && bad.empty();
      continue;
    }
    if (bad.empty()) {
      io.out << shown(file) << ": ok (" << trimmed(d.model) << ", serial " << trimmed(d.serial)
             << ")\n";
      continue;
    }
    all_ok = false;
    io.out << shown(file) << ": FAILED:";
    for (std::size_t i = 0; i < bad.size(); ++i) io.out << (i ? ", " : " ") << bad[i];
    io.out << "\n";
  }
  if (a.has("--json"))
    io.out << results.dump(2, ' ', false, json_doc::error_handler_t::replace) << "\n";
  return all_ok ? exit_ok : exit_failed;
}

// Each file in turn; several in JSON are an array of the documents one file gives.
int cmd_show(App& app, const Words& a, Io& io) {
  bool all_ok = true;
  const bool several = a.operands.size() > 1;
  if (several && a.has("--json")) io.out << "[\n";
  for (std::size_t i = 0; i < a.operands.size(); ++i) {
    const std::string& file = a.operands[i];
    if (i > 0) io.out << (a.has("--json") ? ",\n" : "\n");
    codeplug::Image img;
    std::string why;
    if (!load_archive(io, file, img, why)) {
      all_ok = false;
      cli::failed(io, a.command, why);
      if (a.has("--json"))
        io.out << json_doc{{"file", file}, {"error", why}}.dump(2, ' ', false,
                                                                json_doc::error_handler_t::replace)
               << "\n";
      continue;
    }
    const Decoded d = decode(app, img, file, true);
    if (a.has("--json"))
      write_show_json(io.out, app, file, d);
    else
      write_show_text(io.out, app, file, d);
    if (const auto bad = d.failed_checks(); !bad.empty()) {
      std::string list;
      for (const std::string& b : bad) list += (list.empty() ? "" : ", ") + b;
      cli::failed(io, a.command, file + " fails its checks (" + list + ")");
      all_ok = false;
    }
  }
  if (several && a.has("--json")) io.out << "]\n";
  return all_ok ? exit_ok : exit_failed;
}

int cmd_diff(App& app, const Words& a, Io& io) {
  codeplug::Image ia, ib;
  std::string why;
  if (!load_archive(io, a.operands[0], ia, why) || !load_archive(io, a.operands[1], ib, why))
    return failed(io, a, why);
  const Difference diff = compare(app, ia, ib);
  if (a.has("--json"))
    write_diff_json(io.out, diff);
  else
    write_diff_text(io.out, diff);
  return diff.equal() ? exit_ok : exit_failed;
}

// Settings of this computer: the installation file when it can be read
// (the RIB port, the data drive for backups), the defaults otherwise.
void load_settings(App& app) {
  shell::install_defaults(app);
  if (!app.m.disk.current_dir().empty() && app.m.disk.exists(shell::install_file))
    shell::read_install(app);
}

// Output that did not reach its place is a failure, not a result.
int output_checked(Io& io, std::string_view command, int status) {
  if (const std::string why = output_failure(io.out); !why.empty()) {
    io.err << "kvr350 " << command << ": cannot write the output: " << why << "\n";
    return exit_failed;
  }
  return status;
}

// One row per command: what --help, the manual page and the completions say of it, how many
// operands it takes, and its handler, run on its words as its option rows read them.
struct Command {
  CommandDoc doc;
  int min_operands = 1, max_operands = 1;  // max -1: any number
  int (*run)(App&, const Words&, Io&) = nullptr;
  // Keeps files in the home (backups, FLEET.LOG) or reads its settings (the
  // RIB port); the others work without a home and make none.
  bool uses_home = false;
  // Records its events in the shop's records or reads them: the store is opened before
  // anything else, and one that cannot be opened stops the command.
  bool uses_store = false;
  // Keeps FLEET.LOG and its backups on the setup's data drive, as the screens do; the others
  // keep their backups in BACKUP of the home.
  bool data_drive = false;
  // Records the radio's events: a store it cannot write to refuses it before the radio is
  // touched.
  bool records_events = false;
  // Takes and finishes the shop's jobs too.
  bool takes_jobs = false;
};

using platform::Completion;
const platform::OptionDoc yes{.name = "--yes", .help = "program without asking"};
const platform::OptionDoc json{.name = "--json", .help = "JSON instead of text"};
const platform::OptionDoc softpots{.name = "--softpots",
                                   .help = "the softpots too, as Program Softpots writes them"};
const platform::OptionDoc output{.name = "-o",
                                 .also = "--output",
                                 .value = "OUT",
                                 .help = "the result file (- standard output)",
                                 .completes = Completion::file};

int cmd_help(App&, const Words& a, Io& io);

const Command commands[] = {
    {.doc =
         {.name = "read",
          .synopsis = "read FILE",
          .what = "the radio's codeplug into the archive FILE",
          .man =
              "read the radio's identity and codeplug and save the 512 bytes as the archive file "
              "{FILE}; the file appears only when the whole read succeeded.",
          .example = "kvr350 --port1 /dev/ttyUSB0 read radio.cpl"},
     .min_operands = 1,
     .max_operands = 1,
     .run = cmd_read,
     .uses_home = true,
     .uses_store = true,
     .records_events = true},
    {.doc =
         {.name = "program",
          .synopsis = "program FILE [--yes] [--softpots]",
          .what = "FILE into the radio: checks, backup, verify",
          .man =
              "the checks before programming (the archive's integrity, the trunking values, the "
              "radio's model and serial number against the archive's), then the radio's own "
              "codeplug kept in *BACKUP/* of the home, the programming and the read-back "
              "verification of the 40-byte blocks in which the radio holds other bytes than the "
              "archive; a radio that holds the archive already is told so and nothing is written "
              "(a radio whose softpots alone differ is told which). With *--softpots* the two "
              "softpot blocks go in the same pass, backed up and read back the same way, as "
              "Program Softpots writes them (refused, nothing written, when the VCO attenuations "
              "lie more than 7 apart). Asks first on a terminal, needs *--yes* otherwise.",
          .options = {yes, softpots},
          .example = "kvr350 program radio.cpl --yes"},
     .min_operands = 1,
     .max_operands = 1,
     .run = cmd_program,
     .uses_home = true,
     .uses_store = true,
     .records_events = true},
    {.doc = {.name = "check",
             .synopsis = "check FILE... [--json]",
             .what = "the integrity checks of archive files",
             .man =
                 "the integrity checks of each archive file, one line per file; with *--json* an "
                 "array of one object per file (*file*, *ok*, *model*, *serial*, the *failed* "
                 "checks, or the *error* of a file that is no archive).",
             .options = {json},
             .example = "kvr350 check *.cpl"},
     .min_operands = 1,
     .max_operands = -1,
     .run = cmd_check},
    {.doc = {.name = "show",
             .synopsis = "show FILE... [--json]",
             .what = "the decoded codeplug of archive files",
             .man =
                 "the decoded codeplug of each file: identity, every system in use, the softpots; "
                 "with several files in JSON, an array of their documents.",
             .options = {json},
             .example = "kvr350 show radio.cpl --json"},
     .min_operands = 1,
     .max_operands = -1,
     .run = cmd_show},
    {.doc = {.name = "diff",
             .synopsis = "diff A B [--json]",
             .what = "what differs between two archive files",
             .man =
                 "what differs between two archive files, value by value (two codes that read as "
                 "one text with both codes), then the differing bytes that belong to no value and "
                 "the differing bits of a value's byte that no value holds: status 0 only when "
                 "every byte is equal.",
             .options = {json},
             .example = "kvr350 diff before.cpl after.cpl"},
     .min_operands = 2,
     .max_operands = 2,
     .run = cmd_diff},
    // Codeplugs as text (text.cpp, fleet.cpp), with options of their own.
    {.doc = {.name = "export",
             .synopsis = "export FILE [-o OUT] [--json]",
             .what = "an archive as a text to edit",
             .man =
                 "the codeplug of an archive file as a text to edit: a YAML document (JSON with "
                 "*--json*) of format *kvr350-codeplug/1*, the identity, systems 1 to 6 with their "
                 "general, failsoft, subfleet and emergency values in the screens' words, and the "
                 "softpots, with the allowed values beside each key.",
             .options = {output, json},
             .example = "kvr350 export radio.cpl -o plan.yaml"},
     .min_operands = 1,
     .max_operands = 1,
     .run = text::run_export,
     .data_drive = true},
    {.doc = {.name = "import",
             .synopsis = "import TEXT --onto BASE -o OUT [--softpots]",
             .what = "a text onto an archive",
             .man =
                 "the values a text names applied to the archive {BASE}, checked with the screens' "
                 "own rules, the consistency checks and the model's features; every byte the text "
                 "does not name keeps the base's value, the softpots change only with "
                 "*--softpots*. {OUT} appears only when everything passed.",
             .options = {{.name = "--onto",
                          .value = "BASE",
                          .help = "the archive the text is applied to",
                          .completes = Completion::file},
                         output,
                         {.name = "--softpots", .help = "apply the text's softpots too"}},
             .example = "kvr350 import plan.yaml --onto radio.cpl -o new.cpl"},
     .min_operands = 1,
     .max_operands = 1,
     .run = text::run_import,
     .data_drive = true},
    {.doc =
         {.name = "apply",
          .synopsis = "apply TEXT [--roster FILE] [--fleet NAME] [--yes] [--next]",
          .what = "a text into the radio, or radio after radio",
          .man =
              "for a fleet: reads the radio, imports {TEXT} onto its codeplug (the radio keeps "
              "its own identity and softpots), runs the checks before programming, programs it "
              "with the backup and read-back of *program* (only the blocks the plan changes; a "
              "radio that holds the plan already is left alone), and adds a line to *FLEET.LOG* "
              "on the data drive; with *--next* it then waits for the next radio (another serial "
              "number on the port), until Ctrl-C. With *--roster* each radio then gets its own "
              "values from the roster {FILE}, a CSV file whose header is *serial* and key paths "
              "of the text (*systems.1.general.individ_id*, ...), one row per radio; the roster "
              "is checked whole before the first radio is read (known keys, values that pass, "
              "serial numbers given once, no individual ID twice in a system of the same system "
              "ID and fleet), and a radio it does not name is left untouched. With *--fleet* "
              "{NAME} "
              "each radio read (of the roster, when one is given) is given to the fleet {NAME}, "
              "a customer's, in the shop's records: a radio keeps the fleet it was last given.",
          .options = {{.name = "--roster",
                       .value = "FILE",
                       .help = "each radio's own values from a CSV roster",
                       .completes = Completion::file},
                      {.name = "--fleet",
                       .value = "NAME",
                       .help = "give each radio to the fleet NAME in the records"},
                      yes,
                      {.name = "--next", .help = "then the next radio, until Ctrl-C"}},
          .example = "kvr350 apply plan.yaml --roster roster.csv --yes --next"},
     .min_operands = 1,
     .max_operands = 1,
     .run = text::run_apply,
     .uses_home = true,
     .uses_store = true,
     .data_drive = true,
     .records_events = true},
    // The shop's records (records.cpp).
    {.doc =
         {.name = "radios",
          .synopsis = "radios [--json] [--fleet NAME] [--model M] [--outcome TEXT] [--job STATE] "
                      "[--seen-before DATE] [--sort serial|seen] [--no-header]",
          .what = "the radios in the shop's records",
          .man =
              "one line per radio in the shop's records (see *--db*): serial number, model, "
              "software version, when it was last seen, its last event and that event's outcome, "
              "and the state of its latest job. The filters keep the radios of model {M}, those "
              "whose last outcome contains {TEXT} (in any case), those whose latest job is in "
              "{STATE} (*none* for no job), and those last seen before {DATE} (ISO 8601: a day, "
              "*2027-01-05*, taken as its midnight UTC, or a time with *Z* or an offset); "
              "*--sort seen* lists the longest unseen first; *--fleet* {NAME} keeps the radios of "
              "that fleet (a customer's, given by *apply* or *jobs add*).",
          .options =
              {json,
               {.name = "--fleet", .value = "NAME", .help = "only the radios of the fleet NAME"},
               {.name = "--model", .value = "M", .help = "only the radios of model M"},
               {.name = "--outcome",
                .value = "TEXT",
                .help = "only those whose last outcome contains TEXT"},
               {.name = "--job",
                .value = "STATE",
                .help = "only those whose latest job is in STATE (none: no job)",
                .completes = Completion::words,
                .words = "waiting running done failed none"},
               {.name = "--seen-before",
                .value = "DATE",
                .help = "only those last seen before DATE (ISO 8601)"},
               {.name = "--sort",
                .value = "KEY",
                .help = "serial (the default) or seen (longest unseen first)",
                .completes = Completion::words,
                .words = "serial seen"},
               {.name = "--no-header", .help = "no heading line (for scripts)"}},
          .operand = Completion::none,
          .example = "kvr350 radios --job failed --sort seen"},
     .min_operands = 0,
     .max_operands = 0,
     .run = run_radios,
     .uses_home = true,
     .uses_store = true,
     .data_drive = true},
    {.doc =
         {.name = "history",
          .synopsis = "history SERIAL [--json] [--event N -o OUT] [--at TIME -o OUT] [--svg OUT]",
          .what = "a radio's events and what each changed",
          .man =
              "the events of the radio with serial number {SERIAL}, oldest first: number, time "
              "(UTC), bench, user, kind and outcome, each with the values its programming "
              "changed, as *diff* shows them. With *--event* {N} *-o* {OUT}, the radio's codeplug "
              "after event {N} as the archive file {OUT}, which *program* puts back into the "
              "radio (*program --softpots* its alignment too); with *--at* {TIME} *-o* {OUT}, "
              "the codeplug it held at {TIME} (ISO 8601 with Z or an offset, "
              "2026-12-22T09:30:00Z): the image after the last event that ended by then; with "
              "*--svg* {OUT}, the radio's ten softpots across its events as a line chart.",
          .options =
              {json,
               {.name = "--event", .value = "N", .help = "the image after event N (with -o)"},
               {.name = "--at", .value = "TIME", .help = "the image held at TIME (with -o)"},
               output,
               {.name = "--svg",
                .value = "OUT",
                .help = "the softpots across the events as an SVG chart",
                .completes = Completion::file}},
          .operand = Completion::serial,
          .example = "kvr350 history 473CFR0815A001 --event 3 -o before.cpl"},
     .min_operands = 1,
     .max_operands = 1,
     .run = run_history,
     .uses_home = true,
     .uses_store = true,
     .data_drive = true},
    {.doc = {.name = "drift",
             .synopsis = "drift [--threshold N] [--json]",
             .what = "the radios whose alignment moved",
             .man = "the radios whose softpot moved by {N} steps or more since its first record "
                    "(default 4) or whose VCO bandsplits spread by 6 or more (the limit Program "
                    "Softpots enforces is 7), worst first, each with why; *--json* gives every "
                    "softpot's first and last value, its move since the first record and since the "
                    "last alignment (Program Softpots or a restore).",
             .options =
                 {{.name = "--threshold", .value = "N", .help = "the steps that count as drift"},
                  json},
             .operand = Completion::none,
             .example = "kvr350 drift --threshold 3 --json"},
     .min_operands = 0,
     .max_operands = 0,
     .run = run_drift,
     .uses_home = true,
     .uses_store = true},
    {.doc =
         {.name = "report",
          .synopsis = "report DIR [--fleet NAME] [--csv FILE]",
          .what = "the records as pages to open in a browser",
          .man =
              "a static report of the shop's records in the folder {DIR} (a new or empty one, or "
              "a report made before, which it replaces whole): *index.html*, the fleet table "
              "(serial, fleet, model, software, last seen, last event and outcome, job state, "
              "drift), sortable and filterable, the drifted radios on top; a page per radio with "
              "its softpots' drift and chart, its events (what each changed, the codeplug after "
              "it as an archive file beside the page) and its jobs; *jobs.html*, the jobs by "
              "plan. Nothing in it is fetched from elsewhere. With *--fleet* {NAME}, only that "
              "fleet's radios, events and jobs; with *--csv* {FILE}, the fleet table as CSV too "
              "(or alone, without {DIR}).",
          .options = {{.name = "--fleet",
                       .value = "NAME",
                       .help = "only the radios, events and jobs of the fleet NAME"},
                      {.name = "--csv",
                       .value = "FILE",
                       .help = "the fleet table as CSV",
                       .completes = Completion::file}},
          .operand = Completion::directory,
          .example = "kvr350 report out --fleet ACME --csv fleet.csv"},
     .min_operands = 0,
     .max_operands = 1,
     .run = run_report,
     .uses_home = true,
     .uses_store = true},
    {.doc = {.name = "records",
             .synopsis = "records copy --to URL",
             .what = "the shop's records copied into another store",
             .man =
                 "*records copy --to* {URL} copies every radio of the store in use (see *--db*), "
                 "with its events, jobs, plans, roster rows and fleet, into the store {URL} (made "
                 "when it does not exist: a SQLite file or a PostgreSQL server, as *--db* names "
                 "them), one transaction per radio, and tells per radio what it copied and what "
                 "was there already. Run again, it copies only what is new: events, jobs and "
                 "roster rows are known by their ids, and those made before ids existed by their "
                 "content. A store that cannot be written is refused before anything is copied; "
                 "the store in use is only read.",
             .options = {{.name = "--to", .value = "URL", .help = "the store to copy into"}},
             .operand = Completion::none,
             .verbs = {{"copy", Completion::none}},
             .example = "kvr350 records copy --to 'postgresql:///kvr?host=/run/kvr'"},
     .min_operands = 0,
     .max_operands = 1,
     .run = run_records,
     .uses_home = true,
     .uses_store = true},
    // The shop's work (jobs.cpp, fleet.cpp).
    {.doc =
         {.name = "jobs",
          .synopsis = "jobs [--json] [add TEXT --roster FILE [--fleet NAME] | cancel SERIAL | "
                      "retry SERIAL | retry --gone]",
          .what = "the shop's jobs: list, add, cancel, retry",
          .man =
              "without a word, one line per job in the shop's records: its number, the radio's "
              "serial number, its state (*waiting*, *running*, *done* or *failed*), the bench "
              "that took it, when, and its outcome. *jobs add* {TEXT} *--roster* {FILE} adds one "
              "waiting job per row of the roster, the plan's text and the row, after the plan "
              "and the roster are checked whole as *apply* checks them (and no radio of the "
              "roster has a job waiting or running), with *--fleet* {NAME} each radio given to "
              "that fleet; *jobs cancel* {SERIAL} fails the radio's "
              "waiting job as cancelled; *jobs retry* {SERIAL} puts the radio's running or "
              "failed job back to waiting (a bench stopped in the middle of a job leaves it "
              "running); *jobs retry --gone* puts back every running job whose bench is gone "
              "(not seen for two minutes, see *benches*), each of which the list tells as "
              "\"running "
              "on bench X, gone since ...\", the time of its last heartbeat.",
          .options = {json,
                      {.name = "--roster",
                       .value = "FILE",
                       .help = "the roster of the jobs to add",
                       .completes = Completion::file},
                      {.name = "--fleet",
                       .value = "NAME",
                       .help = "give the roster's radios to the fleet NAME"},
                      {.name = "--gone",
                       .help = "with retry: every running job whose bench is gone"}},
          .verbs = {{"add", Completion::file},
                    {"cancel", Completion::serial},
                    {"retry", Completion::serial}},
          .example = "kvr350 jobs add plan.yaml --roster roster.csv"},
     .min_operands = 0,
     .max_operands = 2,
     .run = text::run_jobs,
     .uses_home = true,
     .uses_store = true,
     .data_drive = true},
    {.doc =
         {.name = "bench",
          .synopsis = "bench [--yes] [--name NAME] [--port DEV]...",
          .what = "serve the shop's jobs, radio after radio",
          .man =
              "a bench on the RIB port, or on port 1 and port 2 at once when a device is named "
              "for port 2 (*--port2* {DEV}): waits, on each port, for a radio, reads its serial "
              "number, takes the "
              "radio's waiting job from the shop's records (no two benches ever take the same "
              "job), runs it as *apply* does (checks, backup, programming of the blocks that "
              "differ, verification, *FLEET.LOG*, the event, of kind *bench*), marks the job done "
              "or failed with its outcome, and waits for the next radio (another serial number "
              "on the port), until Ctrl-C, which lets the radios being written finish. A radio "
              "with no job waiting is told and left alone. Records that go away are waited for: "
              "the radio on the port is finished, its event kept in *OUTBOX* of the home, and no "
              "new job is taken until they answer (told once a minute). With *--port* {DEV} (given "
              "up to "
              "8 times) the bench serves exactly the devices named, each at once, one radio each. "
              "While it waits it keeps its heartbeat in the records every 30 seconds (see "
              "*benches*). On a terminal, a bench of several ports shows one line per port at the "
              "foot of the screen: its radio, what it is doing and the pass's progress.",
          .options = {yes,
                      {.name = "--name",
                       .value = "NAME",
                       .help = "the bench's name in the records (default: the host name)"},
                      {.name = "--port",
                       .value = "DEV",
                       .help = "serve the device DEV (repeatable, up to 8 ports at once)",
                       .completes = Completion::device}},
          .operand = Completion::none,
          .example = "kvr350 --db postgresql:///kvr?host=/run/kvr bench --yes --name bench-1"},
     .min_operands = 0,
     .max_operands = 0,
     .run = text::run_bench,
     .uses_home = true,
     .uses_store = true,
     .data_drive = true,
     .records_events = true,
     .takes_jobs = true},
    {.doc = {.name = "benches",
             .synopsis = "benches [--json]",
             .what = "the shop's benches and what each is doing",
             .man = "one line per bench that has kept its heartbeat in the shop's records: its "
                    "name, its state (*waiting*, *programming* while a radio's job is on one of "
                    "its ports, *gone* when not seen for two minutes), its host, its program's "
                    "version, when it started, when it was last seen, and each port's device "
                    "with the radio and job on it.",
             .options = {json},
             .operand = Completion::none,
             .example = "kvr350 benches --json"},
     .min_operands = 0,
     .max_operands = 0,
     .run = text::run_benches,
     .uses_home = true,
     .uses_store = true},
    {.doc = {.name = "config",
             .synopsis = "config [--json]",
             .what = "the settings in force and where each came from",
             .man = "each setting in force (*home*, *db*, *port1*, *port2*, *bus-latency*, "
                    "*printer*, *no-beep*, *mono* and a bench's *name*) and where it came from: a "
                    "settings file and its line, a variable, an option or the default (see "
                    "*FILES*); a password in the store's URL is shown as ***. *KVR350_NAME*={NAME} "
                    "shows the settings of the bench of that name.",
             .options = {json},
             .operand = Completion::none,
             .example = "kvr350 config --json"},
     .min_operands = 0,
     .max_operands = 0,
     .run = run_config},
    {.doc = {.name = "help",
             .synopsis = "help [COMMAND]",
             .what = "a command's synopsis, options and an example",
             .man = "the synopsis of {COMMAND}, what it does, its options and an example, as "
                    "*kvr350* {COMMAND} *--help* prints them; without {COMMAND}, the program's "
                    "options and commands.",
             .operand = Completion::command,
             .example = "kvr350 help history"},
     .min_operands = 0,
     .max_operands = 1,
     .run = cmd_help},
};

const Command* find_command(std::string_view word) {
  for (const Command& c : commands)
    if (word == c.doc.name) return &c;
  return nullptr;
}

int cmd_help(App&, const Words& a, Io& io) {
  if (a.operands.empty()) {
    io.out << io.program_help;
    return exit_ok;
  }
  const Command* c = find_command(a.operands[0]);
  if (!c) return usage_error(io, "help: unknown command '" + a.operands[0] + "'");
  io.out << command_help(c->doc);
  return exit_ok;
}

}  // namespace

bool is_command(std::string_view word) { return find_command(word) != nullptr; }

std::vector<CommandDoc> command_docs() {
  std::vector<CommandDoc> d;
  for (const Command& c : commands) d.push_back(c.doc);
  return d;
}

bool uses_home(std::string_view command) {
  const Command* c = find_command(command);
  return c && c->uses_home;
}

namespace {
// The store opened for a command that uses it, and its failures told on standard error while
// the command runs; false, told, when it cannot be opened.
struct StoreForCommand {
  App& app;
  bool opened = true;
  StoreForCommand(App& a, const Command& c, Io& io) : app(a) {
    if (!c.uses_store) return;
    const std::string name = c.doc.name;
    if (const std::string why = app.recorder.open(); !why.empty()) {
      io.err << "kvr350 " << name << ": " << platform::escape_controls(why)
             << "; nothing was done\n";
      opened = false;
      return;
    }
    if (c.records_events && app.recorder.store())
      if (const store::Status s = app.recorder.store()->writable(c.takes_jobs); !s) {
        io.err << "kvr350 " << name << ": " << platform::escape_controls(s.error)
               << "; the radio was not touched\n";
        opened = false;
        return;
      }
    app.recorder.tell = [&io, name](const std::string& why) {
      io.err << "kvr350 " << name << ": " << platform::escape_controls(why) << "\n";
    };
    // Events kept while the store was away go first.
    if (const std::string told = app.recorder.deliver_outbox(); !told.empty())
      io.err << "kvr350 " << name << ": " << platform::escape_controls(told) << "\n";
  }
  ~StoreForCommand() { app.recorder.tell = nullptr; }
  StoreForCommand(const StoreForCommand&) = delete;
  StoreForCommand& operator=(const StoreForCommand&) = delete;
};
}  // namespace

std::string usage() {
  std::string s = "Commands (without one, the full-screen program starts):\n";
  for (const Command& c : commands) {
    // A synopsis too long for its column puts the words on a line of their own.
    std::string line = "  kvr350 " + c.doc.synopsis;
    line = line.size() < 32 ? line + std::string(32 - line.size(), ' ')
                            : line + "\n" + std::string(32, ' ');
    s += line + c.doc.what + "\n";
  }
  s += "  Exit status: 0 done (diff: equal), 1 the radio, a file or a check failed\n"
       "  (diff: they differ), 2 a usage error, 3 an internal error, 128+N ended by\n"
       "  signal N (130 Ctrl-C).\n";
  return s;
}

int run(App& app, const std::vector<std::string>& args, Io& io) {
  // A radio an earlier run left keyed is dekeyed before anything else, whatever the command.
  if (alignment::keep_keyed_marker(app)) {
    load_settings(app);
    const RadioSession session(app);
    if (alignment::dekey_left_keyed(app))
      io.err << "kvr350: an earlier run left the radio keyed; it is dekeyed now\n";
    else
      io.err << "kvr350: an earlier run left the radio keyed, and the dekey was not answered ("
             << platform::escape_controls(radio_reason(app, app.tx_guard.result()))
             << "): the radio may still be transmitting; switch the radio off\n";
  }
  if (args.empty()) return usage_error(io, "no command given");
  const Command* command = find_command(args[0]);
  if (!command) return usage_error(io, "unknown command '" + args[0] + "'");
  const std::string& name = command->doc.name;
  Words a;
  std::string why;
  if (!read_words(command->doc, {args.begin() + 1, args.end()}, a, why))
    return usage_error(io, why);
  if (a.help) {
    io.out << command_help(command->doc);
    return output_checked(io, name, exit_ok);
  }
  const int n = static_cast<int>(a.operands.size());
  const std::string missing =
      command->doc.operand == platform::Completion::serial ? "serial number" : "file";
  if (n < command->min_operands)
    return usage_error(io,
                       name + ": missing " + missing + " (kvr350 " + command->doc.synopsis + ")");
  if (command->max_operands >= 0 && n > command->max_operands)
    return usage_error(io, name + ": too many arguments (kvr350 " + command->doc.synopsis + ")");
  if (std::count(a.operands.begin(), a.operands.end(), "-") > 1)
    return usage_error(io, name + ": standard input ('-') given twice");

  load_settings(app);
  // The command line keeps its backups in BACKUP of the home, not on the data drive of the
  // full-screen program, unless it keeps FLEET.LOG there too.
  if (!command->data_drive) app.settings.data_drive.clear();
  const StoreForCommand records(app, *command, io);
  if (!records.opened) return exit_failed;
  return output_checked(io, name, command->run(app, a, io));
}

}  // namespace cli
