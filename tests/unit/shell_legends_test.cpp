// Reading the legend file.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "shell/shell.hpp"
#include "ui/legends.hpp"

using testing_support::VirtualPc;

// Feeds text to shell::read_legend_text and checks where each line lands: the first is the head,
// then upper and lower lines alternate from legend 2 on. The return value counts the lines read.
TEST(LegendText, LinesFillHeadAndLegendsTwoToTwentyNine) {
  VirtualPc pc;
  auto& u = pc.app->ui;
  EXPECT_EQ(shell::read_legend_text(pc.app->ui, "head\r\n"), 1);
  EXPECT_EQ(u.legend_head, "head");
  for (int k = 2; k < 30; ++k) EXPECT_TRUE(u.legend[k].upper.empty() && u.legend[k].lower.empty());

  std::string text = "H\r\n" + std::string(90, 'u') + "\r\nlower 2\nupper 3\r\n";
  EXPECT_EQ(shell::read_legend_text(pc.app->ui, text), 4);
  // The upper line of 90 characters is cut to 80, and the next line still becomes the lower one.
  EXPECT_EQ(u.legend[2].upper, std::string(80, 'u'));
  EXPECT_EQ(u.legend[2].lower, "lower 2");
  EXPECT_EQ(u.legend[3].upper, "upper 3");
  // The text ends after an upper line, so its lower stays empty.
  EXPECT_EQ(u.legend[3].lower, "");
}

TEST(LegendText, ShippedFileHasEveryLegendAndLowerLinesFitTheScreen) {
  VirtualPc pc;
  auto text = testing_support::shipped_legend_file();
  EXPECT_GE(shell::read_legend_text(pc.app->ui, text), ui::legend::file_lines_needed);
  auto& u = pc.app->ui;
  EXPECT_FALSE(u.legend_head.empty());
  for (int k : {2, 3, 4, 5, 6, 7, 8, 10, 11, 18, 19, 20, 21, 22, 24, 26, 27}) {
    EXPECT_FALSE(u.legend[k].upper.empty() && u.legend[k].lower.empty()) << k;
    EXPECT_LE(u.legend[k].lower.size(), 79u) << k;
  }
}
