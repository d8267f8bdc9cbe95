// The programming pass: the radio's own codeplug read and kept in a backup
// file before anything is written, so a wrong programming can be undone;
// the blocks written, read back and compared; the pass recorded in the
// shop's records.  program_codeplug runs it on the screen.
#include "transfer/programming.hpp"

#include <string>
#include <utility>

#include "codeplug/checksum.hpp"
#include "platform/cp437.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/text.hpp"
#include "radio/bus_error_texts.hpp"
#include "radio/radio_commands.hpp"
#include "radio/write_pass.hpp"
#include "state/unsaved.hpp"
#include "transfer/passes.hpp"
#include "transfer/programming_parts.hpp"
#include "ui/notice.hpp"
#include "ui/scale.hpp"
#include "ui/ui.hpp"

namespace transfer {

ProgramOutcome programming_pass(App& app, const PassHooks& hooks, const std::string& radio_serial,
                                Blocks which, bool softpots) {
  radio::OpenPass open(radio::Radio{app.link, app.m});
  Outcome out;

  // Until the first write a signal stops the pass at once: the radio is as it was.
  platform::BeforeFirstWrite nothing_written;
  codeplug::WorkingImage radios(app.m.memory);
  RadioBackup backup = take_backup(app.cp, {app.link, app.m}, radio_serial, hooks, radios);
  if (backup.ok() && hooks.compose) {
    if (!hooks.compose(*radios)) {
      out = outcome(0, program_failed_text, "Nothing Written");
      out.stopped = true;
      out.before = *radios;
      (void)open.close();  // the radio was not changed; a failed close adds nothing to say
      return out;
    }
    backup.image = *radios;  // read again, when it was found damaged
  }
  BlockMask blocks = all_program_blocks;
  BlockMask softpot_blocks = softpots ? (1u << softpot_block_count) - 1 : 0;
  if (backup.ok() && which == Blocks::differing) {
    blocks = differing_blocks(*radios, app.cp.codeplug_image);
    if (softpots) softpot_blocks = differing_softpot_blocks(*radios, app.cp.codeplug_image);
  }
  // A radio that holds every byte already needs neither a backup nor a write.
  const bool unchanged = backup.ok() && blocks == 0 && softpot_blocks == 0;
  if (backup.ok() && !unchanged) keep_backup(app, radio_serial, *radios, backup);
  nothing_written.end();
  const std::string backup_file = backup.file;
  if (!backup.ok()) {
    out = outcome(backup.radio_code, backup.headline(program_failed_text), backup.why());
    out.after = backup.image;  // read but not kept: nothing was written
  } else if (unchanged) {
    out.unchanged = true;
    out.after = backup.image;  // what it was read to hold
  } else {
    if (hooks.backup_kept) hooks.backup_kept(backup_file);
    // Recorded before the first block: a run stopped in the middle leaves the write in the
    // radio's history, with what the radio held and which blocks it may now hold.
    store::Event writing = radio_event(app.cp, app.recorder.write_kind, "");
    if (!radio_serial.empty()) writing.serial = platform::trim(radio_serial);
    writing.before = backup.image;
    writing.backup_file = backup_file;
    writing.writing_blocks = blocks_text(blocks);
    if (softpot_blocks != 0)
      writing.writing_blocks += " and softpot block" +
                                std::string(block_count(softpot_blocks) == 1 ? " " : "s ") +
                                (softpot_blocks == 3   ? "1, 2"
                                 : softpot_blocks == 1 ? "1"
                                                       : "2") +
                                " of " + std::to_string(softpot_block_count);
    writing.plan_name = app.recorder.write_plan_name;
    writing.plan_digest = app.recorder.write_plan_digest;
    if (!platform::trim(writing.serial).empty()) app.recorder.start_write(std::move(writing));
    if (int code = write_blocks({app.link, app.m}, app.cp, hooks, blocks, softpot_blocks);
        code != 0)
      out = outcome(code, program_failed_text, "");
    else
      out = verify_blocks({app.link, app.m}, app.cp, hooks, blocks, softpot_blocks);
    // The blocks not written already held these bytes: the whole part stands.
    if (out.line1.empty()) {
      if (softpots) {
        const WrittenBytes part[] = {{program_start, program_bytes},
                                     {softpot_block_at[0], softpot_block_len},
                                     {softpot_block_at[1], softpot_block_len}};
        keep_verified_write(app.cp, app.link, backup, {part[0], part[1], part[2]});
        out.after = image_after_write(app.cp, backup, {part[0], part[1], part[2]});
      } else {
        keep_verified_write(app.cp, app.link, backup, {{program_start, program_bytes}});
        out.after = image_after_write(app.cp, backup, {{program_start, program_bytes}});
      }
      out.written = blocks;
      out.softpots_written = softpot_blocks;
    }
  }

  // A failure is reported by the command that failed, not by the close.
  const int closed = open.close();
  // A radio that took and kept every byte but did not confirm the end of the
  // pass has been programmed; the technician is told all the same.
  if (out.line1.empty() && closed != 0)
    out = outcome(closed, program_complete_text, "End of Programming Not Confirmed");
  out.backup_file = backup_file;
  out.before = backup.image;
  return out;
}

namespace {

// The progress of a programming pass on the screen: the stage's text, the
// scale, and the screen shown before each block goes on the bus.
PassHooks screen_hooks(ui::Ui& u, platform::Machine& m) {
  PassHooks h;
  h.begin = [&u](Stage s) {
    ui::scale_init(u);
    if (s == Stage::backing_up) {
      ui::gotoxy(u, 25, 8);
      ui::wrstr(u, "Backing up Radio Codeplug ....");
    } else if (s == Stage::verifying) {
      ui::gotoxy(u, 25, 8);
      ui::wrstr(u, "Verifying Codeplug Data ....  ");
    }
  };
  h.before = [&m](Stage, int, int) { m.present(); };
  h.done = [&u](Stage, int block, int blocks) { ui::scale_step(u, block, blocks); };
  h.backup_kept = [&u](const std::string& name) {
    ui::gotoxy(u, 9, 10);
    ui::wrstr(u, "Radio's codeplug kept in " + name);
    ui::gotoxy(u, 25, 8);
    ui::wrstr(u, "Programming Codeplug Data ....");
  };
  return h;
}

}  // namespace

bool record_programming(Recorder& recorder, const codeplug::State& cp, store::EventKind kind,
                        const std::string& radio_serial, const ProgramOutcome& out,
                        const std::string& plan_name, const std::string& plan_digest) {
  store::Event e = radio_event(
      cp, kind,
      out.unchanged
          ? (out.unchanged_note.empty() ? std::string(already_holds_text) : out.unchanged_note)
      : out.complete() ? std::string("programmed and verified")
                       : out.line1 + (out.line2.empty() ? "" : ": " + out.line2));
  if (!radio_serial.empty()) e.serial = platform::trim(radio_serial);
  e.before = out.before;
  e.after = out.after;
  e.plan_name = plan_name;
  e.plan_digest = plan_digest;
  return recorder.record(std::move(e));
}

void program_codeplug(App& app, int legend) {
  ui::Ui& u = app.ui;
  const radio::Radio r{app.link, app.m};
  // The radio's serial number as the check just before read it, taken once.
  const std::string radio_serial = std::exchange(app.cp.checked_serial, std::string());
  const long retries = app.link.retries;

  const std::string kept = u.screen_title;
  u.screen_title = "GET/SAVE/PROG:RADIO CODEPLUG";
  std::string saved;
  ui::enter(u, saved, "", ui::legend::notice);
  ui::gotoxy(u, 29, 2);
  ui::wrstr(u, "PROGRAM CODEPLUG DATA");
  ui::gotoxy(u, 29, 3);
  ui::wrstr(u, platform::cp437::run(21, platform::cp437::line_h));
  codeplug::compute_checksums(app.cp.codeplug_image);
  set_message(u, "Programming Codeplug ....", "Please wait..");
  ui::gotoxy(u, 25, 8);
  ui::wrstr(u, "Programming Codeplug Data ....");

  radio::WritePass pass(app.link);
  if (radio::prepare_radio(r) != 0) {
    pass.end();
    radio::show_bus_error(app.link, app.link.radio_result);
    set_status(u, program_failed_text, "");
  } else {
    const Outcome out = programming_pass(app, screen_hooks(app.ui, app.m), radio_serial);
    pass.end();
    set_message(u, "", "");
    if (out.radio_code != 0) {
      ui::funkey(u, ui::legend::error_window);
      radio::show_bus_error(app.link, out.radio_code);
    }
    if (out.line1.empty()) {
      mark_codeplug_clean(app.clean, app.cp);
      set_status(u, "Program Codeplug Complete", radio::retries_note(app.link, retries));
      ui::gotoxy(u, 25, 8);
      ui::wrstr(u, "System Data Uploaded to Radio");
    } else {
      if (out.radio_code == 0) ui::beep(u);  // no window: make the status lines noticed
      set_status(u, out.line1, out.line2);
    }
    record_programming(app.recorder, app.cp, store::EventKind::program, radio_serial, out);
  }
  ui::delay(u, 2000);
  ui::exit(u, kept, legend);
  show_record_failure(app.recorder, app.ui);
}

}  // namespace transfer
