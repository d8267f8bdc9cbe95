// Model number against radio software version, before alignment, viewing
// and printing.
#include "app/app.hpp"
#include "codeplug/checks.hpp"
#include "codeplug/models.hpp"
#include "ui/ui.hpp"

namespace codeplug {

void model_version_check(App& app, int purpose) {
  State& cp = app.cp;
  const bool unknown = cp.model_class == unknown_model_class;
  const bool dunmesh = cp.model_class == dunmesh_class;
  auto refuse_unknown = [&] {
    ui::newwind(app.ui, 2);
    cp.may_view = false;
  };

  // A file has no software version of its own to compare.
  if ((purpose == purpose_view || purpose == purpose_print) && cp.from_disk) {
    if (unknown) refuse_unknown();
    return;
  }

  // Alignment stays allowed whatever this finds: only viewing is refused.
  const std::string& v = cp.radio_sw_version;
  if (v == kelvaro_v1) {
    if (dunmesh) {
      check_window(app, 7);
      cp.may_view = false;
    } else if (unknown) {
      refuse_unknown();
    }
  } else if (v == version_2) {
    if (unknown) refuse_unknown();
  } else if (v == kelvaro_p2) {
    if (dunmesh) {
      check_window(app, 8);
      cp.may_view = false;
    } else if (unknown) {
      refuse_unknown();
    }
  } else {
    ui::newwind(app.ui, 3, v);
    cp.may_view = false;
  }
}

}  // namespace codeplug
