// The position bar and the one-step change of an attenuation field.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "ui/pos_bar.hpp"
#include "ui/ui.hpp"

using testing_support::VirtualPc;

namespace {
constexpr uint8_t marker = 0xB1;

// Screen column of the marker on the bar's row (work window row 11).
int marker_col(const VirtualPc& pc) {
  for (int c = 1; c <= 80; ++c)
    if (pc.ch(c, 17) == marker) return c - 1;  // work window column
  return -1;
}
}  // namespace

TEST(PosBar, ScaleLimitsAndMarker) {
  struct Case {
    int max, value, col;
  } cases[] = {
      {255, 128, 25 + 15}, {255, 255, 25 + 30}, {255, 0, 25},     {31, 31, 25 + 31},
      {31, 0, 25},         {15, 15, 25 + 30},   {15, 7, 25 + 14},
  };
  for (const auto& c : cases) {
    VirtualPc pc;
    ui::Ui& u = pc.app->ui;
    ui::window(u, ui::win_work);
    ui::PosBar bar;
    ui::pos_bar(u, bar, true, 0, c.max, c.value);
    EXPECT_EQ(marker_col(pc), c.col) << c.max << " " << c.value;
    EXPECT_EQ(pc.attr(c.col + 1, 17) & 0x0F, u.colours.frame_fg);
    EXPECT_EQ(bar.remembered, c.col - 25);
  }
  // The scale's ends, and the limits' places: max 31 has a 32nd character.
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  ui::window(u, ui::win_work);
  ui::PosBar bar;
  ui::pos_bar(u, bar, true, 0, 31, 10);
  EXPECT_EQ(pc.work_text(24, 10, 2), " 0");
  EXPECT_EQ(pc.work_text(55, 10, 3), " 31");
  EXPECT_EQ(pc.work_text(24, 12, 3), "MIN");
  EXPECT_EQ(pc.work_text(55, 12, 3), "MAX");
  EXPECT_EQ(pc.ch(26, 17), 0xC3);
  EXPECT_EQ(pc.ch(27, 17), 0xC4);
  EXPECT_EQ(pc.ch(28, 17), 0xC5);
  EXPECT_EQ(pc.ch(56, 17), 0xC5);
  EXPECT_EQ(pc.ch(57, 17), 0xB4);
  ui::pos_bar(u, bar, true, 0, 255, 10);
  EXPECT_EQ(pc.work_text(54, 10, 3), "255");
  EXPECT_EQ(pc.work_text(54, 12, 3), "MAX");
  EXPECT_EQ(pc.ch(56, 17), 0xB4);
  EXPECT_EQ(pc.ch(57, 17), ' ');

  // Moving the marker puts the scale character back where it stood.
  ui::pos_bar(u, bar, true, 0, 15, 2);
  EXPECT_EQ(marker_col(pc), 25 + 4);
  ui::pos_bar(u, bar, false, 0, 15, 3);
  EXPECT_EQ(marker_col(pc), 25 + 6);
  EXPECT_EQ(pc.ch(26 + 4, 17), 0xC5);
  EXPECT_EQ(pc.attr(26 + 4, 17) & 0x0F, u.colours.value_fg);
}

TEST(StepValue, OneStepInsideTheLimitsElseABeep) {
  struct Case {
    const char* text;
    int max, width;
    ui::key_code dir;
    const char* want;  // nullptr: a beep and the text unchanged
  } cases[] = {
      {"30", 31, 2, ui::k_up, "31"},      {"31", 31, 2, ui::k_up, nullptr},
      {"0 ", 31, 2, ui::k_down, nullptr}, {"1 ", 31, 2, ui::k_down, "0 "},
      {"9 ", 15, 2, ui::k_up, "10"},      {"254", 255, 3, ui::k_up, "255"},
      {"255", 255, 3, ui::k_up, nullptr}, {"0  ", 255, 3, ui::k_down, nullptr},
      {"10 ", 255, 3, ui::k_down, "9  "}, {"40", 31, 2, ui::k_down, nullptr},  // outside
      {"A ", 31, 2, ui::k_up, nullptr},
  };
  for (const auto& c : cases) {
    VirtualPc pc;
    ui::fld_table t{{"X", 1, 1, c.text}};
    const bool stepped = ui::step_value(pc.app->ui, t, 1, 0, c.max, c.width, c.dir);
    EXPECT_EQ(stepped, c.want != nullptr) << c.text;
    EXPECT_EQ(t[0].value, c.want ? c.want : c.text) << c.text;
    EXPECT_EQ(pc.beeps(), c.want ? 0 : 1) << c.text;
  }
}
