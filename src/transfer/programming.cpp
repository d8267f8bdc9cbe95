// Programming the codeplug into the radio: the consistency check of the
// trunking values, the check that the radio is the codeplug's own, and the
// programming pass.  Before the pass writes anything, the radio's own
// codeplug is read and kept in a backup file, so a wrong programming can be
// undone; after it, the written blocks are read back and compared.
#include "transfer/programming.hpp"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "codeplug/checksum.hpp"
#include "codeplug/fleetmap.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/workimg.hpp"
#include "platform/cp437.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/safe_write.hpp"
#include "platform/text.hpp"
#include "radio/bus_error_texts.hpp"
#include "radio/radio_commands.hpp"
#include "radio/write_pass.hpp"
#include "state/radio_model.hpp"
#include "state/unsaved.hpp"
#include "transfer/block_read.hpp"
#include "transfer/passes.hpp"
#include "ui/notice.hpp"
#include "ui/scale.hpp"
#include "ui/ui.hpp"

namespace transfer {

std::string plain_serial(std::string_view serial) {
  std::string s = platform::trim(serial);
  if (s.empty()) return "UNKNOWN";
  for (char& c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) c = '-';
  return s;
}

std::string data_drive_dir(const App& app, std::string_view dir) {
  const std::string& d = app.settings.data_drive;
  return (d.empty() ? std::string() : d.substr(0, 1) + ":") + std::string(dir);
}

namespace {

namespace L = codeplug::layout;

// The programmed part of the codeplug: 0x030 to 0x1BF in ten blocks.
constexpr uint16_t program_start = 0x030;
constexpr int program_block = 40;
constexpr int program_blocks = program_block_count;
constexpr int program_bytes = program_blocks * program_block;
// The backup is read as the codeplug is read: eight blocks of 64.
constexpr int backup_block = 64;

const std::string failed_text = program_failed_text;

// ---- Consistency -----------------------------------------------------------

using Consistency = ConsistencyFault;

}  // namespace

ConsistencyWindowText consistency_window_text(Consistency type, int n) {
  const std::string sys = ui::encint(n, 2, ' ');
  switch (type) {
    case Consistency::general:
      return {
          4,
          {"       Size code, Fleet id and Indiv id not ", "       consistent with one another in",
           "       General Sys Screen for SYSTEM #" + sys,
           "       You cannot program codeplug without", "       making them consistent."}};
    case Consistency::general_size_code:
      return {5,
              {"         Invalid Size code in codeplug for", "                  SYSTEM # " + sys,
               "         Change it to a valid value."}};
    case Consistency::emergency:
      return {4,
              {"        Size code, Fleet id, Subfleet id and ",
               "        Indiv id not consistent with one another in ",
               "        Emergency Options Screen for SYSTEM #" + sys,
               "        You cannot program codeplug without", "        making them consistent."}};
    case Consistency::emergency_size_code:
      break;
  }
  return {5,
          {"       Invalid Emrg. Size code in codeplug for", "             SYSTEM # " + sys,
           "       Change it to a valid value."}};
}

namespace {

void consistency_window(App& app, Consistency type, int n) {
  ui::Ui& u = app.ui;
  const auto [first_row, lines] = consistency_window_text(type, n);
  ui::show_notice(u, ui::warning({.body_row = first_row,
                                  .body = lines,
                                  .footer_col = 13,
                                  .footer = " PRESS <F10> TO EXIT ",
                                  .legend = ui::legend::error_window,
                                  .clear = true,
                                  .end_keys = {ui::k_f10}}));
  ui::funkey(u, ui::legend::notice);
}

codeplug::FleetMap fleet_map(int fleet_id, int size_code, int indiv_id) {
  return codeplug::check_fleet_map(codeplug::fleet_text(fleet_id),
                                   codeplug::size_code_letter(size_code), indiv_id);
}

// The default subfleet of an emergency call must exist under the emergency
// size code; 0 and "disabled" always pass.
bool emergency_subfleet_fits(const codeplug::sys_rec& s) {
  if (s.emg_subfleet == 0 || s.emg_subfleet == codeplug::disabled) return true;
  return s.emg_subfleet <= codeplug::largest_subfleet(s.emg_size_code);
}

// ---- Radio match -------------------------------------------------------------

void mismatch_window(App& app, Mismatch type, std::string_view ours, std::string_view radios) {
  ui::Ui& u = app.ui;
  std::string lines[4];
  switch (type) {
    case Mismatch::version:
      lines[0] = "The Software Version numbers in the codeplug and";
      lines[1] = "the radio do not match. You cannot program the radio.";
      lines[2] = "Software Version number in the codeplug is  ";
      lines[3] = "Software Version number in the radio is     ";
      break;
    case Mismatch::model:
      lines[0] = "The Model numbers in the codeplug and the radio";
      lines[1] = "do not match. You cannot program the radio.";
      lines[2] = "Model number in the codeplug is  ";
      lines[3] = "Model number in the radio is     ";
      break;
    default:
      lines[0] = "The Serial numbers in the codeplug and the radio";
      lines[1] = "do not match. You cannot program the radio.";
      lines[2] = "Serial number in the codeplug is  ";
      lines[3] = "Serial number in the radio is     ";
      break;
  }
  lines[2] += ours;
  lines[3] += radios;
  set_message(u, "", "");
  ui::show_notice(u, ui::warning({.heading_col = 25,
                                  .body_row = 3,
                                  .body = {lines[0], lines[1], lines[2], lines[3]},
                                  .footer_col = 5,
                                  .footer = "    PRESS <F10> TO EXIT    ",
                                  .legend = ui::legend::error_window,
                                  .end_keys = {ui::k_f10}}));
  ui::funkey(u, ui::legend::get_save_program);
}

// ---- Programming -------------------------------------------------------------

std::string backup_dir(const App& app) { return data_drive_dir(app, "BACKUP"); }

// "B:BACKUP\<serial>_<mmddhhmm>": with a serial number of 14 characters the
// name without its drive is 30 characters, what the archive read prompt
// takes, so a backup can be read back and programmed again from the
// program itself.  When that name is taken (another backup within the
// minute), the seconds are added, then "_2", "_3" ...: an earlier backup is
// never replaced, not even by a run that keeps one at the same moment.
std::function<std::string(int)> backup_names(App& app, const codeplug::Image& image) {
  const std::string serial = plain_serial(
      radio::serial_of_bytes(std::span<const uint8_t>(image.data() + L::serial_at, L::serial_len)));
  const platform::DateTime t = app.m.clock.wall();
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d", t.month % 100, t.day % 100, t.hour % 100,
                t.minute % 100);
  const std::string base = backup_dir(app) + "\\" + serial + "_" + stamp;
  const std::string seconds = base + (t.second < 10 ? "0" : "") + std::to_string(t.second % 100);
  return [base, seconds](int k) {
    if (k == 0) return base;
    if (k == 1) return seconds;
    return k < 1000 ? seconds + "_" + std::to_string(k) : std::string();
  };
}

using Outcome = ProgramOutcome;

Outcome outcome(int radio_code, std::string line1, std::string line2) {
  Outcome o;
  o.radio_code = radio_code;
  o.line1 = std::move(line1);
  o.line2 = std::move(line2);
  return o;
}

// Reads the radio's codeplug, the radio already prepared; 0 or the radio
// result of the read that failed.
int read_backup(App& app, codeplug::Image& backup, const PassHooks& hooks) {
  if (hooks.begin) hooks.begin(Stage::backing_up);
  return read_image_blocks(app, backup, codeplug::image_size, backup_block, Stage::backing_up,
                           hooks);
}

// The backup file on the data drive; the io code.
int save_backup(App& app, const codeplug::Image& backup, std::string& name) {
  platform::Disk& disk = app.m.disk;
  int code = disk.make_dir(backup_dir(app));
  // name is set only once the file is there whole.
  if (code == platform::io::ok)
    code = platform::write_new_file(disk, backup_names(app, backup), backup.data(), backup.size(),
                                    name);
  app.ui.io_error = code;
  return code;
}

// The radio addresses of the blocks of a mask, lowest first.
std::vector<int> block_addresses(BlockMask blocks) {
  std::vector<int> out;
  for (int b = 0; b < program_blocks; ++b)
    if (blocks & (1u << b)) out.push_back(program_start + b * program_block);
  return out;
}

// A block of a pass: its radio address and length.
struct PassBlock {
  int at, len;
};

// The blocks of the masks: the programmed part's, then the softpot blocks.
std::vector<PassBlock> pass_blocks(BlockMask blocks, BlockMask softpots = 0) {
  std::vector<PassBlock> out;
  for (int at : block_addresses(blocks)) out.push_back({at, program_block});
  for (int b = 0; b < softpot_block_count; ++b)
    if (softpots & (1u << b)) out.push_back({softpot_block_at[b], softpot_block_len});
  return out;
}

// The writes of the blocks given; 0 or the radio result of the write that
// failed.
int write_blocks(App& app, const PassHooks& hooks, BlockMask blocks, BlockMask softpots = 0) {
  radio::Link& link = app.link;
  const radio::Radio r{link, app.m};
  if (hooks.begin) hooks.begin(Stage::programming);
  const std::vector<PassBlock> all = pass_blocks(blocks, softpots);
  const int n = static_cast<int>(all.size());
  for (int k = 0; k < n; ++k) {
    const PassBlock b = all[static_cast<std::size_t>(k)];
    if (hooks.before) hooks.before(Stage::programming, k + 1, n);
    std::copy_n(app.cp.codeplug_image.begin() + b.at, b.len, link.radio_buf.begin() + 1);
    if (const int code = radio::write_memory(r, static_cast<uint16_t>(b.at), b.len); code != 0)
      return code;
    if (hooks.done) hooks.done(Stage::programming, k + 1, n);
  }
  return 0;
}

// The written blocks read back and compared with the image.
Outcome verify_blocks(App& app, const PassHooks& hooks, BlockMask blocks, BlockMask softpots = 0) {
  if (hooks.begin) hooks.begin(Stage::verifying);
  const std::vector<PassBlock> all = pass_blocks(blocks, softpots);
  const int n = static_cast<int>(all.size());
  for (int k = 0; k < n; ++k) {
    const PassBlock b = all[static_cast<std::size_t>(k)];
    if (hooks.before) hooks.before(Stage::verifying, k + 1, n);
    const ReadBack back =
        read_back(app, static_cast<uint16_t>(b.at),
                  std::span<const uint8_t>(app.cp.codeplug_image).subspan(b.at, b.len));
    if (back.radio_code != 0)
      return outcome(back.radio_code, failed_text, "Could Not Read Back to Verify");
    if (back.differs_at >= 0) return outcome(0, failed_text, verify_failed_text(back.differs_at));
    if (hooks.done) hooks.done(Stage::verifying, k + 1, n);
  }
  return {};
}

// The codeplug read from this very radio in this run, when nothing has been
// written to a radio since: it is what the radio holds, so the backup need
// not be read again.
const codeplug::Image* backup_in_memory(const App& app, const std::string& radio_serial) {
  const auto& copy = app.cp.radio_copy;
  if (!copy || radio_serial.empty() || copy->serial != radio_serial ||
      copy->writes != app.link.memory_writes)
    return nullptr;
  return &copy->image;
}

}  // namespace

