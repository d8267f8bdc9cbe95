// Model number against radio software version, before alignment, viewing
// and printing.
#include "checks/checks.hpp"
#include "codeplug/checksum.hpp"
#include "ui/ui.hpp"

namespace codeplug {

void model_version_check(ui::Ui& u, State& cp, int purpose) {
  const int n = model_version_window(cp, purpose);
  if (n == 0) return;
  if (n == 2 || n == 3)
    ui::warning_window(u, n, cp.radio_sw_version);
  else
    check_window(u, cp, n);
  // Alignment stays allowed whatever this finds: only viewing is refused.
  cp.may_view = false;
}

}  // namespace codeplug
