// Start-up, the title screen, the main menu and the exit confirmation.
#include <gtest/gtest.h>

#include <algorithm>

#include "harness.hpp"
#include "platform/keyboard.hpp"

using testing_support::HarnessOptions;
using testing_support::VirtualPc;
namespace scan = platform::scan;

namespace {
const std::string select_prompt = "Press Function Key F1-F10 to Select";

// Checks the main menu as drawn after start-up or a return from a sub-menu.
void expect_main_menu(const VirtualPc& pc) {
  EXPECT_EQ(pc.text(2, 5, 9), "MAIN MENU") << pc.dump();
  EXPECT_EQ(pc.text(42, 2, 35), select_prompt);
  const char* lines[] = {"F1  - Help",
                         "F2  - Service ",
                         "F3  - Get/Save/Program Codeplug Data",
                         "F4  - Change/View Codeplug Data",
                         "F5  - Print Codeplug Data",
                         "F6  ",
                         "F7  ",
                         "F8  ",
                         "F9  - Setup Computer Configuration ",
                         "F10 - Exit Radio Programmer - Return to DOS"};
  // Entry i stands on screen row 9 + i, so F1 is on row 9 and F10 on row 18. Only the length of
  // each wanted text is compared: for F6 to F8 that is four characters, and whatever follows on
  // those rows goes unchecked.
  for (int i = 0; i < 10; ++i) {
    std::string want = lines[i];
    EXPECT_EQ(pc.text(10, 9 + i, static_cast<int>(want.size())), want) << "menu row " << i;
  }
  EXPECT_EQ(pc.text(2, 2, 35), "VANTEXOR Area Eng. Service Software");
  EXPECT_EQ(pc.text(2, 3, 9), "KVR-350/S");
  EXPECT_EQ(pc.text(21, 3, 7), "Model: ");
}
}  // namespace

TEST(TitleScreen, ShowsTextsAtTheirPlacesAndAnyKeyLeavesIt) {
  VirtualPc pc;
  // The expectations sit in a checkpoint that runs only if the script gets that far; without this
  // flag a program that ended early would pass unnoticed.
  bool seen = false;
  pc.keys
      .checkpoint([&] {
        seen = true;
        // 34 blanks, 13 characters and 33 blanks make the full 80 columns, so stray characters
        // anywhere on the row fail too.
        EXPECT_EQ(pc.row(9), std::string(34, ' ') + "VANTEXOR INC." + std::string(33, ' '));
        EXPECT_EQ(pc.text(20, 17, 42), "VANTEXOR AREA ENGINEERING SERVICE SOFTWARE");
        EXPECT_EQ(pc.text(1, 17, 19), std::string(19, ' '));
        EXPECT_EQ(pc.text(19, 19, 44), "for the KVR-350 and KVR-350S PRODUCTS FAMILY");
        EXPECT_EQ(pc.text(1, 21, 33), "                VERSION R01.00.01");
        EXPECT_EQ(pc.text(56, 21, 10), "19-OCT-88 ");
        EXPECT_EQ(pc.text(29, 23, 25), "Press Any Key To Continue");
        EXPECT_FALSE(pc.machine.screen.cursor_visible());
      })
      .fn(7)  // a function key leaves the title screen too
      .checkpoint([&] { expect_main_menu(pc); });
  pc.run();
  EXPECT_TRUE(seen);
  // F7 beeps at the main menu, so silence here shows that the title screen took it as its any key.
  EXPECT_EQ(pc.beeps(), 0);
}

