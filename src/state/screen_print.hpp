#pragma once
// state/screen_print.hpp: F9 on a screen: print the work area with the radio's identity in the
// header, then show the screen's legend again.
#include "state/app.hpp"
#include "ui/printing.hpp"

inline void print_screen(App& app, int legend) {
  ui::print_screen_text(
      app.ui, {app.sw_version, app.cp.model_text, app.cp.serial_text, app.cp.radio_sw_version},
      true, true, true, 1, 1, legend);
}
