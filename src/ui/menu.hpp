#pragma once
// ui/menu.hpp: a menu as data: its title, legend set, the ten item lines
// and what each key does; and the one loop that every menu of the program
// runs over it.
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/keys.hpp"
#include "ui/state.hpp"

namespace ui {

enum class MenuFlow { stay, leave };
using MenuAction = std::function<MenuFlow()>;

inline constexpr const char* select_prompt = "Press Function Key F1-F10 to Select";

struct Menu {
  Menu(std::string menu_title, int legend_set, std::array<std::string, 10> item_lines,
       std::vector<std::pair<key_code, MenuAction>> key_actions,
       std::function<void()> pass_steps = {}, bool status_each_pass = false)
      : title(std::move(menu_title)),
        legend(legend_set),
        lines(std::move(item_lines)),
        keys(std::move(key_actions)),
        each_pass(std::move(pass_steps)),
        redraw_status(status_each_pass) {}

  std::string title;                  // screen title of every pass (empty: left as it is)
  int legend = 0;                     // legend set while the menu runs
  std::array<std::string, 10> lines;  // "F1  - ..." to "F10 ...", column 9, rows 3 to 12
  std::vector<std::pair<key_code, MenuAction>> keys;  // a key not listed beeps
  std::function<void()> each_pass;  // a menu's own steps before the lines are drawn
  bool redraw_status = false;       // the title area and status lines are redrawn each pass
};

// Back to a menu's texts after a window: the select prompt, clear status
// lines, the menu's legend set.
void menu_texts(Ui& u, int legend);

// The passes of a menu: select prompt, the lines, one key (mode 7), its
// action; until an action says leave or *unwind (exit_to_main) is set.
void menu_loop(Ui& u, const Menu& m, const bool* unwind);
// A whole sub-menu: enter, the passes, exit with the caller's title and
// legend.  The title is the menu's own, not appended to the caller's.
void run_menu(Ui& u, const Menu& m, int caller_legend, const bool* unwind);

}  // namespace ui
