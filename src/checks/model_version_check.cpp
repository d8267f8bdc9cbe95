// Model number against radio software version, before alignment, viewing
// and printing.
#include "checks/checks.hpp"
#include "codeplug/checksum.hpp"
#include "state/app.hpp"
#include "ui/ui.hpp"

namespace codeplug {

void model_version_check(App& app, int purpose) {
  State& cp = app.cp;
  const int n = model_version_window(cp, purpose);
  if (n == 0) return;
  if (n == 2 || n == 3)
    ui::warning_window(app.ui, n, cp.radio_sw_version);
  else
    check_window(app, n);
  // Alignment stays allowed whatever this finds: only viewing is refused.
  cp.may_view = false;
}

}  // namespace codeplug
