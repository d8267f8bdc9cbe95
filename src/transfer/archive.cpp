// Codeplug archive files: the name prompts, the overwrite window, the data
// and backup passes of a save with their block counter and scale, and the
// read of a file back into memory.
//
// A save never destroys the archive it replaces: the name is tested without
// touching an existing file, and the bytes go to a temporary file that is
// renamed over the name only once all 512 are on the medium.  A failing data
// drive is reported on the status lines and the technician is back in the
// menu with the codeplug still in memory.
#include "transfer/archive.hpp"

#include <cctype>
#include <string>

#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/workimg.hpp"
#include "platform/cp437.hpp"
#include "platform/disk.hpp"
#include "platform/safe_write.hpp"
#include "report/help.hpp"
#include "state/model_header.hpp"
#include "state/unsaved.hpp"
#include "ui/line_editor.hpp"
#include "ui/notice.hpp"
#include "ui/scale.hpp"
#include "ui/ui.hpp"

namespace transfer {

namespace {

namespace io = platform::io;

constexpr int file_blocks = 32;
constexpr int file_block = 16;
constexpr int name_width = 30;

constexpr const char* name_prompt1 = "Type in Codeplug Disk file name;";
constexpr const char* name_prompt2 = "File name may include path name.";
constexpr const char* invalid_name = "INVALID FILE NAME";
constexpr const char* not_saved = "Codeplug Not Saved to Disk";
constexpr const char* longer_file = "Longer than archive: first 512 used";

// A screen of its own: its title in the title area, its legend, the work
// window cleared.  The caller keeps the title to go back to.
void open_screen(ui::Ui& u, std::string_view title, int legend) {
  u.screen_title = std::string(title);
  std::string unused;
  ui::enter(u, unused, "", legend);
}

void heading(ui::Ui& u, std::string_view text) {
  ui::gotoxy(u, 30, 2);
  ui::wrstr(u, text);
  ui::gotoxy(u, 30, 3);
  ui::wrstr(u, platform::cp437::run(19, platform::cp437::line_h));
}

void show_model(App& app) {
  show_model_header(app);
  ui::window(app.ui, ui::win_work);  // the header leaves the whole screen selected
}

char drive_letter(std::string_view drive) {
  return drive.empty() ? '\0'
                       : static_cast<char>(std::toupper(static_cast<unsigned char>(drive[0])));
}

bool has_own_drive(std::string_view name) { return name.size() >= 2 && name[1] == ':'; }

// Writes one copy of the codeplug in 32 blocks of 16 bytes, the counter and
// the scale following the blocks; the io code.  The copy replaces the file
// only when all 512 bytes are written.
int write_pass(platform::Disk& disk, ui::Ui& u, std::string_view name, const codeplug::Image& buf) {
  const int code =
      platform::write_file_safely(disk, name, buf.data(), buf.size(), file_block, [&](int b) {
        ui::gotoxy(u, 47, 8);
        ui::wrstr(u, ui::encint(b, 2, ' '));
        ui::scale_step(u, b, file_blocks);
      });
  u.io_error = code;
  return code;
}

void no_space(ui::Ui& u) {
  ui::beep(u);
  set_status(u, "Insufficient Disk Space", "");
  ui::delay(u, 2000);
}

// The overwrite window; true when the technician answers Y.
bool overwrite_accepted(ui::Ui& u) {
  set_message(u, "", "");
  const bool yes =
      ui::show_notice(u, ui::warning({.right = 74,
                                      .body = {"           File already exists, and will be",
                                               "           overwritten should you choose to",
                                               "           continue.                   "},
                                      .footer = "PRESS Y TO CONTINUE, ANY OTHER KEY TO QUIT",
                                      .legend = ui::legend::notice}))
          .yes();
  if (!yes) {
    set_message(u, name_prompt1, name_prompt2);
    ui::funkey(u, ui::legend::file_name_prompt);
  }
  return yes;
}

// What ended a name prompt.
enum class Prompt { accepted, again, leave };

// The help of a name prompt.
struct PromptHelp {
  const char* title;
  const char* file;
};
constexpr PromptHelp save_help{"Save Disk File Menu Help", "disksv.hlp"};
constexpr PromptHelp read_help{"Read Disk File Menu Help", "diskrd.hlp"};
constexpr int prompt_legend = ui::legend::file_name_prompt;

// The keys that end the edit of a name, for both prompts.
Prompt name_key(App& app, ui::key_code key, const PromptHelp& help) {
  switch (key) {
    case ui::k_f1:
      report::help_menu(app, prompt_legend, help.title, help.file, 1);
      if (app.exit_to_main) return Prompt::leave;
      ui::funkey(app.ui, prompt_legend);
      set_message(app.ui, name_prompt1, name_prompt2);
      set_status(app.ui, "", "");
      return Prompt::again;
    case ui::k_escape:
      app.exit_to_main = true;
      return Prompt::leave;
    case ui::k_f10:
      return Prompt::leave;
    case ui::k_enter:
    case ui::k_tab:
      return Prompt::accepted;
    default:
      ui::beep(app.ui);
      return Prompt::again;
  }
}

// The name of the file to save, until one is usable or the technician
// leaves; full gets the name with its drive.
bool save_name_prompt(App& app, std::string& name, std::string& full) {
  ui::Ui& u = app.ui;
  for (;;) {
    ui::gotoxy(u, 9, 8);
    ui::wrstr(u, "Name of Archive Disk File: ");
    ui::key_code key = ui::k_none;
    ui::edit_field(u, name, true, name_width, 42, 8, key);
    set_status(u, "", "");
    const Prompt p = name_key(app, key, save_help);
    if (p == Prompt::leave) return false;
    if (p == Prompt::again) continue;

    const std::string typed = trim_name(name);
    if (refused_for_saving(typed)) {
      set_status(u, invalid_name, "");
      name.clear();
      continue;
    }
    full = full_archive_name(typed, app.settings.data_drive);
    const int drive = platform::Disk::drive_of(full);
    if (drive < 0) {  // a letter that is no drive of this computer
      set_status(u, invalid_name, "");
      continue;
    }
    if (ui::exist(u, full)) {
      if (app.m.disk.file_size(full) == 0 && !ui::hasspace(u, drive)) {
        no_space(u);
        continue;
      }
      if (!overwrite_accepted(u)) continue;
    } else if (!ui::hasspace(u, drive)) {
      no_space(u);
      continue;
    }
    // Creatable, tested without truncating the file it may replace.
    u.io_error = app.m.disk.can_create(full);
    if (u.io_error != io::ok) {
      // A name that cannot be is told as such; a disk that refuses a good
      // name (read-only, protected, out of room) with its I/O error text.
      if (u.io_error == io::invalid_name || u.io_error == io::not_found)
        set_status(u, invalid_name, "");
      else
        set_status(u, not_saved, ui::io_error_text(u.io_error));
      continue;
    }
    return true;
  }
}

// The copy on the backup drive: best effort, every failure on the status
// lines and the save goes on.
void backup_pass(App& app, std::string_view typed, const codeplug::Image& buf) {
  ui::Ui& u = app.ui;
  const std::string name =
      backup_archive_name(typed, app.settings.data_drive, app.settings.backup_drive);
  if (name.empty()) return;
  ui::scale_init(app.ui);
  ui::gotoxy(u, 29, 8);
  ui::wrstr(u, "Uploading Codeplug Data ... ");
  u.io_error = app.m.disk.can_create(name);
  if (u.io_error != io::ok) {
    set_status(u, "Path Not Found in Backup Disk", "File Not Backedup.");
    ui::delay(u, 2000);
    return;
  }
  if (!ui::hasspace(u, platform::Disk::drive_of(name)) && !ui::exist(u, name)) {
    ui::beep(u);
    set_status(u, "Insufficient Disk Space", "File Not Backed Up");
    ui::delay(u, 2000);
    return;
  }
  set_message(u, "Writing Codeplug to Backup ", "Storage Device. Please Wait");
  if (const int code = write_pass(app.m.disk, app.ui, name, buf); code != io::ok) {
    ui::beep(u);
    set_status(u, ui::io_error_text(code), "File Not Backed Up");
  }
  ui::delay(u, 2000);
}

// The name of the file to read, until an existing file with something in it
// is named or the technician leaves.
bool read_name_prompt(App& app, std::string& name, std::string& full) {
  ui::Ui& u = app.ui;
  for (;;) {
    ui::gotoxy(u, 4, 8);
    ui::wrstr(u, "        Name of Codeplug file to Read   : ");
    ui::key_code key = ui::k_none;
    ui::edit_field(u, name, true, name_width, 47, 8, key);
    set_status(u, "", "");
    const Prompt p = name_key(app, key, read_help);
    if (p == Prompt::leave) return false;
    if (p == Prompt::again) continue;

    const std::string typed = trim_name(name);
    if (refused_for_reading(typed)) {
      ui::funkey(u, ui::legend::file_name_prompt);
      set_status(u, "", invalid_name);
      continue;
    }
    full = full_archive_name(typed, app.settings.data_drive);
    // A name mistyped or an empty file leaves the image untouched: the
    // codeplug in memory stays usable.
    if (!ui::exist(u, full)) {
      show_model(app);
      ui::funkey(u, ui::legend::file_name_prompt);
      // A FIFO or a device is not a file to read.
      set_status(u, full,
                 u.io_error == io::invalid_device ? ui::io_error_text(u.io_error)
                                                  : "DATA FILE DOES NOT EXIST");
      continue;
    }
    if (app.m.disk.file_size(full) == 0) {
      show_model(app);
      ui::funkey(u, ui::legend::file_name_prompt);
      set_status(u, "", "DATA FILE IS EMPTY");
      continue;
    }
    // The codeplug in memory is given up only when the file has been read
    // whole.
    return true;
  }
}

// Reads the file into a working image; a file of 512 bytes or more becomes
// the codeplug in memory, a shorter one changes nothing.  True when a file
// longer than an archive gave its first 512 bytes.
bool read_pass(App& app, const std::string& full) {
  ui::Ui& u = app.ui;
  codeplug::State& cp = app.cp;
  platform::Disk& disk = app.m.disk;
  open_screen(u, "GET : READ DISK CODEPLUG", 10);
  heading(u, "READ CODEPLUG FILE");
  codeplug::WorkingImage buf(app.m.memory);
  if (!buf) {
    ui::wrstr(u, "Could not allocate " + std::to_string(codeplug::image_size));
    return false;
  }
  buf->fill(0xFF);
  ui::scale_init(app.ui);
  ui::gotoxy(u, 29, 8);
  ui::wrstr(u, "    Reading Codeplug Data ... ");
  set_message(u, "Reading Codeplug from Disk ...", "Please wait..");

  platform::Disk::File f;
  int code = disk.open_read(full, f);
  std::size_t total = 0;
  for (int b = 1; code == io::ok && b <= file_blocks; ++b) {
    ui::gotoxy(u, 47, 8);
    ui::wrstr(u, ui::encint(b, 2, ' '));
    std::size_t got = 0;
    code = disk.read(f, buf->data() + total, file_block, got);
    total += got;
    if (got > 0) ui::scale_step(app.ui, b, file_blocks);
    if (got < file_block) break;
  }
  if (f.is_open()) disk.close(f);
  u.io_error = code;

  if (code == io::ok && total == codeplug::image_size) {
    const bool longer = disk.file_size(full) > static_cast<int64_t>(codeplug::image_size);
    cp.codeplug_image = *buf;
    cp.codeplug_obtained = true;
    cp.model_text = codeplug::model_text_of_code((*buf)[codeplug::layout::model_code_at]);
    cp.from_disk = true;
    cp.read_damage = 0;
    ui::gotoxy(u, 29, 8);
    ui::wrstr(u, "Codeplug Data downloaded       ");
    show_model(app);
    set_message(u, "", "");
    set_status(u, "Codeplug Read Complete", longer ? longer_file : "");
    ui::delay(u, 2000);
    codeplug::unpack(cp, *buf);
    mark_codeplug_clean(app.clean, app.cp);
    cp.archive_name = full;
    return longer;
  }
  // The codeplug held before, edits included, stays as it was.
  ui::funkey(u, ui::legend::file_name_prompt);
  set_status(u, "", code == io::ok ? "UNEXPECTED END OF FILE OCCURRED " : ui::io_error_text(code));
  ui::wait_keys(u, {ui::k_f10}, true);
  return false;
}

}  // namespace

std::string trim_name(std::string_view typed) {
  const auto first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = typed.find_last_not_of(' ');
  return std::string(typed.substr(first, last - first + 1));
}

std::string full_archive_name(std::string_view name, std::string_view data_drive) {
  if (has_own_drive(name) || data_drive.empty()) return std::string(name);
  return std::string(1, drive_letter(data_drive)) + ":" + std::string(name);
}

std::string backup_archive_name(std::string_view name, std::string_view data_drive,
                                std::string_view backup_drive) {
  if (has_own_drive(name) && drive_letter(name) != drive_letter(data_drive)) return {};
  return full_archive_name(has_own_drive(name) ? name.substr(2) : name, backup_drive);
}

bool refused_for_saving(std::string_view name) { return name == "CON" || name == "CON:"; }

bool refused_for_reading(std::string_view name) {
  return refused_for_saving(name) || name == "PRN" || name == "PRN:";
}

void save_disk_file(App& app, int legend) {
  ui::Ui& u = app.ui;
  codeplug::State& cp = app.cp;
  const std::string kept = u.screen_title;
  open_screen(u, "GET/SAVE/PROG: SAVE DISK FILE", 7);
  set_message(u, name_prompt1, name_prompt2);
  std::string name(12, ' '), full;
  if (!save_name_prompt(app, name, full)) {
    ui::exit(u, kept, legend);
    return;
  }

  codeplug::compute_checksums(cp.codeplug_image);
  open_screen(u, "SAVE : SAVE DISK CODEPLUG", 10);
  heading(u, "SAVE CODEPLUG FILE ");
  // Why the codeplug is not on disk, for the status lines of the menu.
  std::string failure;
  codeplug::WorkingImage buf(app.m.memory);
  if (!buf) {
    failure = "Could not allocate " + std::to_string(codeplug::image_size);
    ui::wrstr(u, failure);
  } else {
    *buf = cp.codeplug_image;
    ui::scale_init(app.ui);
    ui::gotoxy(u, 29, 8);
    ui::wrstr(u, "Uploading Codeplug Data ... ");
    set_message(u, "Writing Codeplug to Disk ...", "Please Wait");
    const int code = write_pass(app.m.disk, app.ui, full, *buf);
    if (code != io::ok) {
      failure = ui::io_error_text(code);
      ui::beep(u);
      set_status(u, not_saved, failure);
    }
    ui::delay(u, 2000);
    if (code == io::ok) {
      mark_codeplug_clean(app.clean, app.cp);
      backup_pass(app, trim_name(name), *buf);
      ui::gotoxy(u, 29, 8);
      ui::wrstr(u, "Codeplug Data uploaded       ");
    }
  }
  ui::exit(u, kept, legend);
  // The failure stays in sight on the menu until the next step.
  if (!failure.empty()) set_status(u, not_saved, failure);
}

bool read_disk_file(App& app, int legend) {
  ui::Ui& u = app.ui;
  const std::string kept = u.screen_title;
  open_screen(u, "GET/SAVE/PROG: READ DISK FILE", 7);
  set_message(u, name_prompt1, name_prompt2);
  show_unsaved_note(app.ui, unsaved_changes(app.cp, app.clean));
  std::string name(12, ' '), full;
  const bool longer = read_name_prompt(app, name, full) && read_pass(app, full);
  set_status(u, "", "");
  ui::exit(u, kept, legend);
  // Bytes past the archive were left out: that stays in sight on the menu.
  if (longer) set_status(u, "Codeplug Read Complete", longer_file);
  return app.cp.codeplug_obtained;
}

}  // namespace transfer
