// The help menu and the viewer through the real key reader: the page rule
// on small files, the wraps, the file errors, every shipped help file with
// its callers' page count, and the inventory numbers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "harness.hpp"
#include "platform/keyboard.hpp"
#include "report/help.hpp"
#include "shell/shell.hpp"

using testing_support::VirtualPc;
namespace scan = platform::scan;

namespace {

// A help file of the given lines (the header is added), CR LF line ends.
std::string help_file(const std::vector<std::string>& lines, const char* eol = "\r\n") {
  std::string s = std::string(".HELP") + eol;
  for (const auto& l : lines) s += l + eol;
  return s;
}

std::vector<std::string> numbered(const char* prefix, int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

// The help menu opened by a screen titled "TEST" with legend 2, for file;
// a codeplug in memory when asked (the inventory numbers then come from it).
void open_help(VirtualPc& pc, const std::string& file, int pages, bool with_codeplug = false) {
  pc.run_fn([&](App& a) {
    shell::read_legend_text(a.ui, testing_support::shipped_legend_file());
    if (with_codeplug) codeplug_fixture::load(a.cp, codeplug_fixture::make_image(5));
    a.ui.screen_title = "TEST";
    report::help_menu(a, 2, "Fixture Help", file, pages);
  });
}

// The page indicator, without trailing blanks.
std::string indicator(const VirtualPc& pc) {
  std::string s = pc.work_text(55, 15, 13);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
std::string page_line(const VirtualPc& pc, int i) { return pc.work_text(4, i + 1, 20); }
std::string status2(const VirtualPc& pc) { return pc.text(42, 5, 20); }

constexpr const char* end_text = "END OF HELP FILE    ";

}  // namespace

TEST(HelpViewer, PagesByTheRuleAndTheirWraps) {
  // Page 1 ends with its 13th line, so the break after it is passed over;
  // page 2 ends at a break; two breaks in a row make page 3 empty.
  std::vector<std::string> lines = numbered("A", 13);
  lines.insert(lines.end(), {".HELP", "B1", ".HELP", ".HELP", "D1", "D2"});
  VirtualPc pc;
  pc.write_file(pc.home() / "HELP" / "T.HLP", help_file(lines));
  pc.keys.fn(5).checkpoint([&] {
    EXPECT_EQ(pc.text(2, 5, 10), "TEST:HELP ");
    EXPECT_EQ(indicator(pc), "page 1  of 4");
    EXPECT_EQ(page_line(pc, 1), "A1                  ");
    EXPECT_EQ(page_line(pc, 13), "A13                 ");
    EXPECT_TRUE(pc.shows_legend(19));
  });
  pc.keys.ext(scan::pgup).checkpoint([&] {  // from page 1 to the last
    EXPECT_EQ(indicator(pc), "page 4  of 4");
    EXPECT_EQ(page_line(pc, 1), "D1                  ");
    EXPECT_EQ(page_line(pc, 3), std::string(20, ' '));
    EXPECT_EQ(status2(pc), end_text);
  });
  pc.keys.ext(scan::pgdn).checkpoint([&] {  // from the last to page 1, the end text gone
    EXPECT_EQ(indicator(pc), "page 1  of 4");
    EXPECT_EQ(status2(pc), std::string(20, ' '));
  });
  pc.keys.ext(scan::pgdn).checkpoint([&] {
    EXPECT_EQ(indicator(pc), "page 2  of 4");
    EXPECT_EQ(page_line(pc, 1), "B1                  ");
    EXPECT_EQ(page_line(pc, 2), std::string(20, ' '));
  });
  pc.keys.ext(scan::pgdn).checkpoint([&] {
    EXPECT_EQ(indicator(pc), "page 3  of 4");
    EXPECT_EQ(page_line(pc, 1), std::string(20, ' '));
  });
  pc.keys.keys("8").ext(scan::up).checkpoint([&] {  // other keys, 8 among them, only beep
    EXPECT_EQ(pc.beeps(), 2);
    EXPECT_EQ(indicator(pc), "page 3  of 4");
  });
  pc.keys.ext(scan::pgup).ext(scan::pgdn).ext(scan::pgdn).checkpoint([&] {
    EXPECT_EQ(indicator(pc), "page 4  of 4");
    EXPECT_EQ(status2(pc), end_text);
  });
  pc.keys.fn(10).checkpoint([&] {  // back to the help menu
    EXPECT_EQ(pc.work_text(9, 7, 18), "F5  - Fixture Help");
    EXPECT_TRUE(pc.shows_legend(18));
  });
  pc.keys.fn(10);
  open_help(pc, "T.HLP", 4);
  EXPECT_FALSE(pc.app->exit_to_main);
  EXPECT_EQ(pc.text(2, 5, 5), "TEST ");
  EXPECT_TRUE(pc.shows_legend(2));
}

TEST(HelpViewer, OnePageFileAndShortFilesNeverReadPastTheirEnd) {
  struct Case {
    const char* name;
    std::string text;
    int pages;       // what the caller says
    int shown_last;  // the page number the end is shown on
  };
  const std::vector<Case> cases = {
      {"one page", help_file({"ONLY"}), 1, 1},
      {"LF line ends", help_file({"ONLY"}, "\n"), 1, 1},
      {"break as the last line", help_file({"ONLY", ".HELP"}), 1, 1},
      {"more pages promised than the file has", help_file({"ONLY"}), 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualPc pc;
    pc.write_file(pc.home() / "HELP" / "ONE.HLP", c.text);
    pc.keys.fn(5).checkpoint([&] {
      EXPECT_EQ(page_line(pc, 1), "ONLY                ");
      EXPECT_EQ(status2(pc), end_text);
      EXPECT_EQ(indicator(pc).substr(0, 7), "page " + std::to_string(c.shown_last) + " ");
    });
    pc.keys.ext(scan::pgdn).ext(scan::pgup).checkpoint([&] {
      if (c.pages == 1) {
        EXPECT_EQ(pc.beeps(), 2);
      }
      EXPECT_EQ(page_line(pc, 1), "ONLY                ");
      EXPECT_EQ(status2(pc), end_text);
    });
    open_help(pc, "ONE.HLP", c.pages);
  }
}

TEST(HelpViewer, FileErrorsOnTheStatusLine) {
  struct Case {
    const char* name;
    std::optional<std::string> text;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, "HELP FILE DOES NOT EXIST"},
      {"empty", std::string(), "HELP FILE IS EMPTY"},
      {"header only", std::string(".HELP\r\n"), "HELP FILE IS EMPTY"},
      {"header with a blank", std::string(".HELP \r\nTEXT\r\n"),
       ".HELP NOT FOUND ON FIRST LINE OF FILE"},
      {"header in lower case", std::string(".help\r\nTEXT\r\n"),
       ".HELP NOT FOUND ON FIRST LINE OF FILE"},
  };
  for (bool esc : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (esc ? ", Esc" : ", F10"));
      VirtualPc pc;
      if (c.text) pc.write_file(pc.home() / "HELP" / "BAD.HLP", *c.text);
      pc.keys.fn(5).checkpoint([&] {
        EXPECT_EQ(pc.text(42, 5, 37), (std::string(c.shown) + std::string(37, ' ')).substr(0, 37));
        EXPECT_TRUE(pc.shows_legend(24));
      });
      pc.keys.fn(1).checkpoint([&] { EXPECT_EQ(pc.beeps(), 1); });
      if (esc) {
        pc.keys.esc();
      } else {
        pc.keys.fn(10).checkpoint([&] { EXPECT_EQ(pc.work_text(9, 7, 18), "F5  - Fixture Help"); });
        pc.keys.fn(10);
      }
      open_help(pc, "BAD.HLP", 1);
      EXPECT_EQ(pc.app->exit_to_main, esc);
      EXPECT_TRUE(pc.shows_legend(esc ? 10 : 2));
    }
  }
}