std::string RadioBackup::why() const {
  if (no_memory) return "Not Enough Memory for the Backup";
  if (radio_code != 0) return "Backup Read Failed, Radio Unchanged";
  return ui::io_error_text(io);
}

std::string RadioBackup::headline(const std::string& failed) const {
  return radio_code != 0 ? failed : "No Backup Saved: Radio Not Programmed";
}

BlockMask differing_blocks(const codeplug::Image& radios, const codeplug::Image& ours) {
  BlockMask out = 0;
  for (int b = 0; b < program_blocks; ++b) {
    const auto at = program_start + b * program_block;
    if (!std::equal(radios.begin() + at, radios.begin() + at + program_block, ours.begin() + at))
      out = static_cast<BlockMask>(out | (1u << b));
  }
  return out;
}

std::optional<BlockMask> blocks_to_write(const App& app, const std::string& radio_serial) {
  const codeplug::Image* radios = backup_in_memory(app, radio_serial);
  if (!radios) return std::nullopt;
  return differing_blocks(*radios, app.cp.codeplug_image);
}

int block_count(BlockMask blocks) { return static_cast<int>(block_addresses(blocks).size()); }

BlockMask differing_softpot_blocks(const codeplug::Image& radios, const codeplug::Image& ours) {
  BlockMask out = 0;
  for (int b = 0; b < softpot_block_count; ++b) {
    const auto at = softpot_block_at[b];
    if (!std::equal(radios.begin() + at, radios.begin() + at + softpot_block_len,
                    ours.begin() + at))
      out = static_cast<BlockMask>(out | (1u << b));
  }
  return out;
}

