// The CHANGE/VIEW menu: the four screens of the trunked systems.
#include "codeplug/models.hpp"
#include "report/help.hpp"
#include "state/app.hpp"
#include "trunking/screens.hpp"
#include "ui/legends.hpp"
#include "ui/menu.hpp"

namespace trunking {

// The model's emergency feature decides the legend, the F5 caption and the F5 action together, so
// the three cannot disagree. The caller's legend goes to run_menu, while own is what help and the
// screens receive.
void trunking_menu(App& app, int legend) {
  const bool emergency =
      codeplug::has_feature(app.cp.model_text, codeplug::Feature::emergency_screen);
  const int own = emergency ? ui::legend::change_view_emergency : ui::legend::change_view;
  // Builds a key action that runs one screen and then keeps the menu open. The pointer run is
  // captured by value because the action outlives this call.
  auto screen = [&app, own](void (*run)(App&, int)) {
    return [&app, own, run] {
      run(app, own);
      return ui::MenuFlow::stay;
    };
  };
  auto leave = [] { return ui::MenuFlow::leave; };
  ui::Menu menu{
      "CHANGE/VIEW",
      own,
      {"F1  - Help", "F2  - General System Features", "F3  - Failsoft Options",
       "F4  - Subfleet Lists", emergency ? "F5  - Emergency Options" : "F5  ", "F6  ", "F7  ",
       "F8  ", "F9  ", "F10 - Exit to Main Menu"},
      {{ui::k_f1,
        [&app, own] {
          report::help_menu(app, own, "Display Codeplug Menu Help", "display.hlp", 3);
          return ui::MenuFlow::stay;
        }},
       {ui::k_f2, screen(run_general)},
       {ui::k_f3, screen(run_failsoft)},
       {ui::k_f4, screen(run_subfleet)},
       {ui::k_f10, leave},
       {ui::k_escape, leave}},
  };
  // Without the feature F5 gets no entry, matching its blank caption.
  if (emergency) menu.keys.emplace_back(ui::k_f5, screen(run_emergency));
  ui::run_menu(app.ui, menu, legend, &app.exit_to_main);
}

}  // namespace trunking
