// The main program: start-up, the main menu loop, the exit confirmation and
// shutdown.
#include <string>

#include "alignment/service.hpp"
#include "checks/checks.hpp"
#include "radio/bus_driver.hpp"
#include "radio/bus_error_texts.hpp"
#include "radio/port_setup.hpp"
#include "radio/radio_commands.hpp"
#include "radio/tx_guard.hpp"
#include "report/codeplug_printout.hpp"
#include "report/help.hpp"
#include "shell/setup_screen.hpp"
#include "shell/shell.hpp"
#include "state/app.hpp"
#include "state/installation_file.hpp"
#include "state/keyed_marker.hpp"
#include "state/unsaved.hpp"
#include "transfer/get_save_program_menu.hpp"
#include "trunking/screens.hpp"
#include "ui/display_texts.hpp"
#include "ui/menu.hpp"
#include "ui/ui.hpp"

namespace shell {

namespace {
void service_path(App& app) {
  bool blocked = read_first(app.ui, app.cp, ui::legend::main_menu);
  if (blocked) return;
  codeplug::verify_checksums(app.cp, app.ui);
  codeplug::integrity_check(app, codeplug::purpose_service);
  if (!app.cp.may_align) return;
  // The radio's software version; a failed read keeps the version known so
  // far rather than the bytes of a broken reply.
  std::string version = radio::read_radio_sw_version(radio::Radio{app.link, app.m});
  if (app.link.radio_result != 0) {
    radio::show_bus_error(app.link, app.link.radio_result);
    ui::funkey(app.ui, ui::legend::main_menu);
    app.ui.menu_key = ui::k_none;
    return;
  }
  app.cp.radio_sw_version = version;
  codeplug::model_version_check(app.ui, app.cp, codeplug::purpose_service);
  if (!app.cp.may_align) return;
  alignment::service(app);
}

void change_view_path(App& app) {
  bool blocked = read_first(app.ui, app.cp, ui::legend::main_menu);
  if (blocked) return;
  codeplug::verify_checksums(app.cp, app.ui);
  codeplug::integrity_check(app, codeplug::purpose_view);
  if (!app.cp.may_view) return;
  codeplug::model_version_check(app.ui, app.cp, codeplug::purpose_view);
  if (!app.cp.may_view) return;
  trunking::trunking_menu(app, ui::legend::main_menu);
}

void print_path(App& app) {
  bool blocked = read_first(app.ui, app.cp, ui::legend::main_menu);
  if (blocked) return;
  codeplug::verify_checksums(app.cp, app.ui);
  codeplug::integrity_check(app, codeplug::purpose_print);
  if (!(app.cp.may_view && app.cp.may_align)) return;
  codeplug::model_version_check(app.ui, app.cp, codeplug::purpose_print);
  if (!(app.cp.may_view && app.cp.may_align)) return;
  report::print_codeplug(app);
}

void main_menu(App& app) {
  auto then_stay = [](auto&& step) {
    return [step] {
      step();
      return ui::MenuFlow::stay;
    };
  };
  const ui::Menu menu{
      "MAIN MENU",
      ui::legend::main_menu,
      {"F1  - Help", "F2  - Service ", "F3  - Get/Save/Program Codeplug Data",
       "F4  - Change/View Codeplug Data", "F5  - Print Codeplug Data", "F6  ", "F7  ", "F8  ",
       "F9  - Setup Computer Configuration ", "F10 - Exit Radio Programmer - Return to DOS"},
      {{ui::k_f1, then_stay([&app] {
          report::help_menu(app, ui::legend::main_menu, "Main Menu Help", "mainmenu.hlp", 12);
          if (app.exit_to_main) ui::funkey(app.ui, ui::legend::main_menu);
        })},
       {ui::k_f2, then_stay([&app] { service_path(app); })},
       {ui::k_f3, then_stay([&app] {
          transfer::get_save_program_menu(app, ui::legend::main_menu);
          recheck_codeplug(app);
        })},
       {ui::k_f4, then_stay([&app] { change_view_path(app); })},
       {ui::k_f5, then_stay([&app] { print_path(app); })},
       {ui::k_f9, then_stay([&app] { setup_screen(app, ui::legend::main_menu); })},
       {ui::k_f10,
        [&app] {
          confirm_exit(app.ui, unsaved_changes(app.cp, app.clean));
          return app.ui.menu_key == ui::k_leave ? ui::MenuFlow::leave : ui::MenuFlow::stay;
        }}},
      [&app] { app.exit_to_main = false; },
      true,
  };
  ui::menu_loop(app.ui, menu, nullptr);
}

// True when an earlier run left the radio keyed.
bool startup(App& app) {
  ui::Ui& u = app.ui;
  // 1. critical errors of the disk and printer come to our screen
  ui::install_critical_handler(u);
  // 2, 3
  app.cp.serial_text = " ";
  app.family_name = "KVR-350/S";
  app.settings.settings_loaded = false;
  u.io_error = 0;
  install_defaults(app.settings, app.ui.colours);
  // 4
  ui::cursor(u, false);
  // A radio left keyed by a run that was ended outright is dekeyed first.
  return alignment::keep_keyed_marker(app.tx_guard, app.m);
}

void open_rib_port(radio::Radio r, const Settings& s) {
  radio::set_rsp_start(r.link);
  radio::uart_init(r, s.rib_port, radio::rib_baud, radio::rib_lcr);
  radio::rib_calibrate(r);
}

void frame(App& app) {
  ui::Ui& u = app.ui;
  // 8 to 10
  ui::window(u, ui::win_full);
  ui::normal_colour(u);
  ui::clrwin(u);
  ui::setborder(u);
  ui::normal_colour(u);
  app.edition_tag = "ZARN";
  app.sw_version = "R01.00.01";
  app.sw_date = "19-OCT-88 ";
}
}  // namespace

void recheck_codeplug(App& app) {
  if (!app.cp.codeplug_obtained) return;
  show_model_header(app);
  codeplug::verify_checksums(app.cp, app.ui);
}

void confirm_exit(ui::Ui& u, bool changes) {
  ui::enter(u, u.saved_title, "", ui::legend::notice);
  u.msg_line1 = "Press Y To Exit,";
  u.msg_line2 = "Any Other Key to Continue";
  ui::message(u);
  show_unsaved_note(u, changes);
  ui::clrwin(u);
  ui::gotoxy(u, 25, 7);
  ui::wrstr(u, "Are You Sure You Wish To Exit?");
  ui::gotoxy(u, 25, 8);
  ui::wrstr(u, "Press Y to Exit, Any Other Key to Continue.");
  uint8_t scan = 0;
  uint8_t ch = ui::readkey_whole(u, &scan);
  if (ch == 'Y' || ch == 'y') {
    u.menu_key = ui::k_leave;
    ui::clrwin(u);
  } else {
    u.menu_key = ui::k_none;
    u.msg_line1 = ui::select_prompt;
    u.msg_line2.clear();
    ui::enter(u, u.saved_title, "", ui::legend::main_menu);
  }
  u.msg_line2.clear();
  ui::message(u);
}

int run_program(App& app) {
  ui::Ui& u = app.ui;
  const bool left_keyed = startup(app);

  // 5. the legend file, or the user gives up
  load_legends(app.ui, app.m.disk);
  bool legends_aborted = u.menu_key == ui::k_f10;
  if (!legends_aborted) {
    // 6. this computer's settings, or the setup screen to make them
    if (ui::exist(u, install_file)) {
      read_install(app);
      if (u.io_error != 0) setup_screen(app, ui::legend::setup_first_start);
    } else {
      setup_screen(app, ui::legend::setup_first_start);
    }
    // 7
    app.cp.read_block_size = 64;
    app.link.key_seed = wire::scrambler::key_start;
    app.cp.invalid_systems = 0;
    frame(app);
    // A radio left keyed is dekeyed as soon as its port is open: before the title waits for a
    // key, and whether or not the technician goes on from there.
    if (left_keyed) open_rib_port({app.link, app.m}, app.settings);
    // 11
    title_screen(app, [&app, left_keyed] {
      if (left_keyed) (void)alignment::dekey_left_keyed(app.tx_guard, app.ui);
    });
    // 12
    u.status_line1.clear();
    u.status_line2.clear();
    u.msg_line1 = ui::select_prompt;
    u.msg_line2.clear();
    app.cp.radio_sw_version = "     ";
    app.cp.data_version = "     ";
    app.cp.codeplug_obtained = false;
    // 14, 15: frame, program title and model header
    ui::normal_colour(u);
    ui::clrwin(u);
    ui::outline(u);
    ui::window(u, ui::win_full);
    ui::gotoxy(u, 2, 2);
    ui::wrstr(u, "VANTEXOR Area Eng. Service Software");
    show_model_header(app);
    // 16 to 18: the radio link
    open_rib_port({app.link, app.m}, app.settings);
    // 19, 20
    app.current_system = 1;
    ui::enter(u, u.saved_title, "", ui::legend::main_menu);
    // The dekey of a radio left keyed: done, or still tried (the guard's status lines).
    if (left_keyed) {
      const bool off = !app.tx_guard.armed();
      u.status_line1 = off ? alignment::dekeyed_line1 : radio::still_on_line1;
      u.status_line2 = off ? alignment::dekeyed_line2 : radio::still_on_line2;
    }
    ui::message(u);
    ui::status(u);
    // A port that cannot be opened is named now, not at the first command.
    radio::show_port_trouble(app.link);

    main_menu(app);
  }

  // Shutdown
  ui::exit(u, u.saved_title, ui::legend::notice);
  ui::window(u, ui::win_full);
  ui::color(u, 7, 0);
  ui::clrwin(u);
  ui::cursor(u, true);
  ui::setborder(u);
  if (app.link.uart_initialised) radio::uart_restore(radio::Radio{app.link, app.m});
  u.m.present();
  // Giving up for want of the legend file is a failed start.
  return legends_aborted ? 1 : 0;
}

}  // namespace shell
