/*
 * Draws the texts shared by the form screens and moves typed frequencies into band, changing the
 * caller's value in place.
 */
#include "ui/display_texts.hpp"

#include <cmath>
#include <string>

#include "ui/screen_io.hpp"
#include "ui/windows.hpp"
#include "vocab/band_plan.hpp"

namespace ui {

void prompt_line(Ui& u) {
  gotoxy(u, 2, 15);
  wrstr(u, "PRESS TAB, ENTER, OR shift TAB TO SELECT FIELDS");
}

void model_header(Ui& u, std::string_view family, std::string_view model) {
  window(u, win_header);
  gotoxy(u, 1, 1);
  wrstr(u, family);
  gotoxy(u, 20, 1);
  wrstr(u, "Model: " + std::string(model));
  // Later positions count within the current window, so the full screen is selected again.
  window(u, win_full);
}

namespace {
using vocab::BandPlan;

// A receive frequency: clamp into the receive band, and lift a transmit
// frequency to its paired receive frequency.
bool to_receive(Ui& u, const BandPlan& b, double& f) {
  const bool ok = vocab::to_receive_band(b, f);
  if (!ok) beep(u);
  return ok;
}
}  // namespace

bool norm_tx_freq(Ui& u, double& f) {
  const BandPlan& b = vocab::standard_band;
  if (f < b.low) f = b.low;
  if (f > b.gap_top && f < b.base) f = b.gap_top;
  if (f >= b.base && f <= b.high) f -= vocab::duplex_offset;
  // Low values and gap values were clamped above, so what is refused here lies above the receive
  // band.
  const bool ok = !(f > b.high);
  if (!ok) beep(u);
  return ok;
}

bool norm_rx_freq(Ui& u, double& f) { return to_receive(u, vocab::standard_band, f); }
bool norm_splinter_freq(Ui& u, double& f) { return to_receive(u, vocab::splinter_band, f); }

bool on_raster(double f) {
  auto frac = [](double x) { return x - std::trunc(x); };
  double a = vocab::standard_band.low / vocab::channel_spacing;
  double b = f / vocab::channel_spacing;
  // The tolerance absorbs rounding in the division. 806.0125 / 0.025 is 32240.5, so 806.0375
  // (32241.5) passes and 806.025 (32241.0) fails.
  return std::fabs(frac(a) - frac(b)) < 1e-5;
}

}  // namespace ui
