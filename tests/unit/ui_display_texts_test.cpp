// The frequency normalisers, the channel-raster test and the prompt line.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "ui/ui.hpp"

using testing_support::VirtualPc;

// Checks the frequency helpers and the prompt line of the screens. A normaliser changes the
// frequency in place and returns true, or refuses by returning false, beeping once and leaving the
// value as it was. on_raster only answers yes or no.
TEST(FrequencyNormalisers, MoveIntoTheBandOrRefuse) {
  using Norm = bool (*)(ui::Ui&, double&);
  struct Case {
    const char* name;
    Norm norm;
    // A frequency from the other band moves by 45 MHz, so 860.5125 becomes 815.5125; one between
    // the bands goes to an edge, as 830.0 does to 824.9875 for transmit.
    double in, want;
    bool ok;
  } cases[] = {
      {"tx: receive to transmit", ui::norm_tx_freq, 860.5125, 815.5125, true},
      {"tx: gap to top of band", ui::norm_tx_freq, 830.0, 824.9875, true},
      {"tx: below the band", ui::norm_tx_freq, 800.0, 806.0125, true},
      {"tx: above everything", ui::norm_tx_freq, 875.0, 875.0, false},
      {"tx: in band stays", ui::norm_tx_freq, 824.9875, 824.9875, true},
      {"tx: bottom of receive band", ui::norm_tx_freq, 851.0125, 806.0125, true},
      {"tx: top of receive band", ui::norm_tx_freq, 869.9875, 824.9875, true},
      {"rx: transmit to receive", ui::norm_rx_freq, 815.5125, 860.5125, true},
      {"rx: gap to bottom of band", ui::norm_rx_freq, 840.0, 851.0125, true},
      {"rx: below everything", ui::norm_rx_freq, 800.0, 800.0, false},
      {"rx: above the band", ui::norm_rx_freq, 900.0, 869.9875, true},
      {"rx: bottom of transmit band", ui::norm_rx_freq, 806.0125, 851.0125, true},
      {"splinter: transmit to receive", ui::norm_splinter_freq, 806.0, 851.0, true},
      {"splinter: gap", ui::norm_splinter_freq, 824.98, 851.0, true},
      {"splinter: above the band", ui::norm_splinter_freq, 869.98, 869.975, true},
      {"splinter: below everything", ui::norm_splinter_freq, 805.9999, 805.9999, false},
  };
  for (const auto& c : cases) {
    VirtualPc pc;
    double f = c.in;
    const bool ok = c.norm(pc.app->ui, f);
    EXPECT_NEAR(f, c.want, 1e-9) << c.name;
    EXPECT_EQ(ok, c.ok) << c.name;
    EXPECT_EQ(pc.beeps(), c.ok ? 0 : 1) << c.name;
  }
}

// The steps are 0.025 MHz: 815.5125 is 380 of them above 806.0125, while 806.0126 falls between
// two.
TEST(OnRaster, QuarterStepsFrom806_0125) {
  struct Case {
    double f;
    bool ok;
  } cases[] = {
      {806.0125, true}, {815.5125, true}, {869.9875, true}, {851.0375, true}, {824.9875, true},
      {806.0, false},   {806.02, false},  {851.0, false},   {851.02, false},  {806.0126, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ui::on_raster(c.f), c.ok) << c.f;
  }
}

TEST(PromptLine, Row15OfTheCurrentWindow) {
  VirtualPc pc;
  // The row counts from the window's top, so the window must be selected first; its row 15 is
  // screen row 21.
  ui::window(pc.app->ui, ui::win_work);
  ui::prompt_line(pc.app->ui);
  EXPECT_EQ(pc.text(3, 21, 47), "PRESS TAB, ENTER, OR shift TAB TO SELECT FIELDS");
}
