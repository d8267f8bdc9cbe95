#pragma once
// The progress scale of block transfers: 60 cells with percentage marks at
// rows 13 and 14 of the current window.
struct App;

namespace codeplug {

void scale_init(App& app);
// Fills the scale up to done / total.
void scale_step(App& app, int done, int total);

}  // namespace codeplug