codeplug::Image with_programmed_part(const codeplug::Image& radio, const codeplug::Image& from) {
  codeplug::Image out = radio;
  std::copy_n(from.begin() + program_start, program_bytes, out.begin() + program_start);
  return out;
}

std::string blocks_text(BlockMask blocks) {
  std::string s;
  for (int b = 0; b < program_blocks; ++b)
    if (blocks & (1u << b)) s += (s.empty() ? "" : ", ") + std::to_string(b + 1);
  return (block_count(blocks) == 1 ? "block " : "blocks ") + s + " of " +
         std::to_string(program_blocks);
}

namespace {

// The radio's codeplug for its backup, not yet on disk: this run's read of
// the same radio when it stands, else read now.
RadioBackup take_backup(App& app, const std::string& radio_serial, const PassHooks& hooks,
                        codeplug::WorkingImage& image) {
  RadioBackup b;
  const codeplug::Image* kept = backup_in_memory(app, radio_serial);
  if (!image)
    b.no_memory = true;
  else if (kept)
    *image = *kept;
  else if (int code = read_backup(app, *image, hooks); code != 0)
    b.radio_code = code;
  else if (!radio_serial.empty())
    app.cp.radio_copy = codeplug::State::RadioCopy{*image, radio_serial, app.link.memory_writes};
  if (b.ok()) b.image = *image;
  return b;
}

// The backup taken, to its file.
void keep_backup(App& app, const std::string& radio_serial, const codeplug::Image& image,
                 RadioBackup& b) {
  if (b.ok()) b.io = save_backup(app, image, b.file);
  if (b.ok() && app.cp.radio_copy && !radio_serial.empty()) b.writes = app.link.memory_writes;
}

}  // namespace

