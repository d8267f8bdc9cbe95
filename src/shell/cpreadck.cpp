// The gate before Service, Change/View and Print: a codeplug must be in memory.
#include "app/app.hpp"
#include "shell/shell.hpp"
#include "ui/notice.hpp"
#include "ui/ui.hpp"

namespace shell {

void read_first(App& app, int n, bool& blocked) {
  blocked = false;
  if (app.cp.codeplug_obtained) return;
  blocked = true;
  ui::Ui& u = app.ui;
  ui::Notice w{8,
               7,
               70,
               18,
               {{2, 1, "                         WARNING"},
                {2, 3, "        You must first read the codeplug before you can"},
                {2, 4, "        align the radio or display the trunking information"},
                {2, 5, "        or print codeplug information."},
                {10, 10, "PRESS ANY KEY TO CONTINUE"}},
               10,
               true};
  ui::show_notice(u, w);
  ui::funkey(u, n);
}

}  // namespace shell
