// The form loop: which edits reach a field's check, what moves the
// selection, the screen's own keys and the tables' memory.
#include <gtest/gtest.h>

#include <vector>

#include "harness.hpp"
#include "ui/ui.hpp"

using testing_support::VirtualPc;
namespace scan = platform::scan;

namespace {
// Field 1 a caption, 2 a digit field with a check, 3 hidden, 4 a field with
// no check, 5 a stepped counter; F10 ends the form.
class FormLoopTest : public ::testing::Test {
 protected:
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  ui::Form form{u};
  std::vector<std::string> checked;  // texts that reached the check
  std::vector<int> edited;           // the field of each pass

  void SetUp() override {
    using namespace ui;
    form.fields = {
        {"CAPTION", 1, 1, "", display_only, true, inline_layout, 0},
        {"DIGITS..", 1, 2, "12", selectable, true, inline_layout, 1},
        {"SECRET", 1, 3, "S", hidden, true, inline_layout, 0},
        {"FREE....", 1, 4, "ab", selectable, true, inline_layout, 0},
        {"COUNT...", 1, 5, "0", selectable, true, inline_layout, 0},
    };
    form.messages = {"Type digits", ""};
    form.rules.resize(5);
    form.rules[1].check = [this](Form& f, int n, const std::string& text) {
      checked.push_back(text);
      if (text.find_first_not_of("0123456789 ") == std::string::npos)
        f.set_value(n, text);
      else
        beep(u);
    };
    form.rules[4].step = [](Form& f, int n, key_code dir) {
      int v = f.field(n).value[0] - '0' + (dir == k_up ? 1 : -1);
      f.set_value(n, std::string(1, static_cast<char>('0' + (v + 10) % 10)));
    };
    form.on(k_f10, [](Form& f) { f.done = true; });
    form.before_edit = [this](Form& f) { edited.push_back(f.current); };
    form.current = 2;
    window(u, win_work);
  }

  void run() {
    pc.keys.fn(10);
    auto r = pc.run_fn([&](App&) { form.run(); });
    ASSERT_TRUE(r.program_returned) << "the form did not end on F10";
  }
};
}  // namespace

TEST_F(FormLoopTest, TabEnterAndShiftTabVisitOnlySelectableFieldsAndWrap) {
  pc.keys.tab().enter().tab().ext(scan::shift_tab).ext(scan::shift_tab);
  run();
  EXPECT_EQ(edited, (std::vector<int>{2, 4, 5, 2, 5, 4}));
  EXPECT_EQ(pc.beeps(), 0);
}

TEST_F(FormLoopTest, AChangedTextIsCheckedAndKeptOnlyWhenAccepted) {
  pc.keys.keys("7")
      .tab()                 // accepted: "72"
      .ext(scan::shift_tab)  // back to the digit field
      .keys("x")
      .tab()  // refused: stays "72"
      .ext(scan::shift_tab)
      .tab()  // unchanged: no check
      .keys("zz")
      .tab();  // field 4 has no check: thrown away
  pc.keys.checkpoint([&] {
    // the values were redrawn in the value colour after the last edit
    EXPECT_EQ(pc.text(10, 8, 2), "72");
    EXPECT_EQ(pc.text(10, 10, 2), "ab");
    EXPECT_EQ(pc.attr(10, 10), 0x0F);
  });
  run();
  EXPECT_EQ(checked, (std::vector<std::string>{"72", "X2"}));
  EXPECT_EQ(form.field(2).value, "72");
  EXPECT_EQ(form.field(4).value, "ab");
  EXPECT_EQ(pc.beeps(), 1);
}

TEST_F(FormLoopTest, UpAndDownStepTheStoredValueWithoutACheck) {
  form.current = 5;
  pc.keys.ext(scan::up).ext(scan::up).ext(scan::down).ext(scan::down).ext(scan::down);
  pc.keys.ext(scan::shift_tab).ext(scan::shift_tab);  // to the digit field
  pc.keys.keys("5").ext(scan::up);                    // typed, then Up: not checked, no step: beep
  run();
  EXPECT_EQ(form.field(5).value, "9");
  EXPECT_TRUE(checked.empty());
  EXPECT_EQ(form.field(2).value, "12");
  EXPECT_EQ(pc.beeps(), 1);
}

TEST_F(FormLoopTest, AScreenMayCheckWhateverKeyEndedTheEdit) {
  form.no_check_keys.clear();
  pc.keys.keys("3").ext(scan::down);
  run();
  EXPECT_EQ(checked, (std::vector<std::string>{"32"}));
  EXPECT_EQ(form.field(2).value, "32");
}

TEST_F(FormLoopTest, ScreenKeysOverrideTheDefaultsAndOtherKeysBeep) {
  int homes = 0;
  form.on(ui::k_home, [&](ui::Form& f) {
    ++homes;
    f.home();
  });
  form.on(ui::k_tab, [](ui::Form&) {});  // this screen's Tab does not move
  pc.keys.tab().enter().ext(scan::home).fn(3).esc();
  run();
  EXPECT_EQ(edited, (std::vector<int>{2, 2, 4, 2, 2, 2}));
  EXPECT_EQ(homes, 1);
  EXPECT_EQ(pc.beeps(), 2);  // F3 and Esc
}

TEST_F(FormLoopTest, StayEditsTheSameFieldAgain) {
  form.rules[1].check = [](ui::Form& f, int, const std::string&) { f.stay(); };
  form.current = 2;
  pc.keys.keys("9").enter();
  run();
  EXPECT_EQ(edited, (std::vector<int>{2, 4}));  // stay, then Enter moved on
  form.current = 2;
  form.rules[1].check = [](ui::Form& f, int, const std::string&) {
    f.stay();
    f.key = ui::k_none;
  };
  edited.clear();
  pc.keys.keys("9").enter();
  run();
  EXPECT_EQ(edited, (std::vector<int>{2, 2}));
}

TEST(FormMemory, TablesAreTakenAndGivenBack) {
  VirtualPc pc;
  pc.memory.set_budget(2000);
  {
    ui::Form f(pc.app->ui);
    ASSERT_TRUE(f.reserve(pc.memory, 9, 4));
    EXPECT_GE(pc.memory.in_use(), 9u * 68 + 4 * 42);
  }
  EXPECT_EQ(pc.memory.in_use(), 0u);
  pc.memory.set_budget(700);  // room for the field table, not for both
  ui::Form f(pc.app->ui);
  EXPECT_FALSE(f.reserve(pc.memory, 9, 4));
  EXPECT_EQ(pc.memory.in_use(), 0u);
}

TEST_F(FormLoopTest, ALaterEntryForAKeyReplacesTheEarlierOne) {
  int first = 0, second = 0;
  form.on(ui::k_f5, [&](ui::Form&) { ++first; });
  form.on(ui::k_f5, [&](ui::Form&) { ++second; });
  pc.keys.fn(5);
  run();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}
