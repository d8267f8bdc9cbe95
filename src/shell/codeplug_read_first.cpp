// The gate before Service, Change/View and Print: a codeplug must be in memory.
#include "codeplug/state.hpp"
#include "shell/shell.hpp"
#include "ui/notice.hpp"
#include "ui/ui.hpp"

namespace shell {

// True means blocked: the notice was shown and the caller must return at once, as the service,
// view and print paths do before they verify checksums.
bool read_first(ui::Ui& u, const codeplug::State& cp, int n) {
  if (cp.codeplug_obtained) return false;
  ui::show_notice(
      u, ui::warning({.left = 8,
                      .heading_col = 27,
                      .body_row = 3,
                      .body = {"        You must first read the codeplug before you can",
                               "        align the radio or display the trunking information",
                               "        or print codeplug information."},
                      .footer = "PRESS ANY KEY TO CONTINUE",
                      .legend = ui::legend::notice,
                      .clear = true}));
  // The notice uses its own key legend, so the caller's legend n goes back afterwards.
  ui::funkey(u, n);
  return true;
}

}  // namespace shell
