// The terminal's keys in the PC's terms.
#include <gtest/gtest.h>

#include "platform/terminal.hpp"
// After the program's headers: the library's macros would clash with them.
#include <curses.h>

namespace scan = platform::scan;

TEST(TerminalKeys, FunctionAndEditingKeysBecomeScanCodes) {
  struct Case {
    int code;
    uint8_t scan;
  } cases[] = {
      {KEY_F(1), scan::f(1)},      {KEY_F(10), scan::f(10)}, {KEY_F(13), scan::shift_f1},
      {KEY_UP, scan::up},          {KEY_DOWN, scan::down},   {KEY_LEFT, scan::left},
      {KEY_RIGHT, scan::right},    {KEY_HOME, scan::home},   {KEY_PPAGE, scan::pgup},
      {KEY_NPAGE, scan::pgdn},     {KEY_IC, scan::ins},      {KEY_DC, scan::del},
      {KEY_BTAB, scan::shift_tab},
  };
  for (const auto& c : cases) {
    auto k = platform::decode_terminal_key(true, static_cast<uint32_t>(c.code));
    ASSERT_TRUE(k) << c.code;
    EXPECT_EQ(k->ch, 0) << c.code;
    EXPECT_EQ(k->scan, c.scan) << c.code;
  }
  EXPECT_FALSE(platform::decode_terminal_key(true, KEY_MOUSE));
}

TEST(TerminalKeys, CharactersKeepTheirCodes) {
  struct Case {
    bool function_key;
    uint32_t ch;
    uint8_t want_ch, want_scan;
  } cases[] = {
      {false, '\r', 13, 0x1C},  {false, '\n', 13, 0x1C}, {true, KEY_ENTER, 13, 0x1C},
      {false, '\t', 9, 0x0F},   {false, 127, 8, 0x0E},   {true, KEY_BACKSPACE, 8, 0x0E},
      {false, 27, 27, 0x01},    {false, 'y', 'y', 0},    {false, '8', '8', 0},
      {false, 0x00E9, 0x82, 0},  // é typed on a UTF-8 terminal is its CP437 byte
  };
  for (const auto& c : cases) {
    auto k = platform::decode_terminal_key(c.function_key, c.ch);
    ASSERT_TRUE(k) << c.ch;
    EXPECT_EQ(k->ch, c.want_ch) << c.ch;
    EXPECT_EQ(k->scan, c.want_scan) << c.ch;
  }
  EXPECT_FALSE(platform::decode_terminal_key(false, 0x4E00));  // no CP437 glyph
}

TEST(TerminalKeys, EveryKeyReachesTheBufferWhole) {
  // A plain key is never 0, which would announce an extended key; NUL
  // (Ctrl-Space) is dropped rather than read as 0 followed by scan code 0.
  EXPECT_FALSE(platform::decode_terminal_key(false, 0));
  for (uint32_t ch = 1; ch < 0x100; ++ch) {
    if (auto k = platform::decode_terminal_key(false, ch)) {
      EXPECT_NE(k->ch, 0) << ch;
    }
  }
  EXPECT_EQ(platform::decode_terminal_key(true, KEY_F(11))->scan, scan::f11);
  EXPECT_EQ(platform::decode_terminal_key(true, KEY_F(12))->scan, scan::f12);
}
