// The Get/Save/Program menu: read the codeplug from the radio or a file,
// save it to a file, program it into the radio.  Saving and programming
// first check the trunking values and pack the edited database into the
// image, so what leaves the program is what the technician sees.
#include "transfer/get_save_program_menu.hpp"

#include <string>
#include <utility>
#include <vector>

#include "checks/checks.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/workimg.hpp"
#include "report/help.hpp"
#include "state/unsaved.hpp"
#include "transfer/archive.hpp"
#include "transfer/codeplug_read.hpp"
#include "transfer/programming.hpp"
#include "ui/menu.hpp"
#include "ui/notice.hpp"
#include "ui/ui.hpp"

namespace transfer {

namespace {

constexpr int menu_legend = ui::legend::get_save_program;

// A warning that ends the option: a window until F10.
void option_warning(ui::Ui& u, std::vector<std::string> body) {
  ui::show_notice(u, ui::warning({.body = std::move(body),
                                  .footer = "PRESS <F10> TO EXIT FROM THIS OPTION",
                                  .legend = ui::legend::error_window,
                                  .clear = true,
                                  .end_keys = {ui::k_f10}}));
}

// Nothing to save or program yet.
void read_first_warning(ui::Ui& u) {
  option_warning(u, {"           You must first read the codeplug",
                     "           from either the radio or the disk",
                     "           before you can program it into a radio."});
  ui::funkey(u, menu_legend);
}

// A radio read that failed its block checksums twice: the window the
// checks at the main menu show for the block, without the offer to
// reprogram (the radio itself may well be sound), and nothing leaves the
// program.  True when the image is refused.
bool damaged_read_refused(ui::Ui& u, const codeplug::State& cp) {
  const int damage = cp.read_damage;
  if (damage == 0) return false;
  if (damage < 100) {
    codeplug::check_window(u, cp, damage, {}, false);
  } else {
    option_warning(u, {"           Invalid Checksum found in System " +
                           std::to_string(damage - 100) + " Block",
                       "           of the Codeplug read from the radio.",
                       "           Read the codeplug from the radio again."});
  }
  ui::funkey(u, menu_legend);
  return true;
}

// The edited database packed into codeplug_image with fresh checksums;
// false when no working buffer can be had.  Saving or programming the image
// without the edits would hand out something other than what the screens
// show, so the caller then gives up.
bool pack_image(App& app) {
  ui::Ui& u = app.ui;
  codeplug::WorkingImage buf(app.m.memory);
  if (!buf) {
    ui::gotoxy(u, 9, 13);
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
  if (damaged_read_refused(app.ui, app.cp)) return true;
  if (!consistency_check(app.ui, app.cp)) return false;
  if (pack_image(app)) save_disk_file(app, menu_legend);
  return true;
}

bool program_path(App& app) {
  if (!app.cp.codeplug_obtained) {
    read_first_warning(app.ui);
    return true;
  }
  if (damaged_read_refused(app.ui, app.cp)) return true;
  if (!consistency_check(app.ui, app.cp)) return false;
  if (!radio_match_check(app)) {
    ui::funkey(app.ui, menu_legend);
    return true;
  }
  if (pack_image(app)) program_codeplug(app, menu_legend);
  return true;
}

}  // namespace

void get_save_program_menu(App& app, int legend) {
  auto obtained = [&app](bool got) {
    if (got) app.current_system = 1;
    return ui::MenuFlow::stay;
  };
  auto go_on = [](bool stay) { return stay ? ui::MenuFlow::stay : ui::MenuFlow::leave; };
  const ui::Menu menu{
      "GET/SAVE/PROG",
      menu_legend,
      {"F1  - Help", "F2  - Read Codeplug Data from Radio",
       "F3  - Get Codeplug Data from Disk File", "F4  ", "F5  ", "F6  ",
       "F7  - Save Codeplug Data to Disk File ", "F8  - Program System Data into Radio ", "F9  ",
       "F10 - Exit to Main Menu"},
      {{ui::k_f1,
        [&] {
          report::help_menu(app, menu_legend, "Get/Save/Prog Menu Help", "load.hlp", 2);
          return ui::MenuFlow::stay;
        }},
       {ui::k_f2,
        [&] {
          read_radio_codeplug(app, menu_legend);
          return obtained(app.cp.codeplug_obtained);
        }},
       {ui::k_f3, [&] { return obtained(read_disk_file(app, menu_legend)); }},
       {ui::k_f7, [&] { return go_on(save_path(app)); }},
       {ui::k_f8, [&] { return go_on(program_path(app)); }},
       {ui::k_f10, [] { return ui::MenuFlow::leave; }},
       {ui::k_escape, [] { return ui::MenuFlow::leave; }}},
      // Reading the radio or a file replaces the codeplug in memory.
      [&app] { show_unsaved_note(app.ui, unsaved_changes(app.cp, app.clean)); },
      false,
  };
  ui::run_menu(app.ui, menu, legend, &app.exit_to_main);
}

}  // namespace transfer
