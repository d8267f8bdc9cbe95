// Text helpers, colours, writing with wrap and scroll, pop-ups.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "ui/ui.hpp"

using testing_support::VirtualPc;

// Checks the screen layer from small text helpers up to windows and pop-ups. The drawing tests
// write through the window held in the Ui and then read the virtual screen, so what counts is the
// cells and the cursor that result. Window corners and pc.text count from 1, while the cursor,
// s.at and the stored u.win count from 0. Numbers in encint keep their rightmost digits when the
// width is too small, so 123 in two columns gives 23.
TEST(Encint, FixedWidthDecimal) {
  struct Case {
    int value, width;
    char fill;
    const char* want;
  } cases[] = {
      {7, 2, '0', "07"},
      {123, 2, ' ', "23"},
      {0, 3, ' ', "  0"},
      {8, 2, ' ', " 8"},
      {65535, 5, ' ', "65535"},
      {42, 1, ' ', "2"},
      {1234567890, 10, '0', "1234567890"},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::encint(c.value, c.width, c.fill), c.want) << c.value;
}

TEST(Upcase, OnlyLowerCaseLettersChange) {
  EXPECT_EQ(ui::upcase('a'), 'A');
  EXPECT_EQ(ui::upcase('z'), 'Z');
  // The backquote and the brace are the neighbours of a and z, so they catch a range that is off
  // by one. The two bytes above 0x7F must pass through unchanged.
  for (uint8_t c : {uint8_t('A'), uint8_t('5'), uint8_t(' '), uint8_t('{'), uint8_t('`'),
                    uint8_t(0x81), uint8_t(0xE1)})
    EXPECT_EQ(ui::upcase(c), c);
}

// The background goes into bits 4 to 6 and the low four bits of the foreground into bits 0 to 3;
// 16 in the foreground sets the blink bit. For 24 + 6 on 1 that is 0x80 + 0x10 + 0x0E = 0x9E.
TEST(Color, AttributeFromForegroundAndBackground) {
  struct Case {
    int fg, bg;
    uint8_t attr;
  } cases[] = {
      {7, 0, 0x07},      {15, 1, 0x1F},     {12, 0, 0x0C},
      {0, 7, 0x70},      {16 + 4, 0, 0x84},  // blinking red
      {24 + 6, 1, 0x9E},                     // blinking yellow (intensity and blink)
      {14, 1, 0x1E},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::attr_of(c.fg, c.bg), c.attr) << c.fg << "/" << c.bg;
}

class WriteTest : public ::testing::Test {
 protected:
  VirtualPc pc;
  // Refers into pc, so pc must be declared first.
  ui::Ui& u = pc.app->ui;
  void SetUp() override {
    ui::dwindow(u, 11, 5, 20, 7);  // 10 columns by 3 rows
    ui::color(u, 7, 0);
    ui::clrwin(u);
  }
};

TEST_F(WriteTest, GotoxyIsRelativeToTheWindow) {
  ui::gotoxy(u, 1, 1);
  EXPECT_EQ(pc.machine.screen.cursor_col(), 10);
  EXPECT_EQ(pc.machine.screen.cursor_row(), 4);
  ui::window(u, ui::win_work);
  ui::gotoxy(u, 1, 1);
  EXPECT_EQ(pc.machine.screen.cursor_col(), 1);
  EXPECT_EQ(pc.machine.screen.cursor_row(), 6);
}

TEST_F(WriteTest, FullRowWrapsAndWrlnLeavesAnEmptyRow) {
  // The tenth character already wraps to row 6, and the line end then moves on to row 7.
  ui::wrln(u, "0123456789");
  ui::wrstr(u, "x");
  EXPECT_EQ(pc.text(11, 5, 10), "0123456789");
  EXPECT_EQ(pc.text(11, 6, 10), std::string(10, ' '));
  EXPECT_EQ(pc.text(11, 7, 1), "x");
}

TEST_F(WriteTest, BottomRightCellScrollsWithWrstrNotWithPutlast) {
  // 10 + 10 + 9 characters leave the cursor on the last cell without filling it.
  ui::wrstr(u, "aaaaaaaaaabbbbbbbbbbccccccccc");
  ui::putlast(u, 'Z');
  EXPECT_EQ(pc.text(11, 5, 10), "aaaaaaaaaa");
  EXPECT_EQ(pc.text(11, 7, 10), "cccccccccZ");
  ui::gotoxy(u, 10, 3);
  ui::wrstr(u, "Y");  // the last cell through wrstr scrolls the window
  EXPECT_EQ(pc.text(11, 5, 10), "bbbbbbbbbb");
  EXPECT_EQ(pc.text(11, 6, 10), "cccccccccY");
  EXPECT_EQ(pc.text(11, 7, 10), std::string(10, ' '));
  EXPECT_EQ(pc.text(10, 5, 1), " ");  // nothing outside the window moved
}

