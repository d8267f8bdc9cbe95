/*
 * Shows a ten-line menu and runs the action bound to each key pressed, until an action answers
 * leave or the caller's unwind flag is set.
 */
#include "ui/menu.hpp"

#include "ui/screen_io.hpp"
#include "ui/windows.hpp"

namespace ui {

void menu_texts(Ui& u, int legend) {
  set_message(u, select_prompt, "");
  set_status(u, "", "");
  funkey(u, legend);
}

void menu_loop(Ui& u, const Menu& m, const bool* unwind) {
  for (;;) {
    // Tested at the top of each pass, so a flag raised inside an action also ends this menu once
    // that action returns.
    if (unwind && *unwind) return;
    if (!m.title.empty()) u.screen_title = m.title;
    if (m.each_pass) m.each_pass();
    set_message(u, select_prompt, "");
    if (m.redraw_status) status(u);
    for (int i = 0; i < 10; ++i) {
      gotoxy(u, 9, 3 + i);
      wrstr(u, m.lines[static_cast<std::size_t>(i)]);
    }
    message(u);
    keyin(u, u.menu_key, key_mode::function_keys);
    const MenuAction* action = nullptr;
    for (const auto& [k, a] : m.keys)
      if (k == u.menu_key) action = &a;
    if (!action) {
      beep(u);
      continue;
    }
    if ((*action)() == MenuFlow::leave) return;
  }
}

void run_menu(Ui& u, const Menu& m, int caller_legend, const bool* unwind) {
  // A copy, because the title may be overwritten next and exit needs the caller's.
  const std::string kept = u.screen_title;
  if (!m.title.empty()) u.screen_title = m.title;
  std::string unused;
  enter(u, unused, "", m.legend);
  menu_loop(u, m, unwind);
  exit(u, kept, caller_legend);
}

}  // namespace ui