TEST(HelpViewer, ALongLineWrapsAndTheNextOneIsWrittenOverTheWrappedPart) {
  VirtualPc pc;
  pc.write_file(pc.home() / "HELP" / "LONG.HLP", help_file({std::string(85, 'X'), "NEXT"}));
  pc.keys.fn(5).checkpoint([&] {
    EXPECT_EQ(pc.work_text(4, 2, 75), std::string(75, 'X'));
    // 80 of the 85 characters count: 5 wrap onto the next row, where the
    // next line starts at column 4.
    EXPECT_EQ(pc.work_text(1, 3, 10), "XXXNEXT   ");
  });
  open_help(pc, "LONG.HLP", 1);
}

TEST(HelpMenu, TitlesOfTheThreeTextsAndEscBackToTheMainMenu) {
  VirtualPc pc;
  pc.keys.keys(" ").fn(1).checkpoint([&] {
    EXPECT_EQ(pc.text(2, 5, 15), "MAIN MENU:HELP ");
    const char* items[] = {"F1  ",
                           "F2  ",
                           "F3  ",
                           "F4  ",
                           "F5  - Main Menu Help",
                           "F6  - Keyboard Definitions",
                           "F7  - Inventory Numbers",
                           "F8  ",
                           "F9  ",
                           "F10 - Exit"};
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(pc.work_text(9, 3 + i, 30).substr(0, std::string(items[i]).size()), items[i]);
  });
  pc.keys.fn(2).fn(9).enter().checkpoint([&] { EXPECT_EQ(pc.beeps(), 3); });
  pc.keys.fn(6).checkpoint([&] {
    EXPECT_EQ(pc.text(2, 5, 20), "HELP:KEYBOARD DEFNS ");
    EXPECT_EQ(indicator(pc), "page 1  of 2");
  });
  pc.keys.fn(10).fn(5).checkpoint([&] {
    EXPECT_EQ(pc.text(2, 5, 15), "MAIN MENU:HELP ");
    EXPECT_EQ(indicator(pc), "page 1  of 12");
  });
  pc.keys.esc().checkpoint([&] {
    EXPECT_EQ(pc.text(2, 5, 10), "MAIN MENU ") << pc.dump();
    EXPECT_TRUE(pc.shows_legend(2));
    EXPECT_FALSE(pc.app->exit_to_main);  // the main menu cleared it
  });
  pc.run();
}

