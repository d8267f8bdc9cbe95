// Verification of the codeplug in memory and the integrity warnings before
// alignment, viewing and printing.
#include "checks/checks.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/workimg.hpp"
#include "state/app.hpp"
#include "state/unsaved.hpp"
#include "ui/menu.hpp"
#include "ui/ui.hpp"

namespace codeplug {

void verify_checksums(State& cp, ui::Ui& u) {
  verify_blocks(cp);
  ui::menu_texts(u, ui::legend::main_menu);
}

void reunpack(App& app) {
  if (WorkingImage work{app.m.memory}) {
    *work = app.cp.codeplug_image;
    unpack(app.cp, *work);
  }
  verify_checksums(app.cp, app.ui);
}

void integrity_check(App& app, int purpose) {
  State& cp = app.cp;
  const bool aligning = purpose == purpose_service || purpose == purpose_print;

  // A codeplug that is not ours stays refused until it has been reprogrammed
  // with defaults: a later reunpack (after repairing another block) must not
  // lift that.
  bool foreign = false;
  auto after_repair = [&] {
    // The repaired blocks went into the radio too: no change of the
    // technician's to save.
    const bool clean = !unsaved_changes(app.cp, app.clean);
    reunpack(app);
    if (clean) mark_codeplug_clean(app.clean, app.cp);
    if (foreign) cp.may_align = cp.may_view = false;
  };

  if (!tracking_genuine(cp.codeplug_image)) {
    foreign = true;
    cp.may_view = cp.may_align = false;
    if (check_window(app.ui, cp, 1) && !reprogram_defaults(app, true, true, true)) {
      foreign = false;
      cp.rcb_bad = cp.korb_bad = false;
      cp.may_align = cp.may_view = true;
      after_repair();
    }
  }
  if (aligning && cp.rcb_bad) {
    if (check_window(app.ui, cp, 2) && !reprogram_defaults(app, false, true, false)) {
      cp.rcb_bad = false;
      cp.may_align = !foreign;
      after_repair();
    }
  }
  if (aligning && cp.korb_bad) {
    if (check_window(app.ui, cp, 5) && !reprogram_defaults(app, false, false, true)) {
      cp.korb_bad = false;
      after_repair();
    }
  }
  if (cp.mob_bad) check_window(app.ui, cp, 4);
}

}  // namespace codeplug
