// The one-line field editor: cursor moves, overwrite, Backspace, Ins, Del,
// the keys that finish an edit and the transmitter time-out.
#include <gtest/gtest.h>

#include <vector>

#include "harness.hpp"
#include "ui/line_editor.hpp"
#include "ui/ui.hpp"

using testing_support::VirtualPc;
namespace scan = platform::scan;

namespace {
using Keys = std::vector<platform::Key>;
// A key with character code 0 is told apart by its scan code alone; Backspace and Enter carry a
// character code too.
constexpr platform::Key left{0, scan::left}, right{0, scan::right}, ins{0, scan::ins},
    del{0, scan::del}, bs{8, 0x0E}, enter{13, 0x1C};
// The cast is needed because braces refuse to narrow a char that may be signed to uint8_t; scan
// code 0 leaves only the character to go by.
Keys typed(std::string_view s) {
  Keys k;
  for (char c : s) k.push_back({static_cast<uint8_t>(c), 0});
  return k;
}
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Keys times(int n, platform::Key k) { return Keys(static_cast<std::size_t>(n), k); }

struct Edit {
  std::string text;
  ui::key_code key = ui::k_none;
  int cursor = 0;  // 1-based position in the field when the edit ended
  int beeps = 0;
};

// Edits text at column 5, row 3 of the work window (screen column 6, row 9).
Edit run_edit(std::string text, int width, const Keys& keys, bool upper = true) {
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  for (const auto& k : keys) pc.keys.key(k);
  Edit e;
  pc.run_fn([&](App&) {
    ui::window(u, ui::win_work);
    ui::edit_field(u, text, upper, width, 5, 3, e.key);
  });
  e.text = text;
  // cursor_col() counts from 0, screen columns from 1: the field starts in screen column 6, where
  // cursor_col() is 5, and 5 - 4 gives position 1.
  e.cursor = pc.machine.screen.cursor_col() - 4;
  e.beeps = pc.beeps();
  return e;
}
}  // namespace

// Each row starts on position 1. Backspace removes the character under the cursor, pulls the rest
// left and steps left if it can: in "12 " two Rights lead to position 3, the first Backspace
// removes the blank and moves to 2, the second removes the 2 and gives "1  " at 1. Ins pushes the
// last character out of the field. The "\x01" literal is kept apart from "b" because a hex escape
// would take the b as another digit.
TEST(LineEditor, EditingKeys) {
  struct Case {
    const char* name;
    std::string text;
    int width;
    Keys keys;
    std::string want;
    int cursor, beeps;
  } cases[] = {
      {"typing overwrites", "806.0125", 8, typed("81"), "816.0125", 3, 0},
      {"Backspace on the blank, then on the 2", "12 ", 3, times(2, right) + Keys{bs}, "12 ", 2, 0},
      {"second Backspace", "12 ", 3, times(2, right) + Keys{bs, bs}, "1  ", 1, 0},
      {"Backspace on the first position", "ab", 2, Keys{bs}, "b ", 1, 0},
      {"Ins on the first position", "806.0125", 8, Keys{ins}, " 806.012", 1, 0},
      {"Ins on the last position beeps", "806.0125", 8, times(7, right) + Keys{ins}, "806.0125", 8,
       1},
      {"Del closes the gap", "806.0125", 8, times(3, right) + Keys{del}, "8060125 ", 4, 0},
      {"Right on the last position beeps", "12", 2, Keys{right, right}, "12", 2, 1},
      {"Left on the first position beeps", "12", 2, Keys{right, left, left}, "12", 1, 1},
      {"typing past the width keeps overwriting the last position", "abc", 3, typed("xyzw"), "XYW",
       3, 0},
      {"a short text is padded to the width", "5", 2, Keys{right}, "5 ", 2, 0},
      {"control characters are typed too", "ab", 2, Keys{{1, 0}}, std::string("\x01") + "b", 2, 0},
      {"unknown extended keys beep", "ab", 2, Keys{{0, scan::pgup}, {0, scan::end}}, "ab", 1, 2},
  };
  for (const auto& c : cases) {
    // Enter is added here so that the rows list only the keys under test; it must not beep or move
    // the cursor.
    Edit e = run_edit(c.text, c.width, c.keys + Keys{enter});
    EXPECT_EQ(e.text, c.want) << c.name;
    EXPECT_EQ(e.cursor, c.cursor) << c.name;
    EXPECT_EQ(e.beeps, c.beeps) << c.name;
    EXPECT_EQ(e.key, ui::k_enter) << c.name;
  }
}