// The header box takes rows 1 to 6 with a divider in column 41, and the frame closes on row 22
// above the legends. Columns and rows are 1-based, as in the harness.
TEST(MainMenu, FrameLegendsAndColours) {
  VirtualPc pc;
  pc.keys.keys(" ").checkpoint([&] {
    EXPECT_EQ(pc.ch(1, 1), 0xC9);
    EXPECT_EQ(pc.ch(80, 1), 0xBB);
    EXPECT_EQ(pc.ch(41, 1), 0xCB);
    EXPECT_EQ(pc.ch(41, 6), 0xCA);
    EXPECT_EQ(pc.ch(1, 6), 0xCC);
    EXPECT_EQ(pc.ch(80, 6), 0xB9);
    EXPECT_EQ(pc.ch(1, 22), 0xD3);
    EXPECT_EQ(pc.ch(80, 22), 0xBD);
    EXPECT_EQ(pc.ch(41, 3), 0xBA);
    EXPECT_EQ(pc.ch(40, 22), 0xC4);
    EXPECT_EQ(pc.attr(1, 1), 0x0C);   // frame: light red on black
    EXPECT_EQ(pc.attr(2, 2), 0x0F);   // program title: white
    EXPECT_EQ(pc.attr(10, 9), 0x07);  // menu text: normal
    EXPECT_EQ(pc.attr(1, 23), 0x70);  // legends in reverse video
    EXPECT_EQ(pc.attr(80, 25), 0x70);
    // The wanted text comes from the legends the program loaded, so this checks which set is shown
    // and not its wording.
    EXPECT_EQ(pc.text(1, 24, 10), pc.app->ui.legend[2].upper.substr(0, 10));
  });
  pc.run();
}

TEST(MainMenu, UnusedKeysBeepAndChangeNothing) {
  VirtualPc pc;
  pc.keys.keys(" ")
      .fn(6)
      .fn(7)
      .fn(8)
      .enter()
      .ext(scan::up)
      .ext(scan::pgdn)
      .keys("x")  // rejected by the key reader itself
      .checkpoint([&] {
        // One beep for each key after the blank: F6, F7, F8, Enter, Up, PgDn and x. The blank
        // itself only leaves the title screen.
        EXPECT_EQ(pc.beeps(), 7);
        expect_main_menu(pc);
      });
  pc.run();
}

TEST(MainMenu, ExitConfirmation) {
  for (char yes : {'y', 'Y'}) {
    VirtualPc pc;
    pc.keys.keys(" ").fn(10).checkpoint([&] {
      EXPECT_EQ(pc.text(26, 13, 30), "Are You Sure You Wish To Exit?");
      EXPECT_EQ(pc.text(26, 14, 43), "Press Y to Exit, Any Other Key to Continue.");
      EXPECT_EQ(pc.text(42, 2, 16), "Press Y To Exit,");
      EXPECT_EQ(pc.text(1, 24, 20), pc.app->ui.legend[10].upper.substr(0, 20));
    });
    // Queued behind the checkpoint, so the confirmation is examined before the answer closes it.
    pc.keys.key({static_cast<uint8_t>(yes), 0});
    auto r = pc.run();
    // True only when mainprgm returned by itself. Had the answer been refused, the script would
    // have run out and left this false.
    EXPECT_TRUE(r.program_returned) << yes;
    // The screen is left light grey on black, empty, with the cursor shown.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(pc.row(row), std::string(80, ' '));
    EXPECT_EQ(pc.attr(40, 12), 0x07);
    EXPECT_TRUE(pc.machine.screen.cursor_visible());
  }
}

TEST(MainMenu, AnyOtherKeyReturnsFromTheExitConfirmation) {
  struct Case {
    const char* name;
    platform::Key key;
  };
  // A key is a character and a scan code; function and cursor keys carry character 0. F10 is among
  // them because it opened the confirmation, and pressing it again must not count as a yes.
  for (const Case& c : {Case{"n", {'n', 0}}, Case{"Esc", {27, 1}}, Case{"F10", {0, scan::f10}},
                        Case{"Down", {0, scan::down}}}) {
    VirtualPc pc;
    pc.keys.keys(" ").fn(10).key(c.key).checkpoint([&] {
      expect_main_menu(pc);
      EXPECT_EQ(pc.text(1, 24, 30), pc.app->ui.legend[2].upper.substr(0, 30)) << c.name;
      EXPECT_FALSE(pc.shows("Are You Sure")) << c.name;
    });
    auto r = pc.run();
    // The program was still waiting at the menu when the script ran out, so it was unwound and did
    // not return.
    EXPECT_FALSE(r.program_returned) << c.name;
  }
}