RadioBackup backup_radio_codeplug(App& app, const std::string& radio_serial,
                                  const PassHooks& hooks) {
  codeplug::WorkingImage image(app.m.memory);
  RadioBackup b = take_backup(app, radio_serial, hooks, image);
  if (b.ok()) keep_backup(app, radio_serial, *image, b);
  return b;
}

std::optional<codeplug::Image> image_after_write(const App& app, const RadioBackup& backup,
                                                 std::initializer_list<WrittenBytes> written) {
  if (!backup.image) return std::nullopt;
  codeplug::Image after = *backup.image;
  for (const WrittenBytes& w : written)
    std::copy_n(app.cp.codeplug_image.begin() + w.at, w.count, after.begin() + w.at);
  return after;
}

void keep_verified_write(App& app, const RadioBackup& backup,
                         std::initializer_list<WrittenBytes> written) {
  auto& copy = app.cp.radio_copy;
  if (backup.writes < 0 || !copy || copy->writes != backup.writes) return;
  for (const WrittenBytes& w : written)
    std::copy_n(app.cp.codeplug_image.begin() + w.at, w.count, copy->image.begin() + w.at);
  copy->writes = app.link.memory_writes;
}

ProgramOutcome programming_pass(App& app, const PassHooks& hooks, const std::string& radio_serial,
                                Blocks which, bool softpots) {
  radio::OpenPass open(radio::Radio{app.link, app.m});
  Outcome out;

  // Until the first write a signal stops the pass at once: the radio is as it was.
  platform::BeforeFirstWrite nothing_written;
  codeplug::WorkingImage radios(app.m.memory);
  RadioBackup backup = take_backup(app, radio_serial, hooks, radios);
  if (backup.ok() && hooks.compose) {
    if (!hooks.compose(*radios)) {
      out = outcome(0, failed_text, "Nothing Written");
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
    out = outcome(backup.radio_code, backup.headline(failed_text), backup.why());
    out.after = backup.image;  // read but not kept: nothing was written
  } else if (unchanged) {
    out.unchanged = true;
    out.after = backup.image;  // what it was read to hold
  } else {
    if (hooks.backup_kept) hooks.backup_kept(backup_file);
    // Recorded before the first block: a run stopped in the middle leaves the write in the
    // radio's history, with what the radio held and which blocks it may now hold.
    store::Event writing = radio_event(app, app.recorder.write_kind, "");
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
    if (int code = write_blocks(app, hooks, blocks, softpot_blocks); code != 0)
      out = outcome(code, failed_text, "");
    else
      out = verify_blocks(app, hooks, blocks, softpot_blocks);
    // The blocks not written already held these bytes: the whole part stands.
    if (out.line1.empty()) {
      if (softpots) {
        const WrittenBytes part[] = {{program_start, program_bytes},
                                     {softpot_block_at[0], softpot_block_len},
                                     {softpot_block_at[1], softpot_block_len}};
        keep_verified_write(app, backup, {part[0], part[1], part[2]});
        out.after = image_after_write(app, backup, {part[0], part[1], part[2]});
      } else {
        keep_verified_write(app, backup, {{program_start, program_bytes}});
        out.after = image_after_write(app, backup, {{program_start, program_bytes}});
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

std::vector<ConsistencyProblem> consistency_problems(const codeplug::State& cp) {
  const bool emergency = codeplug::has_feature(cp.model_text, codeplug::Feature::emg_address_check);
  std::vector<ConsistencyProblem> found;
  for (int n = 1; n <= L::system_count; ++n) {
    if (!codeplug::system_in_use(cp, n)) continue;
    const codeplug::sys_rec& s = cp.rdb[n];
    const codeplug::FleetMap general = fleet_map(s.fleet_id, s.size_code, s.indiv_id);
    if (general != codeplug::FleetMap::consistent)
      found.push_back({general == codeplug::FleetMap::invalid_size_code
                           ? Consistency::general_size_code
                           : Consistency::general,
                       n});
    if (!emergency) continue;
    const codeplug::FleetMap emg = fleet_map(s.emg_fleet_id, s.emg_size_code, s.emg_indiv_id);
    if (emg == codeplug::FleetMap::invalid_size_code)
      found.push_back({Consistency::emergency_size_code, n});
    else if (emg == codeplug::FleetMap::inconsistent || !emergency_subfleet_fits(s))
      found.push_back({Consistency::emergency, n});
  }
  return found;
}

bool consistency_check(App& app) {
  const auto found = consistency_problems(app.cp);
  for (const ConsistencyProblem& p : found) consistency_window(app, p.fault, p.system);
  return found.empty();
}

namespace {
RadioMatch read_failed(int code) {
  RadioMatch m;
  m.radio_code = code;
  return m;
}
RadioMatch mismatched(Mismatch what, std::string ours, std::string radios) {
  RadioMatch m;
  m.mismatch = what;
  m.ours = std::move(ours);
  m.radios = std::move(radios);
  return m;
}
}  // namespace

RadioMatch radio_match(App& app) {
  codeplug::State& cp = app.cp;
  const radio::Radio r{app.link, app.m};
  if (!cp.from_disk) {
    const std::string version = radio::read_radio_sw_version(r);
    if (app.link.radio_result != 0) return read_failed(app.link.radio_result);
    if (version != cp.radio_sw_version)
      return mismatched(Mismatch::version, cp.radio_sw_version, version);
  }
  const std::string model = radio::read_model(r);
  if (app.link.radio_result != 0) return read_failed(app.link.radio_result);
  if (model != cp.model_text) return mismatched(Mismatch::model, cp.model_text, model);
  const std::string serial = radio::read_serial(r);
  if (app.link.radio_result != 0) return read_failed(app.link.radio_result);
  const std::string ours = cp.from_disk ? cp.codeplug_serial : cp.serial_text;
  if (serial != ours) return mismatched(Mismatch::serial, ours, serial);
  RadioMatch same;
  same.radios = serial;
  return same;
}

bool radio_match_check(App& app) {
  const RadioMatch m = radio_match(app);
  if (m.radio_code != 0)
    radio::show_bus_error(app.link, m.radio_code);
  else if (m.mismatch != Mismatch::none)
    mismatch_window(app, m.mismatch, m.ours, m.radios);
  else
    app.cp.checked_serial = m.radios;  // this radio, for the backup of the pass that follows
  return m.ok();
}

namespace {

// The progress of a programming pass on the screen: the stage's text, the
// scale, and the screen shown before each block goes on the bus.
PassHooks screen_hooks(App& app) {
  ui::Ui& u = app.ui;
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
  h.before = [&app](Stage, int, int) { app.m.present(); };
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

bool record_programming(App& app, store::EventKind kind, const std::string& radio_serial,
                        const ProgramOutcome& out, const std::string& plan_name,
                        const std::string& plan_digest) {
  store::Event e = radio_event(
      app, kind,
      out.unchanged
          ? (out.unchanged_note.empty() ? std::string(already_holds_text) : out.unchanged_note)
      : out.complete() ? std::string("programmed and verified")
                       : out.line1 + (out.line2.empty() ? "" : ": " + out.line2));
  if (!radio_serial.empty()) e.serial = platform::trim(radio_serial);
  e.before = out.before;
  e.after = out.after;
  e.plan_name = plan_name;
  e.plan_digest = plan_digest;
  return app.recorder.record(std::move(e));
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
    set_status(u, failed_text, "");
  } else {
    const Outcome out = programming_pass(app, screen_hooks(app), radio_serial);
    pass.end();
    set_message(u, "", "");
    if (out.radio_code != 0) {
      ui::funkey(u, ui::legend::error_window);
      radio::show_bus_error(app.link, out.radio_code);
    }
    if (out.line1.empty()) {
      mark_codeplug_clean(app);
      set_status(u, "Program Codeplug Complete", radio::retries_note(app.link, retries));
      ui::gotoxy(u, 25, 8);
      ui::wrstr(u, "System Data Uploaded to Radio");
    } else {
      if (out.radio_code == 0) ui::beep(u);  // no window: make the status lines noticed
      set_status(u, out.line1, out.line2);
    }
    record_programming(app, store::EventKind::program, radio_serial, out);
  }
  ui::delay(u, 2000);
  ui::exit(u, kept, legend);
  show_record_failure(app);
}

}  // namespace transfer
