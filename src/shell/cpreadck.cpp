// The gate before Service, Change/View and Print: a codeplug must be in memory.
#include "shell/shell.hpp"
#include "state/app.hpp"
#include "ui/notice.hpp"
#include "ui/ui.hpp"

namespace shell {

// The result is inverted from what a gate might suggest: false lets the caller go on, with nothing
// drawn, and true tells it to stop.
bool read_first(App& app, int n) {
  if (app.cp.codeplug_obtained) return false;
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
               ui::legend::notice,
               true};
  ui::show_notice(u, w);
  // Must come after the notice, which is given the notice legend; n selects the caller's.
  ui::funkey(u, n);
  return true;
}

}  // namespace shell