TEST(LineEditor, UpperCaseOnlyWhenTheFieldSaysSo) {
  EXPECT_EQ(run_edit("  ", 2, typed("c1") + Keys{enter}).text, "C1");
  EXPECT_EQ(run_edit("  ", 2, typed("c1") + Keys{enter}, false).text, "c1");
}

TEST(LineEditor, KeysThatFinishTheEdit) {
  struct Case {
    platform::Key key;
    ui::key_code want;
  } cases[] = {
      {{9, 0x0F}, ui::k_tab},        {{13, 0x1C}, ui::k_enter},
      {{27, 0x01}, ui::k_escape},    {{0, scan::shift_tab}, ui::k_shift_tab},
      {{0, scan::home}, ui::k_home}, {{0, scan::up}, ui::k_up},
      {{0, scan::down}, ui::k_down}, {{0, scan::shift_f1}, ui::k_shift_f1},
      {{0, scan::f(1)}, ui::k_f1},   {{0, scan::f(6)}, ui::k_f6},
      {{0, scan::f(10)}, ui::k_f10},
  };
  // The 9 typed first turns "12" into "92", so each key, Escape included, is shown to keep the
  // change rather than restore the old text.
  for (const auto& c : cases) {
    Edit e = run_edit("12", 2, typed("9") + Keys{c.key});
    EXPECT_EQ(e.key, c.want) << int(c.key.scan);
    EXPECT_EQ(e.text, "92") << int(c.key.scan);
    EXPECT_EQ(e.beeps, 0);
  }
}

TEST(LineEditor, DrawsTheTextInReverseVideoWithTheCursorOnIt) {
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  std::string text = "806";
  ui::key_code key = ui::k_none;
  // The checkpoint runs between the 4 and the Enter queued below, while the edit is still open and
  // the cursor therefore visible.
  pc.keys.keys("4").checkpoint([&] {
    EXPECT_EQ(pc.text(6, 9, 3), "406");
    EXPECT_EQ(pc.attr(6, 9), 0x70);
    EXPECT_EQ(pc.attr(8, 9), 0x70);
    EXPECT_EQ(pc.machine.screen.cursor_col(), 6);  // on the second character
    EXPECT_TRUE(pc.machine.screen.cursor_visible());
  });
  pc.keys.enter();
  pc.run_fn([&](App&) {
    ui::window(u, ui::win_work);
    ui::edit_field(u, text, true, 3, 5, 3, key);
  });
  EXPECT_FALSE(pc.machine.screen.cursor_visible());
}

TEST(LineEditor, TransmitterTimeOutFinishesAnUntouchedEdit) {
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  std::string text = "12";
  ui::key_code key = ui::k_none;
  pc.keys.idle_ms(1000).keys("3");  // typing does not restart the count
  int64_t start = pc.clock.now_us();
  auto r = pc.run_fn([&](App&) {
    ui::window(u, ui::win_work);
    // The count is in hundredths of a second, so 300 is 3 s. The key 3 comes after 1 s; a count
    // restarted by typing would end near 4 s, past the upper bound of 3.1 s.
    ui::tx_timer_start(u, 300);
    ui::edit_field(u, text, true, 2, 5, 3, key);
  });
  EXPECT_TRUE(r.program_returned);
  EXPECT_EQ(key, ui::k_timeout);
  EXPECT_EQ(text, "32");
  EXPECT_FALSE(u.tx_timer.running);
  EXPECT_GE(pc.clock.now_us() - start, 3'000'000);
  EXPECT_LT(pc.clock.now_us() - start, 3'100'000);
}

TEST(LineEditor, WithoutARunningTimerTheEditWaitsForAKey) {
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  std::string text = "12";
  ui::key_code key = ui::k_none;
  u.tx_timer.remaining = 0;  // run out, but not running: no time-out
  // Ten minutes pass before the Tab, so a time-out taken from the zero count alone would give
  // k_timeout instead of k_tab.
  pc.keys.idle_ms(600'000).tab();
  pc.run_fn([&](App&) {
    ui::window(u, ui::win_work);
    ui::edit_field(u, text, true, 2, 5, 3, key);
  });
  EXPECT_EQ(key, ui::k_tab);
}