// Every help file the program ships, through the viewer with the page
// count its callers pass: page 1 to the last, then round to page 1.
TEST(HelpFiles, EveryShippedFilePagesRoundWithItsCallersCount) {
  const std::vector<std::pair<const char*, int>> files = {
      {"mainmenu.hlp", 12}, {"config.hlp", 4},  {"disksv.hlp", 1},  {"diskrd.hlp", 1},
      {"load.hlp", 2},      {"display.hlp", 3}, {"system.hlp", 10}, {"sysemg.hlp", 6},
      {"sysfsft.hlp", 3},   {"sublist.hlp", 6}, {"service.hlp", 4}, {"vco.hlp", 7},
      {"phase.hlp", 5},     {"volume.hlp", 4},  {"data.hlp", 5},    {"KEYDEFS.HLP", 2},
      {"INVENNUM.HLP", 1}};
  for (const auto& [file, pages] : files) {
    SCOPED_TRACE(file);
    VirtualPc pc;
    pc.keys.fn(5);
    for (int p = 1; p < pages; ++p) {
      pc.keys.checkpoint([&, p] {
        EXPECT_EQ(indicator(pc).substr(0, 8), "page " + std::to_string(p) + (p < 10 ? "  " : " "));
        EXPECT_NE(status2(pc), end_text);
      });
      pc.keys.ext(scan::pgdn);
    }
    pc.keys.checkpoint([&] {
      const std::string n = std::to_string(pages);
      EXPECT_EQ(indicator(pc), "page " + n + (pages < 10 ? "  of " : " of ") + n);
      EXPECT_EQ(status2(pc), end_text);
    });
    if (pages > 1)
      pc.keys.ext(scan::pgdn).checkpoint([&] { EXPECT_EQ(indicator(pc).substr(0, 7), "page 1 "); });
    pc.keys.fn(10).fn(10);
    open_help(pc, file, pages, true);
    EXPECT_EQ(pc.beeps(), 0);
  }
}

