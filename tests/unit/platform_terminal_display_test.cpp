// How the terminal shows cells: monochrome attributes.
#include <gtest/gtest.h>

#include "platform/terminal.hpp"
// After the program's headers: the library's macros would clash with them.
#include <curses.h>

TEST(TerminalDisplay, MonochromeShowsTheMonochromeAttributes) {
  struct Case {
    uint8_t attr;
    int want;
  } cases[] = {
      {0x07, A_NORMAL},  // the monochrome set: grey, white and light red on black
      {0x0F, A_BOLD},
      {0x0C, A_BOLD},
      {0x70, A_REVERSE},  // the reverse colour of lists and prompts
      {0x1E, A_BOLD},     // the colour set on blue: normal and bright text, not reverse
      {0x1C, A_BOLD},
      {0x17, A_NORMAL},
      {0x01, A_UNDERLINE},
      {0x09, A_UNDERLINE | A_BOLD},
      {0x00, A_INVIS},
      {0x87, A_BLINK},
      {0xF0, A_BLINK | A_REVERSE},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::mono_attr(c.attr), c.want) << std::hex << int(c.attr);
}
