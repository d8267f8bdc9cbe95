// The Get/Save/Program menu: read the codeplug from the radio or a file,
// save it to a file, program it into the radio.  Saving and programming
// first check the trunking values and pack the edited database into the
// image, so what leaves the program is what the technician sees.
#include "transfer/gsp_menu.hpp"

#include <string>

#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/workimg.hpp"
#include "transfer/archive.hpp"
#include "transfer/progcp.hpp"
#include "transfer/rdcodepl.hpp"
#include "ui/ui.hpp"

namespace transfer {

namespace {

constexpr int menu_legend = 21;

struct MenuLine {
  int row;
  const char* text;
};
constexpr MenuLine menu_lines[] = {
    {3, "F1  - Help"},
    {4, "F2  - Read Codeplug Data from Radio"},
    {5, "F3  - Get Codeplug Data from Disk File"},
    {6, "F4  "},
    {7, "F5  "},
    {8, "F6  "},
    {9, "F7  - Save Codeplug Data to Disk File "},
    {10, "F8  - Program System Data into Radio "},
    {11, "F9  "},
    {12, "F10 - Exit to Main Menu"},
};

// Nothing to save or program yet: a window until F10.
void read_first_warning(ui::Ui& u) {
  ui::set_message(u, "", "");
  ui::set_status(u, "", "");
  ui::funkey(u, 24);
  ui::pop(u, 9, 7, 70, 18);
  ui::gotoxy(u, 2, 1);
  ui::wrstr(u, "                      WARNING");
  ui::gotoxy(u, 2, 4);
  ui::wrstr(u, "           You must first read the codeplug");
  ui::gotoxy(u, 2, 5);
  ui::wrstr(u, "           from either the radio or the disk");
  ui::gotoxy(u, 2, 6);
  ui::wrstr(u, "           before you can program it into a radio.");
  ui::gotoxy(u, 10, 10);
  ui::wrstr(u, "PRESS <F10> TO EXIT FROM THIS OPTION");
  ui::key_code k = ui::k_none;
  while (k != ui::k_f10) ui::keyin(u, k, 7);
  ui::closepop(u);
  ui::funkey(u, menu_legend);
  ui::normal_colour(u);
}

// The edited database packed into codeplug_image with fresh checksums;
// false when no working buffer can be had.  Saving or programming the image
// without the edits would hand out something other than what the screens
// show, so the caller then gives up.
bool pack_image(App& app) {
  ui::Ui& u = app.ui;
  codeplug::WorkingImage buf(app.m.memory);
  if (!buf) {
    ui::wrstr(u, "Could not allocate " + std::to_string(codeplug::image_size));
    return false;
  }
  codeplug::pack(app.cp, *buf);
  app.cp.codeplug_image = *buf;
  codeplug::compute_checksums(app.cp.codeplug_image);
  return true;
}

// F7 and F8; false when the menu is to be left.
bool save_path(App& app) {
  if (!app.cp.codeplug_obtained) {
    read_first_warning(app.ui);
    return true;
  }
  if (!consistency_check(app)) return false;
  if (pack_image(app)) save_disk_file(app, menu_legend);
  return true;
}

bool program_path(App& app) {
  if (!app.cp.codeplug_obtained) {
    read_first_warning(app.ui);
    return true;
  }
  if (!consistency_check(app)) return false;
  if (!radio_match_check(app)) {
    ui::funkey(app.ui, menu_legend);
    return true;
  }
  if (pack_image(app)) program_codeplug(app, menu_legend);
  return true;
}

}  // namespace

void get_save_prog_menu(App& app, int legend) {
  ui::Ui& u = app.ui;
  const std::string kept = u.screen_title;
  u.screen_title = "GET/SAVE/PROG";
  std::string unused;
  ui::enter(u, unused, "", menu_legend);

  bool stay = true;
  while (stay && !app.exit_to_main) {
    u.msg_line1 = "Press Function Key F1-F10 to Select";
    u.msg_line2.clear();
    ui::message(u);
    for (const auto& l : menu_lines) {
      ui::gotoxy(u, 9, l.row);
      ui::wrstr(u, l.text);
    }
    ui::keyin(u, u.menu_key, 7);
    ui::gotoxy(u, 9, 13);
    switch (u.menu_key) {
      case ui::k_f2:
        read_radio_codeplug(app, menu_legend);
        if (app.cp.codeplug_obtained) app.current_system = 1;
        break;
      case ui::k_f3:
        if (read_disk_file(app, menu_legend)) app.current_system = 1;
        break;
      case ui::k_f7:
        stay = save_path(app);
        break;
      case ui::k_f8:
        stay = program_path(app);
        break;
      case ui::k_f10:
      case ui::k_escape:
        stay = false;
        break;
      default:
        // F1 too: the help menu is not in this program yet.
        ui::beep(u);
        break;
    }
  }
  ui::exit(u, kept, legend);
}

}  // namespace transfer
