// The gate before Service, Change/View and Print: a codeplug must be in memory.
#include "shell/shell.hpp"
#include "state/app.hpp"
#include "ui/ui.hpp"

namespace shell {

bool read_first(App& app, int n) {
  if (app.cp.codeplug_obtained) return false;
  ui::Ui& u = app.ui;
  ui::set_message(u, "", "");
  ui::set_status(u, "", "");
  ui::funkey(u, ui::legend::notice);
  ui::pop(u, 8, 7, 70, 18);
  ui::gotoxy(u, 2, 1);
  ui::wrstr(u, "                         WARNING");
  ui::gotoxy(u, 2, 3);
  ui::wrstr(u, "        You must first read the codeplug before you can");
  ui::gotoxy(u, 2, 4);
  ui::wrstr(u, "        align the radio or display the trunking information");
  ui::gotoxy(u, 2, 5);
  ui::wrstr(u, "        or print codeplug information.");
  ui::gotoxy(u, 10, 10);
  ui::wrstr(u, "PRESS ANY KEY TO CONTINUE");
  u.menu_key = ui::k_none;
  ui::readkey_whole(u);
  ui::closepop(u);
  ui::normal_colour(u);
  ui::funkey(u, n);
  return true;
}

}  // namespace shell