TEST(MainMenu, GatedChoicesShowTheReadFirstWarning) {
  // No codeplug is in memory here, which is what F2, F4 and F5 need. F3 is left out, being the
  // choice that gets one.
  for (int f : {2, 4, 5}) {
    VirtualPc pc;
    pc.keys.keys(" ").fn(f).checkpoint([&] {
      // The 25 leading blanks matter: they cover columns 11 to 35, where the menu's F1 line stood,
      // and so show that the window wiped the text beneath it.
      EXPECT_EQ(pc.text(11, 9, 32), "                         WARNING");
      EXPECT_EQ(pc.text(11, 11, 55), "        You must first read the codeplug before you can");
      EXPECT_EQ(pc.text(19, 18, 25), "PRESS ANY KEY TO CONTINUE");
      // The window spans columns 9 to 70 and rows 8 to 18, which puts the prompt checked above on
      // its bottom border.
      EXPECT_EQ(pc.ch(9, 8), 0xDA);
      EXPECT_EQ(pc.ch(70, 18), 0xD9);
      EXPECT_EQ(pc.text(1, 24, 20), pc.app->ui.legend[10].upper.substr(0, 20));
    });
    // F3 is a live choice at the main menu, so finding the menu afterwards shows that the warning
    // used the key up and did not pass it on.
    pc.keys.fn(3).checkpoint([&] {  // any key closes it, even a function key
      expect_main_menu(pc);
      EXPECT_FALSE(pc.shows("WARNING")) << "F" << f;
      EXPECT_EQ(pc.text(1, 24, 30), pc.app->ui.legend[2].upper.substr(0, 30));
    });
    pc.run();
  }
}

TEST(LegendFile, MissingFileWarningRetriesAndAborts) {
  VirtualPc pc(HarnessOptions{.legend_file = false});
  pc.keys
      .checkpoint([&] {
        EXPECT_EQ(pc.text(12, 9, 29), "                      WARNING");
        EXPECT_EQ(pc.text(12, 12, 44), "           ZARN System Files are missing !!!");
        EXPECT_EQ(pc.text(22, 18, 37), " PRESS <F2> TO RETRY, <F10> TO ABORT ");
        // Which file, and where it was looked for.
        EXPECT_EQ(pc.text(42, 4, 23), "flines.dta not found in");
        // The path has 37 columns. A 20-character path is followed by 17 blanks; a 50-character
        // one becomes three dots and its last 34 characters, again 37.
        const std::string home = pc.home().string();
        EXPECT_EQ(pc.text(42, 5, 37),
                  (home.size() <= 37 ? home : "..." + home.substr(home.size() - 34)) +
                      std::string(home.size() < 37 ? 37 - home.size() : 0, ' '));
      })
      .keys("q")  // beeps, the window stays
      .fn(2)      // drive A has no legend file either
      .checkpoint([&] {
        EXPECT_EQ(pc.beeps(), 1);
        EXPECT_TRUE(pc.shows("ZARN System Files are missing"));
        EXPECT_EQ(pc.text(42, 4, 23), "flines.dta not found in");
        // The temporary directory's length varies between computers, so the path may be shown
        // whole behind its drive letter or cut at the front. Either way its end remains, which the
        // next check relies on.
        EXPECT_TRUE(pc.text(42, 5, 37).starts_with("A: ") || pc.text(42, 5, 37).starts_with("..."))
            << pc.text(42, 5, 37);
        EXPECT_NE(pc.text(42, 5, 37).find("drives/A"), std::string::npos) << pc.text(42, 5, 37);
      })
      .fn(10);
  auto r = pc.run();
  EXPECT_TRUE(r.program_returned);
  // The abort comes back as mainprgm's return value, not through end_program, so run() copies it
  // into the result.
  EXPECT_EQ(r.status, 1);  // a failed start
  EXPECT_FALSE(pc.shows("VANTEXOR INC."));
  EXPECT_EQ(pc.row(12), std::string(80, ' '));
  EXPECT_TRUE(pc.machine.screen.cursor_visible());
}

