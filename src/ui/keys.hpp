#pragma once
// ui/keys.hpp: the program's key codes, as the key reader and the field editor report them.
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

// The modes of the key reader keyin: which keys each accepts.
namespace key_mode {
inline constexpr int cursor_pad = 1;           // arrows, the digits 8 2 6 4 as arrows, Esc
inline constexpr int arrows_or_no = 2;         // arrows and N (modes 3 to 5 accept the same)
inline constexpr int help_exit_or_no = 6;      // F1, F10 and N only
inline constexpr int function_keys = 7;        // F1 to F10, Tab, Enter, Esc, arrows, pages, 8, 2
inline constexpr int function_keys_timed = 8;  // as 7, ending at the transmitter time-out
}  // namespace key_mode

}  // namespace ui
