// The Service menu.  Its items depend on the radio's software version: a
// " 1.0 " radio has the Tx data screen on F5 and nothing on F6 and F7.
#include "alignment/service.hpp"

#include <optional>
#include <string>
#include <utility>

#include "alignment/align.hpp"
#include "radio/bus_driver.hpp"
#include "radio/bus_error_texts.hpp"
#include "radio/radio_commands.hpp"
#include "report/help.hpp"
#include "ui/menu.hpp"
#include "ui/notice.hpp"
#include "ui/ui.hpp"

namespace alignment {

namespace {

bool first_version(const codeplug::State& cp) { return cp.radio_sw_version == " 1.0 "; }

// A codeplug from a file can be aligned, but Program Softpots takes only the
// radio whose codeplug was read last: whether this is that radio is asked
// on entry, so that it is said before the work is done, not after.  The
// question is told while the bus works, and a radio that does not answer
// is told on the menu as it would be at F8.  The menu's status lines, or
// none.
std::optional<std::pair<std::string, std::string>> entry_note(App& app) {
  if (!app.cp.from_disk) return std::nullopt;
  ui::set_status(app.ui, "Reading the radio's serial number.", "Please wait...");
  app.m.present();
  const std::string serial = radio::read_serial(radio::Radio{app.link, app.m});
  ui::set_status(app.ui, "", "");
  if (const int code = app.link.radio_result; code != 0)
    return std::pair{std::string("The radio did not answer"),
                     std::string("(") + radio::result_name(code) + ")."};
  if (serial != app.cp.serial_text)
    return std::pair{std::string("Softpots can be programmed only"),
                     std::string("after reading this radio.")};
  return std::nullopt;
}

void show_note(ui::Ui& u, const std::pair<std::string, std::string>& note) {
  if (u.status_line1.empty() && u.status_line2.empty()) ui::set_status(u, note.first, note.second);
}

// Programming is only for the radio whose codeplug is in memory.
void check_serial_then_program(App& app) {
  const std::string serial = radio::read_serial(radio::Radio{app.link, app.m});
  if (app.link.radio_result != 0) {
    radio::show_bus_error(app.link, app.link.radio_result);
    return;
  }
  if (serial != app.cp.serial_text) {
    cannot_program_window(app.ui);
    return;
  }
  program_softpots(app);
}

}  // namespace

void cannot_program_window(ui::Ui& u) {
  ui::show_notice(
      u, ui::warning({.left = 6,
                      .right = 69,
                      .bottom = 19,
                      .heading_col = 20,
                      .body_row = 3,
                      .body = {"  The radio cannot be programmed! ",
                               "  You must read this radio before you can program it.",
                               "  Please read the codeplug and check the alignment again."},
                      .footer_col = 5,
                      .footer = "     PRESS <F10> TO EXIT",
                      .end_keys = {ui::k_f10}}));
}

void service(App& app) {
  ui::Ui& u = app.ui;
  const bool v1 = first_version(app.cp);
  const int legend = v1 ? ui::legend::service_menu_v1 : ui::legend::service_menu;
  auto screen = [&app, legend](int n) {
    return [&app, legend, n] {
      align_screen(app, n, legend);
      return ui::MenuFlow::stay;
    };
  };
  auto beep = [&u] {
    ui::beep(u);
    return ui::MenuFlow::stay;
  };
  auto leave = [&u] {
    ui::clrwin(u);
    return ui::MenuFlow::leave;
  };
  const auto note = entry_note(app);
  ui::Menu menu{
      "SERVICE",
      legend,
      {"F1  - Help", "F2  - VCO Alignment", "F3  - Phase Modulator Alignment",
       "F4  - Volume Alignment", v1 ? "F5  - Tx Data Alignment" : "F5  - Tx DTMF Alignment",
       v1 ? "F6  " : "F6  - Tx High Speed Alignment",
       v1 ? "F7  " : "F7  - Tx Connect Tone Alignment", "F8  - Program Softpots", "F9  ",
       "F10 - Exit to Main Menu"},
      {{ui::k_f1,
        [&app, legend] {
          report::help_menu(app, legend, "Service Help", "service.hlp", 4);
          return ui::MenuFlow::stay;
        }},
       {ui::k_f2, screen(vco_screen)},
       {ui::k_f3, screen(phase_screen)},
       {ui::k_f4, screen(volume_screen)},
       {ui::k_f5, screen(v1 ? tx_data_screen : tx_dtmf_screen)},
       {ui::k_f6, v1 ? ui::MenuAction(beep) : screen(tx_hispeed_screen)},
       {ui::k_f7, v1 ? ui::MenuAction(beep) : screen(tx_connect_screen)},
       {ui::k_f8,
        [&app, legend] {
          check_serial_then_program(app);
          ui::funkey(app.ui, legend);
          return ui::MenuFlow::stay;
        }},
       {ui::k_f10, leave},
       {ui::k_escape, leave}},
      [&app, &note] {
        app.exit_to_main = false;
        if (note) show_note(app.ui, *note);
      },
  };
  ui::run_menu(u, menu, ui::legend::main_menu, &app.exit_to_main);
}

}  // namespace alignment