TEST_F(WriteTest, MessageLineOf38CharactersScrollsOutOfItsWindow) {
  // The window is 38 columns wide, so 38 characters fill the row and wrap, and 37 are the most
  // that stay visible.
  u.msg_line1 = std::string(38, 'm');
  u.msg_line2 = "second";
  ui::message(u);
  // it fills row 2, wraps, and the line feed scrolls it out of the window
  EXPECT_EQ(pc.text(42, 2, 38), std::string(38, ' '));
  EXPECT_EQ(pc.text(42, 3, 6), "second");
  u.msg_line1 = std::string(37, 'm');
  ui::message(u);
  EXPECT_EQ(pc.text(42, 2, 37), std::string(37, 'm'));
  EXPECT_EQ(pc.text(42, 3, 6), "second");
}

TEST_F(WriteTest, LongTitleShowsItsLast39Characters) {
  u.screen_title = "MAIN MENU:GET/SAVE/PROG: SAVE DISK FILE";  // 39
  ui::status(u);
  EXPECT_EQ(pc.text(2, 5, 39), u.screen_title);
  u.screen_title = "MAIN MENU:GET/SAVE/PROG: SAVE DISK FILE!";  // 40
  ui::status(u);
  EXPECT_EQ(pc.text(2, 5, 39), "AIN MENU:GET/SAVE/PROG: SAVE DISK FILE!");
}

TEST(Popup, ClosingRestoresCellsAttributesCursorAndWindow) {
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  auto& s = pc.machine.screen;
  // Gives neighbouring cells different characters and attributes, so a cell restored from the
  // wrong place shows up.
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      s.put(c, r,
            {static_cast<uint8_t>('!' + (r * 80 + c) % 90),
             static_cast<uint8_t>((r * 7 + c) & 0xFF)});
  ui::window(u, ui::win_work);
  ui::gotoxy(u, 5, 6);
  // auto drops the reference, so this is a copy of the whole screen with its cursor; with auto&
  // the comparison below would compare the screen with itself.
  auto before = s;
  ui::pop(u, 6, 7, 69, 19);
  EXPECT_EQ(s.at(6, 7).ch, 0xDA);  // frame on screen columns 7 to 69, rows 8 to 19
  EXPECT_EQ(s.at(68, 7).ch, 0xBF);
  EXPECT_EQ(s.at(6, 18).ch, 0xC0);
  EXPECT_EQ(s.at(68, 18).ch, 0xD9);
  EXPECT_EQ(s.at(6, 12).ch, 0xB3);
  EXPECT_EQ(s.at(7, 8).attr, ui::attr_of(15, 0));
  EXPECT_EQ(u.win.left, 7);  // the interior is the current window
  EXPECT_EQ(u.win.bottom, 17);
  ui::wrstr(u, "inside");
  ui::closepop(u);
  // ASSERT stops at the first wrong cell instead of reporting up to 2000 of them.
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) ASSERT_EQ(s.at(c, r), before.at(c, r)) << c << "," << r;
  EXPECT_EQ(s.cursor_col(), before.cursor_col());
  EXPECT_EQ(s.cursor_row(), before.cursor_row());
  EXPECT_EQ(u.win.left, 1);
  EXPECT_EQ(u.win.top, 6);
}

TEST(Fields, NextAndPrevWrapOverNonSelectableFields) {
  ui::fld_table t(5);
  t[0].access = ui::display_only;
  t[1].access = ui::selectable;
  t[2].access = ui::hidden;
  t[3].access = ui::selectable;
  t[4].access = ui::display_only;
  // Field numbers count from 1, so field 4 is t[3]. Going on from it passes 5, wraps to 1 and
  // stops at 2.
  int i = 4;
  ui::next_field(t, i, 5);
  EXPECT_EQ(i, 2);
  ui::next_field(t, i, 5);
  EXPECT_EQ(i, 4);
  ui::prev_field(t, i, 5);
  EXPECT_EQ(i, 2);
  ui::prev_field(t, i, 5);
  EXPECT_EQ(i, 4);
  // The search may also start from a field that is not selectable itself.
  i = 5;
  ui::next_field(t, i, 5);
  EXPECT_EQ(i, 2);
}