// The legend file must hold every line the program shows: an empty or a
// cut file stops the start as a missing one does, naming what is missing;
// a file that reaches the last legend shown starts the program.
TEST(LegendFile, AnEmptyOrCutFileIsRefused) {
  const std::string shipped = testing_support::shipped_legend_file();
  // Each step moves to just behind the next line feed, so 0 gives an empty text. n must not exceed
  // the lines in the file: a failed find returns npos, and adding 1 wraps to 0 and starts over.
  auto first_lines = [&](int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) at = shipped.find('\n', at) + 1;
    return shipped.substr(0, at);
  };
  struct Case {
    std::string text;
    const char* why;  // the first status line; empty: the program starts
  } cases[] = {
      {"", "flines.dta is empty in"},
      {"\r\n", "flines.dta lacks lines 2 to 53 in"},
      {first_lines(30), "flines.dta lacks lines 31 to 53 in"},
      {first_lines(52), "flines.dta lacks line 53 in"},
      {first_lines(53), ""},
      {first_lines(53).substr(0, first_lines(53).size() - 2), ""},  // no last line end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    VirtualPc pc(HarnessOptions{.legend_file = false});
    pc.write_file(pc.home() / "flines.dta", c.text);
    if (*c.why) {
      pc.keys
          .checkpoint([&] {
            EXPECT_TRUE(pc.shows("ZARN System Files are missing")) << pc.dump();
            const std::string why = c.why;
            // Padding to 37 columns also catches the tail of a longer message left behind on the
            // status line.
            EXPECT_EQ(pc.text(42, 4, 37), why + std::string(37 - why.size(), ' '));
          })
          .fn(10);
      auto r = pc.run();
      EXPECT_TRUE(r.program_returned);
      EXPECT_EQ(r.status, 1);
      EXPECT_FALSE(pc.shows("VANTEXOR INC."));
    } else {
      pc.keys.checkpoint([&] { EXPECT_TRUE(pc.shows("VANTEXOR INC.")) << pc.dump(); });
      pc.run();
    }
  }
}

TEST(LegendFile, RetryFindsTheDisketteInDriveA) {
  VirtualPc pc(HarnessOptions{.legend_file = false});
  pc.keys
      .checkpoint([&] {
        // The checkpoint runs while the warning is already up, so the first search has failed. The
        // file goes only to drive A; the working directory still lacks it when F2 retries.
        pc.write_file(pc.drive('A') / "flines.dta", testing_support::shipped_legend_file());
      })
      .fn(2)
      .checkpoint([&] { EXPECT_TRUE(pc.shows("VANTEXOR INC.")) << pc.dump(); });
  pc.run();
}

TEST(MainMenu, WithACodeplugInMemoryTheExitConfirmationComesBackToTheMenu) {
  VirtualPc pc;
  const auto img = codeplug_fixture::make_image(5);
  pc.at_main_menu(img).fn(10).checkpoint([&] {
    EXPECT_TRUE(pc.shows_legend(10)) << pc.dump();
    // Column 25, row 7 of the work window is column 26, row 13 of the screen, the place the
    // ExitConfirmation test checks.
    EXPECT_EQ(pc.work_text(25, 7, 30), "Are You Sure You Wish To Exit?");
  });
  pc.keys.keys("n").checkpoint([&] {
    EXPECT_TRUE(pc.shows_legend(2)) << pc.dump();
    EXPECT_FALSE(pc.shows_legend(10));
    // Work row 3 is screen row 9 and starts at screen column 2, so offset 8 is column 10, where
    // the menu entries begin.
    EXPECT_EQ(pc.work_row(3).substr(8, 10), "F1  - Help");
    // Backing out of the exit must not drop the codeplug already in memory.
    EXPECT_TRUE(pc.app->cp.codeplug_obtained);
    const std::string screen = pc.screen_text();
    EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
    // The line feed in front pins the border character to column 1. The hex escape ends at M,
    // which is no hex digit; a text starting with A to F would be swallowed into it.
    EXPECT_NE(screen.find("\n\xBAMAIN MENU "), std::string::npos) << screen;
  });
  pc.run();
}
