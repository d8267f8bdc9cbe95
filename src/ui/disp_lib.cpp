#include "ui/disp_lib.hpp"

#include <cmath>
#include <string>

#include "ui/screen_io.hpp"
#include "ui/windows.hpp"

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
  window(u, win_full);
}

namespace {
// The band edges of one band plan: the mobile transmit band low..gap_top and
// the base receive band base..high, 45 MHz above it.
struct BandPlan {
  double low, gap_top, base, high;
};
constexpr BandPlan standard{806.0125, 824.9875, 851.0125, 869.9875};
constexpr BandPlan splinter{806.000, 824.975, 851.000, 869.975};

// A receive frequency: clamp into the receive band, and lift a transmit
// frequency to its paired receive frequency.
bool to_receive(Ui& u, const BandPlan& b, double& f) {
  if (f > b.high) f = b.high;
  if (f > b.gap_top && f < b.base) f = b.base;
  if (f >= b.low && f <= b.gap_top) f += 45.0;
  const bool ok = !(f < b.low);
  if (!ok) beep(u);
  return ok;
}
}  // namespace

bool norm_tx_freq(Ui& u, double& f) {
  const BandPlan& b = standard;
  if (f < b.low) f = b.low;
  if (f > b.gap_top && f < b.base) f = b.gap_top;
  if (f >= b.base && f <= b.high) f -= 45.0;
  const bool ok = !(f > b.high);
  if (!ok) beep(u);
  return ok;
}

bool norm_rx_freq(Ui& u, double& f) { return to_receive(u, standard, f); }
bool norm_splinter_freq(Ui& u, double& f) { return to_receive(u, splinter, f); }

bool on_raster(double f) {
  auto frac = [](double x) { return x - std::trunc(x); };
  double a = 806.0125 / 0.025;
  double b = f / 0.025;
  return std::fabs(frac(a) - frac(b)) < 1e-5;
}

}  // namespace ui
