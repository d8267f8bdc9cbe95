// Field tables: moving among selectable fields, where dispform puts labels
// and values, and the message-line rule of editform.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "ui/ui.hpp"

using testing_support::VirtualPc;

namespace {
ui::fld_rec field(uint8_t access) { return {"X", 1, 1, "v", access, true, ui::inline_layout, 0}; }
}  // namespace

TEST(NextPrevField, StepOverUnselectableFieldsAndWrap) {
  using ui::display_only, ui::hidden, ui::selectable;
  // fields 2, 4 and 5 are selectable
  ui::fld_table t = {field(display_only), field(selectable), field(hidden),
                     field(selectable),   field(selectable), field(display_only)};
  struct Case {
    bool forward;
    int from, want;
  } cases[] = {
      {true, 2, 4},  {true, 4, 5},  {true, 5, 2},  {true, 6, 2},  {true, 0, 2},
      {false, 5, 4}, {false, 4, 2}, {false, 2, 5}, {false, 1, 5},
  };
  for (const auto& c : cases) {
    int idx = c.from;
    if (c.forward)
      ui::next_field(t, idx, 6);
    else
      ui::prev_field(t, idx, 6);
    EXPECT_EQ(idx, c.want) << (c.forward ? "next from " : "prev from ") << c.from;
  }
  // a single selectable field comes back to itself
  ui::fld_table one = {field(display_only), field(selectable)};
  int idx = 2;
  ui::next_field(one, idx, 2);
  EXPECT_EQ(idx, 2);
}

class DispformTest : public ::testing::Test {
 protected:
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  // The work window starts at screen column 2, row 7.
  ui::fld_table t = {
      {"DISK SELECTION", 8, 2, "", ui::display_only, true, ui::heading_layout, 0},
      {"Program", 5, 4, "C", ui::hidden, true, ui::heading_layout, 1},
      {"Data......", 8, 4, "B", ui::selectable, true, ui::inline_layout, 1},
      {"CHANNEL", 30, 2, "806.0125", ui::selectable, true, ui::heading_layout, 0},
      {"BAND", 50, 2, "A", ui::display_only, true, ui::heading_layout, 0},
  };
  void SetUp() override {
    u.colours.normal_fg = 14;
    u.colours.value_fg = 15;
    u.colours.background = 1;
    ui::window(u, ui::win_work);
  }
};

TEST_F(DispformTest, InlineAndHeadingPlacesAndColours) {
  ui::dispform(u, t, 1, 5, false);
  // heading: label, underline of the label's length, value centred two rows below
  EXPECT_EQ(pc.text(9, 8, 14), "DISK SELECTION");
  for (int c = 9; c < 23; ++c) EXPECT_EQ(pc.ch(c, 9), 0xC4) << c;
  EXPECT_EQ(pc.ch(23, 9), ' ');
  EXPECT_EQ(pc.attr(9, 9), 0x1E);
  // CHANNEL: L = 7, V = 8, so the value starts at 30 + 3 - 4
  EXPECT_EQ(pc.text(30, 10, 8), "806.0125");
  // BAND: V = 1 counts as h = 1, so 50 + 2 - 1
  EXPECT_EQ(pc.text(52, 10, 1), "A");
  // inline: the value right after the label
  EXPECT_EQ(pc.text(9, 10, 11), "Data......B");
  EXPECT_EQ(pc.attr(9, 10), 0x1E);   // label in the normal colour
  EXPECT_EQ(pc.attr(19, 10), 0x1F);  // value in the value colour
  EXPECT_EQ(pc.attr(30, 10), 0x1F);
  // the hidden field draws nothing: not its label, not its value
  EXPECT_FALSE(pc.shows("Program"));
  EXPECT_EQ(pc.ch(8, 10), ' ');
  EXPECT_EQ(u.cur_attr, 0x1E);  // normal colour left set
}

TEST_F(DispformTest, ValuesOnlyAndARange) {
  ui::dispform(u, t, 3, 4, true);
  EXPECT_EQ(pc.text(19, 10, 1), "B");
  EXPECT_EQ(pc.text(30, 10, 8), "806.0125");
  EXPECT_FALSE(pc.shows("Data"));
  EXPECT_FALSE(pc.shows("CHANNEL"));
  EXPECT_EQ(pc.ch(52, 10), ' ');  // field 5 is outside the range
}

TEST_F(DispformTest, EditorWritesWhereTheValueStands) {
  std::string work = t[3].value;
  ui::key_code key = ui::k_none;
  pc.keys.keys("8").tab();
  pc.run_fn([&](App&) { ui::editform(u, t, 4, key, work, {}); });
  EXPECT_EQ(pc.text(30, 10, 8), "806.0125");
  EXPECT_EQ(pc.attr(30, 10), 0x70);
  EXPECT_EQ(work, "806.0125");
  EXPECT_EQ(t[3].value, "806.0125");  // the field itself is not changed
}

TEST(Editform, MessageLinesOnlyWhenTheFieldsLinesAreNotUp) {
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  const ui::msg_table msgs = {"one", "two", "three", "four"};
  ui::fld_table t = {
      {"A", 1, 1, "x", ui::selectable, true, ui::inline_layout, 3},
      {"B", 1, 2, "y", ui::selectable, true, ui::inline_layout, 0},
      {"C", 1, 3, "z", ui::selectable, true, ui::inline_layout, 1},
  };
  auto edit = [&](int idx) {
    std::string work = t[static_cast<std::size_t>(idx - 1)].value;
    ui::key_code key = ui::k_none;
    pc.keys.tab();
    pc.run_fn([&](App&) { ui::editform(u, t, idx, key, work, msgs); });
  };
  auto scribble = [&] {  // something else writes in the message area
    u.msg_line1 = "other";
    u.msg_line2.clear();
    ui::message(u);
  };
  ASSERT_EQ(u.last_msgno, -9999);
  edit(1);
  EXPECT_EQ(pc.text(42, 2, 5), "three");
  EXPECT_EQ(pc.text(42, 3, 4), "four");
  EXPECT_EQ(u.last_msgno, 3);
  scribble();
  edit(1);  // the same lines are taken to be up still
  EXPECT_EQ(pc.text(42, 2, 5), "other");
  edit(2);  // no lines of its own: the previous ones stay
  EXPECT_EQ(pc.text(42, 2, 5), "other");
  EXPECT_EQ(u.last_msgno, 3);
  edit(3);
  EXPECT_EQ(pc.text(42, 2, 5), "one  ");
  EXPECT_EQ(pc.text(42, 3, 4), "two ");
  EXPECT_EQ(u.last_msgno, 1);
  // entering a screen makes the next field show its lines again
  ui::enter(u, u.saved_title, "", 2);
  scribble();
  edit(3);
  EXPECT_EQ(pc.text(42, 2, 5), "one  ");
}
