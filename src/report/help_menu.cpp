// The help menu: the calling screen's help, the keyboard definitions and
// the inventory numbers.
#include <string>

#include "report/help.hpp"
#include "state/app.hpp"
#include "ui/menu.hpp"
#include "ui/ui.hpp"

namespace report {

namespace {
constexpr int help_menu_legend = ui::legend::help_menu;

// One of the two fixed help files, shown under the title "HELP".
void fixed_file(App& app, int pages, std::string_view file) {
  ui::Ui& u = app.ui;
  const std::string kept = u.screen_title;
  u.screen_title = "HELP";
  view_help(app, help_menu_legend, pages, file);
  u.screen_title = kept;
}
}  // namespace

void help_menu(App& app, int legend, std::string_view title, std::string_view file, int pages) {
  ui::Ui& u = app.ui;
  std::string item = "F5  - " + std::string(title);
  if (item.size() > 79) item.resize(79);
  u.menu_key = ui::k_none;
  std::string saved;
  ui::enter(u, saved, ":HELP", help_menu_legend);
  ui::message(u);
  ui::status(u);

  auto stay = [](auto&& step) {
    return [step] {
      step();
      return ui::MenuFlow::stay;
    };
  };
  const ui::Menu menu{
      "",
      help_menu_legend,
      {"F1  ", "F2  ", "F3  ", "F4  ", item, "F6  - Keyboard Definitions",
       "F7  - Inventory Numbers", "F8  ", "F9  ", "F10 - Exit"},
      {{ui::k_f5, stay([&] { view_help(app, help_menu_legend, pages, file); })},
       {ui::k_f6, stay([&] { fixed_file(app, 2, "KEYDEFS.HLP"); })},
       {ui::k_f7, stay([&] { fixed_file(app, 1, "INVENNUM.HLP"); })},
       {ui::k_f10, [] { return ui::MenuFlow::leave; }},
       {ui::k_escape,
        [&app] {
          app.exit_to_main = true;
          return ui::MenuFlow::leave;
        }}},
      {},
      true,
  };
  ui::menu_loop(u, menu, &app.exit_to_main);
  ui::exit(u, saved, app.exit_to_main ? ui::legend::notice : legend);
}

}  // namespace report