// The inventory numbers at the end of INVENNUM.HLP: from the codeplug in
// memory without a word on the bus, or read from the radio.
TEST(InventoryNumbers, FromTheCodeplugInMemory) {
  for (bool from_disk : {false, true}) {
    SCOPED_TRACE(from_disk ? "from a file" : "from the radio");
    VirtualPc pc;
    codeplug_fixture::Source src;
    src.from_disk = from_disk;
    src.serial_text = "RADIO SERIAL 1";
    pc.at_main_menu(codeplug_fixture::make_image(2), src).checkpoint([&] {
      pc.radio->clear_log();
    });
    pc.keys.fn(1).fn(7).checkpoint([&] {
      EXPECT_EQ(pc.text(2, 5, 23), "HELP:INVENTORY NUMBERS ");
      EXPECT_EQ(pc.work_text(22, 4, 12), "R40TSH2260_V");
      EXPECT_EQ(pc.work_text(22, 6, 14),
                from_disk ? std::string(codeplug_fixture::default_serial) : "RADIO SERIAL 1");
      EXPECT_EQ(pc.work_text(22, 7, 5), from_disk ? "     " : " 2.0 ");
      EXPECT_EQ(status2(pc), end_text);
      EXPECT_TRUE(pc.radio->commands().empty());
    });
    pc.run();
  }
}

TEST(InventoryNumbers, ReadFromTheRadioWhenNoCodeplugIsInMemory) {
  VirtualPc pc;
  pc.keys.keys(" ").fn(1).fn(7).checkpoint([&] {
    EXPECT_EQ(pc.work_text(22, 4, 12), "R40TSE2260_V");
    EXPECT_EQ(pc.work_text(22, 6, 14), pc.radio->serial());
    EXPECT_EQ(pc.work_text(22, 7, 5), " 2.0 ");
    EXPECT_EQ(status2(pc), end_text);
    EXPECT_FALSE(pc.app->cp.codeplug_obtained);  // only shown, nothing kept
  });
  pc.run();
}

TEST(InventoryNumbers, AFailedReadShowsItsWindowAndWhatWasReadSoFar) {
  VirtualPc pc;
  pc.keys.keys(" ").checkpoint([&] {
    // The model number comes through; the serial number read gets no answer.
    pc.radio->inject({sim::Fault::no_response, std::nullopt, 1});
  });
  pc.keys.fn(1).fn(7).checkpoint([&] {
    EXPECT_TRUE(pc.shows("PRESS <F10> TO EXIT")) << pc.dump();
    EXPECT_TRUE(pc.shows_legend(24));
  });
  pc.keys.fn(10).checkpoint([&] {
    EXPECT_EQ(pc.work_text(22, 4, 12), "R40TSE2260_V");
    EXPECT_EQ(pc.work_text(22, 6, 14), std::string(14, ' '));
    EXPECT_EQ(status2(pc), end_text);
  });
  pc.run();
}

TEST(HelpViewer, F9PrintsThePageAndTheViewerGoesOn) {
  VirtualPc pc;
  pc.write_file(pc.home() / "HELP" / "P.HLP", help_file({"FIRST PAGE TEXT", ".HELP", "SECOND"}));
  pc.keys.fn(5).fn(9).checkpoint([&] {
    ASSERT_EQ(pc.printer.jobs.size(), 1u);
    EXPECT_NE(pc.printer.jobs[0].find("FIRST PAGE TEXT"), std::string::npos);
    EXPECT_TRUE(pc.shows_legend(19));
    EXPECT_EQ(indicator(pc), "page 1  of 2");
  });
  pc.keys.ext(scan::pgdn).checkpoint([&] { EXPECT_EQ(page_line(pc, 1), "SECOND              "); });
  open_help(pc, "P.HLP", 2);
}
