#pragma once
// The program's key codes, as the key reader and the field editor report them.
#include <cstdint>

namespace ui {

enum key_code : uint8_t {
  k_up = 0,
  k_down = 1,
  k_right = 2,
  k_left = 3,
  k_leave = 6,
  k_enter = 7,
  k_no = 9,
  k_timeout = 11,
  k_shift_f1 = 12,
  k_f1 = 14,
  k_f2,
  k_f3,
  k_f4,
  k_f5,
  k_f6,
  k_f7,
  k_f8,
  k_f9,
  k_f10 = 23,
  k_eight = 24,
  k_two = 25,
  k_none = 26,
  k_tab = 27,
  k_shift_tab = 28,
  k_escape = 29,
  k_home = 30,
  k_pgup = 31,
  k_pgdn = 32,
};

constexpr key_code k_fn(int n) { return static_cast<key_code>(k_f1 + n - 1); }

}  // namespace ui
