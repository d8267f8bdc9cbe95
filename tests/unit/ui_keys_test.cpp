// The keyboard buffer and the key reader's modes.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "ui/ui.hpp"

using testing_support::VirtualPc;
namespace scan = platform::scan;

TEST(KeyBuffer, HoldsFifteenKeysAndHandsExtendedKeysOverInTwoReads) {
  VirtualPc pc;
  auto& kb = pc.keys;
  for (int i = 0; i < 20; ++i) kb.push({static_cast<uint8_t>('a' + i), 0});
  EXPECT_EQ(kb.buffered(), 15u);
  for (int i = 0; i < 15; ++i) kb.dropkey();
  EXPECT_FALSE(kb.keypressed());
  kb.push({0, scan::f(3)});
  kb.push({'x', 0});
  EXPECT_EQ(kb.readkey(), 0);
  EXPECT_TRUE(kb.keypressed());
  EXPECT_EQ(kb.readkey(), scan::f(3));
  EXPECT_EQ(kb.readkey(), 'x');
}

namespace {
struct KeyCase {
  int mode;
  platform::Key key;
  int want;  // key code, or -1 for "beeps"
};

// Feeds one key, then F10 (accepted by modes 6 to 8) or Esc/"n" to end the
// wait; returns the first code and counts beeps.
std::pair<int, int> read_with(const KeyCase& c) {
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  ui::key_code k = ui::k_none;
  pc.keys.key(c.key);
  // A key every mode accepts, to end the wait after a rejected key.
  pc.keys.key(c.mode == 1   ? platform::Key{27, 1}
              : c.mode >= 6 ? platform::Key{0, scan::f10}
                            : platform::Key{'n', 0});
  if (c.mode == 8) ui::tx_timer_start(u, 18000);
  pc.run_fn([&](App&) { ui::keyin(u, k, c.mode); });
  return {k, pc.beeps()};
}
}  // namespace

TEST(Keyin, ModeTables) {
  const KeyCase cases[] = {
      {1, {0, scan::up}, ui::k_up},
      {1, {'8', 0}, ui::k_up},
      {1, {'2', 0}, ui::k_down},
      {1, {'6', 0}, ui::k_right},
      {1, {'4', 0}, ui::k_left},
      {1, {0, scan::f(1)}, -1},
      {2, {0, scan::left}, ui::k_left},
      {3, {'n', 0}, ui::k_no},
      {5, {'N', 0}, ui::k_no},
      {4, {'8', 0}, -1},
      {6, {0, scan::f(1)}, ui::k_f1},
      {6, {0, scan::f(10)}, ui::k_f10},
      {6, {0, scan::f(5)}, -1},
      {6, {0, scan::up}, -1},
      {7, {'8', 0}, ui::k_eight},
      {7, {'2', 0}, ui::k_two},
      {7, {9, 0x0F}, ui::k_tab},
      {7, {13, 0x1C}, ui::k_enter},
      {7, {27, 1}, ui::k_escape},
      {7, {0, scan::shift_tab}, ui::k_shift_tab},
      {7, {0, scan::pgup}, ui::k_pgup},
      {7, {0, scan::pgdn}, ui::k_pgdn},
      {7, {0, scan::shift_f1}, ui::k_shift_f1},
      {7, {0, scan::f(6)}, ui::k_f6},
      {7, {0, 0xA0}, ui::k_up},
      {7, {0, 0xA4}, ui::k_down},
      {7, {0, scan::home}, -1},
      {7, {'y', 0}, -1},
      {8, {0, scan::f(9)}, ui::k_f9},
  };
  for (const auto& c : cases) {
    auto [code, beeps] = read_with(c);
    if (c.want < 0) {
      EXPECT_EQ(beeps, 1) << "mode " << c.mode << " key " << int(c.key.ch) << "/"
                          << int(c.key.scan);
    } else {
      EXPECT_EQ(code, c.want) << "mode " << c.mode << " key " << int(c.key.ch) << "/"
                              << int(c.key.scan);
      EXPECT_EQ(beeps, 0);
    }
  }
}

TEST(Keyin, TypedAheadKeysAreDiscarded) {
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  ui::key_code k = ui::k_none;
  pc.keys.push({0, scan::f(2)});  // typed while the screen was being drawn
  pc.keys.fn(3);
  pc.run_fn([&](App&) { ui::keyin(u, k, ui::key_mode::function_keys); });
  EXPECT_EQ(k, ui::k_f3);
}

TEST(Keyin, Mode8TimesOutAfterThreeMinutesEvenWithAKeyWaiting) {
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  ui::key_code k = ui::k_none;
  ui::tx_timer_start(u, 18000);
  int64_t start = pc.clock.now_us();
  bool checked = false;
  pc.keys.idle_ms(179'000).checkpoint([&] { checked = true; });
  pc.keys.idle_ms(1'000).fn(1);  // F1 arrives just as the count runs out
  pc.run_fn([&](App&) { ui::keyin(u, k, ui::key_mode::function_keys_timed); });
  EXPECT_TRUE(checked);
  EXPECT_EQ(k, ui::k_timeout);
  EXPECT_EQ(pc.clock.now_us() - start, 180'000'000);
  EXPECT_TRUE(pc.keys.keypressed());  // the key stays for the next reader to discard
}
