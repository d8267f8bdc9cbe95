// The commands of the radio: read, program.  Each one is the screens' own path without the
// screens: the same radio commands and passes, the same checks before programming, the same
// archive file writing.
#include "radio/radio_commands.hpp"

#include <algorithm>
#include <filesystem>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "alignment/softpots_packing.hpp"
#include "cli/commands.hpp"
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
#include "platform/safe_write.hpp"
#include "platform/serial.hpp"
#include "platform/text.hpp"
#include "radio/bus_driver.hpp"
#include "radio/port_setup.hpp"
#include "radio/write_pass.hpp"
#include "state/app.hpp"
#include "state/installation_file.hpp"
#include "state/keyed_marker.hpp"
#include "state/radio_model.hpp"
#include "transfer/passes.hpp"
#include "transfer/programming.hpp"
#include "ui/warnings.hpp"

namespace cli {

namespace {
namespace fs = std::filesystem;
namespace io = platform::io;
}  // namespace

// ---- read ------------------------------------------------------------------

// The part of the codeplug whose checksum read_damage found failing.
std::string damaged_part(int damage) {
  // Codes 2, 4 and 5 name fixed parts; any other code is read as 100 plus a system number, so 103
  // gives "system 3". Zero means no damage, and cmd_read tests for it before calling.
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

// Runs in a fixed order: the output is checked, the radio identified, its codeplug read, the file
// written, the event recorded. A failure while identifying the radio returns without an event;
// from read_codeplug on, both success and failure leave one.
int cmd_read(App& app, const Words& a, Io& io) {
  // Taken without a test: the caller must have made sure that there is an operand.
  const std::string& file = a.operands[0];
  // As an archiver does: 512 binary bytes would garble the terminal.
  if (is_standard(file) && io.out_terminal)
    return usage_error(io, std::string("read: ") + binary_to_terminal);
  // Tested before the session is opened, so an output that cannot be written is told without any
  // traffic with the radio.
  if (!is_standard(file))
    if (const std::string why = unusable_output(file); !why.empty())
      return failed(io, a, "cannot write " + file + ": " + why + "; the radio was not read");
  RadioSession session(app);
  const radio::Radio r = session.radio();

  // The read returns plain text and leaves its result in app.link.radio_result. That is why the
  // code is tested after each of the three reads, before the text is put to use.
  const std::string serial = radio::read_serial(r);
  if (app.link.radio_result != 0)
    return failed(io, a,
                  "reading the serial number: " + radio_reason(app, app.link.radio_result) +
                      radio_advice(app.link, app.link.radio_result));
  const std::string model = radio::read_model(r);
  if (app.link.radio_result != 0)
    return failed(io, a,
                  "reading the model: " + radio_reason(app, app.link.radio_result) +
                      radio_advice(app.link, app.link.radio_result));
  // An unknown model, like an unsupported version below, brings a warning and the read goes on.
  if (!codeplug::find_model(model))
    io.err << "kvr350 read: warning: the radio's model is not one the program knows\n";
  const std::string version = radio::read_radio_sw_version(r);
  if (app.link.radio_result != 0)
    return failed(io, a,
                  "reading the software version: " + radio_reason(app, app.link.radio_result) +
                      radio_advice(app.link, app.link.radio_result));
  if (!codeplug::supported_version(version))
    io.err << "kvr350 read: warning: radio software version '" << shown(version)
           << "' is not supported\n";

  // As the screens read: a read whose block checksums fail is read once
  // more, every block confirmed, and refused when it fails again.
  codeplug::Image work;
  // radio_event gets its knowledge of the radio from app.cp, so model, serial and version must all
  // be stored there before the first event is built. The model goes in ahead of the blocks, the
  // other two after them.
  app.cp.model_text = model;
  const CodeplugRead got = read_codeplug(app, io, work);
  // The radio's event, whatever became of the file.
  app.cp.serial_text = serial;
  app.cp.radio_sw_version = version;
  // Records the refusal, then tells it. The advice goes to the error stream alone; the event keeps
  // just the reason.
  const auto refused = [&](const std::string& why, const std::string& advice = {}) {
    app.recorder.record(radio_event(app.cp, store::EventKind::read, why));
    return failed(io, a, why + advice);
  };
  // A nonzero code is a failure of the exchange with the radio and is told before any checksum
  // damage. Block 0 means that it failed before the first block; a block of 3 gives "reading block
  // 3".
  if (got.code != 0) {
    const std::string where =
        got.block == 0 ? "preparing the radio" : "reading block " + std::to_string(got.block);
    return refused(where + ": " + radio_reason(app, got.code) + "; no file written.",
                   radio_advice(app.link, got.code));
  }
  const int damage = got.damage;
  if (damage != 0)
    return refused("the checksum of " + damaged_part(damage) +
                   " fails in two reads of the radio; no file written");

  // The image goes into the event before the file is attempted, so a read whose file cannot be
  // written still leaves the radio's contents in the records.
  store::Event event = radio_event(app.cp, store::EventKind::read, "read");
  event.after = work;
  // write_output answers with the reason it failed; an empty text means that the file was written.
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
  // System 2 with a bad size code becomes "system 2: invalid size code".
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
  // Reached just for a value outside the four cases. With no default in the switch, a compiler
  // that checks enum switches can point out a fault added without its text.
  return sys;
}

// Meant for a match that was carried out and failed: any mismatch other than version or model is
// told as the serial number.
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
// ours), as "VCO bandsplit 1 12 -> 14, byte 0x1D0"; empty when the radio holds them.  Decoded
// in a state of its own: the codeplug in memory is left as it was.
std::string softpots_differ(const codeplug::Image& radios, const codeplug::Image& ours) {
  // Starting from the radio's own image and laying our softpot blocks over it keeps all other
  // differences between the two codeplugs out of the comparison.
  codeplug::Image would = radios;
  for (const uint16_t at : transfer::softpot_block_at)
    std::copy_n(ours.begin() + at, transfer::softpot_block_len, would.begin() + at);
  if (would == radios) return {};
  codeplug::State scratch;
  const Difference diff = compare(scratch, radios, would);
  std::string t;
  const auto add = [&t](const std::string& item) { t += (t.empty() ? "" : ", ") + item; };
  // A change placed at "softpot" is told by its name alone; others get their place in front, as in
  // "system 1 NAME 12 -> 14".
  for (const Change& c : diff.changes)
    add((c.where == "softpot" ? c.name : c.where + " " + c.name) + " " + c.a + " -> " + c.b);
  // The differing bytes are rendered by diff's own writer, given an empty list of changes, and its
  // lines are then joined into the same comma-separated text.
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

// Refusals are ordered by what they cost: arguments, then the file and the backup place, then the
// radio's identity, then the question to the user. All of them come before program_radio, the
// first call here that may write, and they return without recording an event.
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
  // Decoding fills app.cp, which the consistency check, the match with the radio and the packing
  // below all work from, so it must come before them.
  const Decoded d = decode(app.cp, img, file, true);
  if (const auto bad = d.failed_checks(); !bad.empty()) {
    std::string list;
    for (const std::string& b : bad) list += (list.empty() ? "" : ", ") + b;
    return failed(io, a, file + " fails its checks (" + list + "); nothing written");
  }
  // The place of the backup, before the radio is touched.
  if (const std::string place = backup_place_problem(app); !place.empty())
    return failed(io, a, place + "; nothing written");
  // All the problems are listed on the error stream first; one closing line then carries the
  // failure status.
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

  // Opened after the last check that needs no radio, and held until the function returns.
  RadioSession session(app);
  // radio_code is tested before ok(): when the radio could not be asked, there is no comparison to
  // report.
  const transfer::RadioMatch match = transfer::radio_match({app.link, app.m}, app.cp);
  if (match.radio_code != 0)
    return failed(io, a,
                  "checking the radio: " + radio_reason(app, match.radio_code) + "." +
                      radio_advice(app.link, match.radio_code));
  if (!match.ok()) return failed(io, a, mismatch_text(match) + "; nothing written");
  // The radio's software version: for the record, and for the softpots' rule of the TX data.
  const std::string version = radio::read_radio_sw_version(session.radio());
  if (app.link.radio_result != 0)
    return failed(io, a, "checking the radio: " + radio_reason(app, app.link.radio_result));
  // From here on the version is the radio's own and no longer what decoding the archive left
  // there; the event recorded below carries it.
  app.cp.radio_sw_version = version;
  // Asked after the match, so the model and serial in the question, which come from the file, are
  // known to agree with the connected radio.
  if (!a.has("--yes") && !confirmed(io, file, d, a.has("--softpots")))
    return failed(io, a, "not confirmed; nothing written");

  // Must run before codeplug_image is copied below, since it builds the image that the softpots
  // are then packed into.
  if (!pack_for_programming(app.cp, app.m.memory))
    return failed(io, a, "no memory for the codeplug; nothing written");
  // The softpot blocks as Program Softpots writes them.
  codeplug::Image with_softpots = app.cp.codeplug_image;
  // pack_softpots works on copies of the alignment and the image. Without --softpots they serve
  // just for the comparison with the radio, and app.cp keeps what pack_for_programming made.
  codeplug::rab aligned = app.cp.cur_rab;
  // The version is compared as the radio sends it, blanks included: a trimmed "1.0" would not
  // match. The model must have the feature as well.
  const bool keep_tx_data =
      version == " 1.0 " &&
      codeplug::has_feature(app.cp.model_text, codeplug::Feature::tx_data_apart);
  if (spread_fits) alignment::pack_softpots(aligned, with_softpots, keep_tx_data);
  // A spread that does not fit was refused above for --softpots, so the copies taken over here
  // have been through pack_softpots.
  if (a.has("--softpots")) {
    app.cp.codeplug_image = with_softpots;
    app.cp.cur_rab = aligned;
  }
  transfer::ProgramOutcome out;
  // A nonzero code means that the pass did not get past preparing the radio; how the pass itself
  // ended is told by out.
  const int code = program_radio(app, io, "program", match.radios, out, transfer::Blocks::differing,
                                 a.has("--softpots"));
  // The softpots a pass without --softpots left as the radio holds them.
  std::string softpots_note;
  // Needs the image that the radio held before the pass, and a pass that left the softpots alone;
  // otherwise there is nothing to compare.
  if (code == 0 && !a.has("--softpots") && out.before)
    if (const std::string t = softpots_differ(*out.before, with_softpots); !t.empty())
      softpots_note = "the softpots differ: " + t +
                      (spread_fits ? "; `--softpots` writes them"
                                   : "; their VCO attenuations vary by more than 7, so "
                                     "`--softpots` refuses them");
  // Set before recording and telling, because tell_outcome prints this note in place of its
  // "already holds" text. When blocks were written, the note goes to the error stream further down
  // instead, so it is told once.
  if (out.unchanged && !softpots_note.empty())
    out.unchanged_note = softpots_note + "; nothing written";
  if (code != 0)
    app.recorder.record(
        radio_event(app.cp, store::EventKind::program,
                    "not programmed: preparing the radio: " + radio_reason(app, code)));
  else
    transfer::record_programming(app.recorder, app.cp, store::EventKind::program, match.radios,
                                 out);
  const int status = code != 0 ? failed(io, a,
                                        "preparing the radio: " + radio_reason(app, code) +
                                            "; nothing written." + radio_advice(app.link, code))
                               : tell_outcome(app, a, io, d, out);
  if (!out.unchanged && !softpots_note.empty())
    io.err << "kvr350 program: " << softpots_note << "\n";
  // A signal held by the write pass ends the program once its outcome is told.
  io.out.flush();
  io.err.flush();
  // Kept after the event is recorded and both streams are flushed, because the process may end in
  // this call and buffered text could be lost.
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
    // The full path is shown when it can be resolved, else the name as the pass gave it.
    backup = app.m.disk.resolve(out.backup_file, p) == io::ok ? p.string() : out.backup_file;
    io.err << "kvr350 program: the radio's codeplug was kept in " << shown(backup) << "\n";
  }
  // Tested before complete(), so a radio that needed no writing is not reported as programmed.
  if (out.unchanged) {
    io.out << shown(file) << ": " << trimmed(d.model) << " serial " << trimmed(d.serial)
           << (out.unchanged_note.empty() ? std::string(" ") + transfer::already_holds_text
                                          : ": " + out.unchanged_note)
           << "\n";
    return exit_ok;
  }
  if (out.complete()) {
    std::string written = written_text(out.written);
    // With --softpots the two kinds of block are counted apart, as in "3 of N blocks and 1 of M
    // softpot blocks written".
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
  // Built from the pass's two lines as "line1: line2". Without a backup file the place where
  // backups go is added, as that may be what needs attention; a radio code adds its reason and
  // advice.
  std::string reason = out.line1;
  if (!out.line2.empty()) reason += ": " + out.line2;
  if (out.backup_file.empty()) reason += " (backups go to " + backup_place(app).string() + ")";
  if (out.radio_code != 0)
    reason +=
        " (" + radio_reason(app, out.radio_code) + ")." + radio_advice(app.link, out.radio_code);
  return failed(io, a, reason);
}

}  // namespace cli
