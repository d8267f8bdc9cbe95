// One radio's run for apply and bench: its identity read, its codeplug taken in the
// programming pass (a half-written one put back onto what it held before), the plan and its
// roster row put onto it, and the pass's outcome; the wait for the next radio on the port.
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>

#include "cli/codeplug_text.hpp"
#include "cli/fleet.hpp"
#include "cli/session.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "platform/disk.hpp"
#include "platform/text.hpp"
#include "radio/radio_commands.hpp"
#include "state/radio_model.hpp"
#include "transfer/block_read.hpp"
#include "transfer/passes.hpp"
#include "transfer/programming.hpp"

namespace cli::text {

namespace {

namespace io_code = platform::io;

// How often the port is asked for the next radio.
constexpr int64_t next_radio_poll_us = 2'000'000;

constexpr const char* already_held_text = "already holds the plan; nothing written";

// The radio's codeplug before its last event, when that event is a write whose run was stopped.
std::optional<codeplug::Image> interrupted_before(store::Store* records,
                                                  const std::string& serial) {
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
    o.advice = radio_advice(app.link, code);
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
        o.advice = radio_advice(app.link, code);
        return false;
      }
    }
    // Unpacked from a copy: radios keeps the radio's bytes as they came.
    base = radios;
    codeplug::Image unpacked = base;
    codeplug::unpack(cp, unpacked);
    if (codeplug::read_damage(cp, unpacked) == 0) break;
    if (!again) continue;
    const std::optional<codeplug::Image> before =
        interrupted_before(app.recorder.store(), o.serial);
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

// The plan (and the radio's roster row) onto the radio's own codeplug in cp, packed
// for programming; false with the reason.
bool plan_onto_radio(codeplug::State& cp, platform::Memory& memory, const ApplyArgs& a,
                     const Roster* roster, Io& io, Outcome& o) {
  ImportRules rules;
  rules.keep_radio_own = true;
  const auto refusals = apply_text(a.text, cp, identity_of(cp), rules);
  if (!refusals.empty()) {
    tell(io, a.text_file, refusals, a.command);
    o.text = "refused: " + refusals.front().text() + "; nothing written";
    return false;
  }
  // Then the radio's own values, onto the plan.
  if (o.roster_row) {
    const auto own = apply_roster_row(*roster, *o.roster_row, cp, identity_of(cp), rules);
    tell(io, a.roster_file, own, a.command);
    if (!own.empty()) {
      o.text = "refused: roster " + own.front().text() + "; nothing written";
      return false;
    }
  }
  if (!pack_for_programming(cp, memory)) {
    o.text = "no memory for the codeplug; nothing written";
    return false;
  }
  return true;
}

}  // namespace

Outcome one_radio(App& app, const ApplyArgs& a, const Roster* roster, Io& io) {
  Outcome o;
  RadioSession session(app);
  if (!read_identity(app, roster, o)) return o;
  const std::string serial = app.cp.serial_text;
  const std::string own_values =
      o.roster_row ? " and its roster row " + std::to_string(o.roster_row->row) : "";
  const auto compose = [&](codeplug::Image& radios) {
    if (!take_radio_codeplug(app, io, a.command, radios, o) ||
        !plan_onto_radio(app.cp, app.m.memory, a, roster, io, o))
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
    o.advice = radio_advice(app.link, code);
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
    o.advice = radio_advice(app.link, out.radio_code);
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

std::optional<std::string> wait_for_next(App& app, Io& io, const std::string& command,
                                         const std::string& last,
                                         const std::function<bool()>& go_on) {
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

}  // namespace cli::text
