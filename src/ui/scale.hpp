#pragma once
// ui/scale.hpp: the progress scale of block transfers: 60 cells with
// percentage marks at rows 13 and 14 of the current window.
#include "ui/state.hpp"

namespace ui {

void scale_init(Ui& u);
// Fills the scale up to done / total.
void scale_step(Ui& u, int done, int total);

}  // namespace ui
