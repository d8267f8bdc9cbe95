// F9 and F1 on the trunking screens: the screen print, the help menu and
// what the screen shows when it comes back.
#include <gtest/gtest.h>

#include "codeplug/packer.hpp"
#include "printer_fixture.hpp"
#include "trunking_fixture.hpp"

using namespace trunking_fixture;

namespace {

// The menu key opens the screen, the title shows which screen is up, and the label is a field text
// that disappears when help covers the screen.
struct ScreenKind {
  int menu_key;  // on the Change/View menu
  std::string title, help_item, label;
};

// The keys 2 to 5 all work only on a model with emergency options, so the test that walks this
// table uses model 5.
const ScreenKind kinds[] = {
    {2, "CHANGE/VIEW:GENERAL SYSTEM FEATURES", "Display Trunking Information Help",
     "SYSTEM ID......"},
    {3, "CHANGE/VIEW:FAILSOFT OPTIONS", "Display Failsoft Features Help",
     "FAILSOFT..............."},
    {4, "CHANGE/VIEW:SUBFLEET LISTS", "Display Subfleet List Help", "SUBFLEET           SUBFLEET"},
    {5, "CHANGE/VIEW:EMERGENCY OPTIONS", "Display Emergency Information Help",
     "EMRG TYPE..............."},
};

}  // namespace

TEST(TrunkingKeys, F9PrintsTheScreenAndTheScreenGoesOn) {
  TrunkPc t(5);
  t.keys().fn(3);
  std::string shown_type;
  // The type is read from the screen before F9 and looked for in the print afterwards, so no
  // factory value is assumed. The string is declared outside the checks because two of them share
  // it.
  t.check([&] { shown_type = t.value(2, 5, "FAILSOFT...............", 11); }).keys().fn(9);
  t.check([&] {
     // A failed ASSERT ends just this check, which keeps jobs[0] from being read when nothing was
     // printed; the rest of the script goes on.
     ASSERT_EQ(t.pc.printer.jobs.size(), 1u);
     const std::string job = printer_fixture::as_text(t.pc.printer.jobs[0]);
     EXPECT_NE(job.find("CHANGE/VIEW:FAILSOFT OPTIONS"), std::string::npos);
     EXPECT_NE(job.find("FAILSOFT..............." + shown_type), std::string::npos) << job;
     EXPECT_NE(job.find("PRESS TAB, ENTER, OR shift TAB TO SELECT FIELDS"), std::string::npos);
     // Printing must leave the legend and title in place, as the next keys edit the same screen.
     EXPECT_TRUE(t.pc.shows_legend(5));
     EXPECT_EQ(t.pc.text(2, 5, 28), "CHANGE/VIEW:FAILSOFT OPTIONS");
   })
      .keys()
      .tab()
      .ext(scan::up)  // the screen still edits: the type steps and is kept
      .fn(10)
      .keys("Y");
  t.check([&] {
    EXPECT_NE(t.rec(1).failsoft_type, t.before.rdb[1].failsoft_type);
    EXPECT_TRUE(t.pc.shows_legend(4));  // back on the Change/View menu
  });
  t.pc.run();
}

TEST(TrunkingKeys, F1ShowsTheScreensHelpItemAndF10RedrawsTheScreen) {
  for (const auto& k : kinds) {
    TrunkPc t(5);
    t.keys().fn(k.menu_key).fn(1);
    // The help menu has replaced the screen, and its F5 item depends on the screen F1 was pressed
    // on.
    t.check([&] {
       EXPECT_TRUE(t.pc.shows("F5  - " + k.help_item)) << k.title;
       EXPECT_FALSE(t.pc.shows(k.label)) << k.title;
     })
        .keys()
        .fn(10);
    // F10 in the help menu goes back one level, to the trunking screen and not to Change/View.
    t.check([&] {
      EXPECT_EQ(t.pc.text(2, 5, static_cast<int>(k.title.size())), k.title);
      EXPECT_TRUE(t.pc.shows(k.label)) << k.title;
      EXPECT_TRUE(t.pc.shows("PRESS TAB, ENTER, OR shift TAB TO SELECT FIELDS")) << k.title;
      EXPECT_TRUE(t.pc.shows_legend(5)) << k.title;
    });
    t.pc.run();
  }
}

TEST(TrunkingKeys, AfterHelpAnInvalidSystemShowsOnlyTheSelector) {
  TrunkPc t(codeplug_fixture::make_image(5),
            [](codeplug::State& cp) { codeplug::mark_not_in_use(cp, 1); });
  t.keys().fn(3).fn(1).fn(10);
  // The redraw after help has to respect the validity of the system as the first drawing does: the
  // selector and the message appear, but neither fields nor the Tab hint.
  t.check([&] {
    EXPECT_TRUE(t.pc.shows("SYSTEM: 1"));
    EXPECT_FALSE(t.pc.shows("FAILSOFT..."));
    EXPECT_EQ(t.status1(), "THIS SYSTEM IS INVALID!");
    EXPECT_FALSE(t.pc.shows("PRESS TAB, ENTER"));
  });
  t.pc.run();
}

TEST(TrunkingKeys, EscInTheHelpMenuLeavesToTheMainMenuOrAsksFirst) {
  // Nothing changed: straight to the main menu.
  {
    TrunkPc t(5);
    t.keys().fn(4).fn(1).esc();
    t.check([&] {
      EXPECT_EQ(t.pc.text(2, 5, 10), "MAIN MENU ");
      // The request to go to the main menu must be cleared on arrival, or it would still be set
      // for the next screen.
      EXPECT_FALSE(t.pc.app->exit_to_main);
    });
    t.pc.run();
  }
  // A step not yet confirmed: the confirm prompt, then the main menu with
  // the change kept.
  {
    TrunkPc t(codeplug_fixture::make_image(5), [](codeplug::State& cp) {
      cp.rdb[1].size_code = 0;  // A: up to 3
      cp.rdb[1].subfleet[1] = 2;
    });
    // Up takes the first row from 2 to 3, the highest number for size A. Esc is then pressed in
    // the help menu, so the unsaved step has to be found on the way out through the screen.
    t.keys().fn(4).tab().ext(scan::up).fn(1).esc();
    t.check([&] { EXPECT_EQ(t.pc.app->ui.msg_line1, "PRESS Y TO CONFIRM CHANGES;"); })
        .keys()
        .keys("Y");
    t.check([&] {
      EXPECT_EQ(t.pc.text(2, 5, 10), "MAIN MENU ");
      EXPECT_EQ(t.rec(1).subfleet[1], 3);
    });
    t.pc.run();
  }
}
