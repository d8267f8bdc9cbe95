// How the terminal shows cells: monochrome attributes, line drawing without
// Unicode.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/cp437.hpp"
#include "platform/posix/terminal.hpp"
// After the program's headers: the library's macros would clash with them.
#include <curses.h>

TEST(TerminalDisplay, MonochromeShowsTheMonochromeAttributes) {
  struct Case {
    uint8_t attr;
    int want;
  } cases[] = {
      // the monochrome set: grey, white and light red on black
      {0x07, A_NORMAL},
      {0x0F, A_BOLD},
      {0x0C, A_BOLD},
      // the reverse colour of lists and prompts
      {0x70, A_REVERSE},
      // the colour set on blue: normal and bright text, not reverse video
      {0x1E, A_BOLD},
      {0x1C, A_BOLD},
      {0x17, A_NORMAL},
      // underline, nothing shown, blink
      {0x01, A_UNDERLINE},
      {0x09, A_UNDERLINE | A_BOLD},
      {0x00, A_INVIS},
      {0x87, A_BLINK},
      {0xF0, A_BLINK | A_REVERSE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::mono_attr(c.attr), c.want) << std::hex << int(c.attr);
}

TEST(TerminalDisplay, BoxAndShadeGlyphsHaveLineDrawingLetters) {
  // Every line, corner, tee, shade and block of the code page.
  for (int ch = 0xB0; ch <= 0xDF; ++ch)
    EXPECT_NE(platform::cp437_line_drawing(static_cast<uint8_t>(ch)), 0) << std::hex << ch;
  struct Case {
    uint8_t ch;
    char letter;
  } cases[] = {
      {0xC4, 'q'}, {0xCD, 'q'}, {0xB3, 'x'}, {0xBA, 'x'}, {0xC9, 'l'}, {0xBB, 'k'},
      {0xC8, 'm'}, {0xBC, 'j'}, {0xCC, 't'}, {0xB9, 'u'}, {0xCB, 'w'}, {0xCA, 'v'},
      {0xCE, 'n'}, {0xB1, 'a'}, {0xDB, '0'}, {0x1A, '+'}, {0xF8, 'f'}, {'A', 0},
      {' ', 0},    {'-', 0},    {0x82, 0},  // text keeps its own characters
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::cp437_line_drawing(c.ch), c.letter) << std::hex << int(c.ch);
}

// NO_COLOR counts when set and not empty; TERM must name a terminal the
// database knows that can place the cursor.
TEST(TerminalType, NoColorAndTerminalsThatCannotShowTheProgram) {
  EXPECT_FALSE(platform::no_color_requested(nullptr));
  EXPECT_FALSE(platform::no_color_requested(""));
  EXPECT_TRUE(platform::no_color_requested("1"));
  EXPECT_TRUE(platform::no_color_requested("0"));  // any value at all

  const int fd = STDERR_FILENO;
  EXPECT_EQ(platform::terminal_unusable("xterm", fd), "");
  EXPECT_EQ(platform::terminal_unusable("vt100", fd), "");
  struct {
    const char* term;
    const char* says;
  } refused[] = {
      {"dumb", "the terminal 'dumb' cannot place the cursor"},
      {"kvr-no-such-terminal", "unknown terminal type 'kvr-no-such-terminal' in TERM"},
      {"", "TERM is not set"},
      {nullptr, "TERM is not set"},
  };
  for (const auto& c : refused) {
    const std::string why = platform::terminal_unusable(c.term, fd);
    EXPECT_EQ(why.rfind(c.says, 0), 0u) << why;
    EXPECT_EQ(why.find('\n'), std::string::npos);
  }
}
