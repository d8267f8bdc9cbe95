/*
 * Draws a position bar for a value between two limits and steps the value in its field. pos_bar
 * lays out the scale, then moves the marker by putting back the scale character under the old one;
 * PosBar carries the marker's offset from call to call.
 */
#include "ui/pos_bar.hpp"

#include <cmath>

#include "ui/screen_io.hpp"
#include "ui/validate.hpp"
#include "ui/windows.hpp"

namespace ui {

namespace {
constexpr int bar_col = 25, bar_row = 11;

// The 32 characters of the scale; character k is at column 24 + k.
std::string scale(int min, int max) {
  std::string s(32, '\xC4');
  s[0] = '\xC3';
  // Index k - 1 puts the crosses at every second cell, s[2] to s[28].
  for (int k = 3; k <= 29; k += 2) s[static_cast<std::size_t>(k - 1)] = '\xC5';
  // A range of 31 has 32 positions and uses all the cells; other ranges are mapped to offsets 0 to
  // 30, so the right end moves one cell in.
  if (max - min == 31) {
    s[30] = '\xC5';
    s[31] = '\xB4';
  } else {
    s[30] = '\xB4';
    s[31] = ' ';
  }
  return s;
}
}  // namespace

int pos_bar_offset(int min, int max, int value) {
  if (max - min == 31) return value;
  if (max == min) return 0;
  // Rounded to the nearest cell: with limits 0 and 15, value 5 gives 30 * 5 / 15 = 10.
  return static_cast<int>(std::lround(30.0 * value / (max - min)));
}

void pos_bar(Ui& u, PosBar& bar, bool draw_all, int min, int max, int value) {
  const std::string s = scale(min, max);
  if (draw_all) {
    normal_colour(u);
    gotoxy(u, 24, 10);
    wrstr(u, encint(min, 2, ' '));
    gotoxy(u, max < 10 ? 53 : max == 31 ? 55 : 54, 10);
    wrstr(u, encint(max, 3, ' '));
    gotoxy(u, 24, 12);
    wrstr(u, "MIN");
    gotoxy(u, max == 31 ? 55 : 54, 12);
    wrstr(u, "MAX");
    value_colour(u);
    gotoxy(u, bar_col, bar_row);
    wrstr(u, s);
    bar.remembered = 1;
  }
  const int p = pos_bar_offset(min, max, value);
  // 1 also stands for "not drawn yet", so at that offset the marker is drawn again even if it has
  // not moved.
  if (p != bar.remembered || bar.remembered == 1) {
    value_colour(u);
    if (bar.remembered >= 0 && bar.remembered < 32) {
      gotoxy(u, bar_col + bar.remembered, bar_row);
      wrstr(u, s.substr(static_cast<std::size_t>(bar.remembered), 1));
    }
    if (p >= 0 && p < 32) {
      color(u, u.colours.frame_fg, u.colours.background);
      gotoxy(u, bar_col + p, bar_row);
      wrstr(u, "\xB1");
    }
    bar.remembered = p;
  }
  normal_colour(u);
}

std::string left_number(long value, int width) {
  std::string t = std::to_string(value);
  if (static_cast<int>(t.size()) < width) t.resize(static_cast<std::size_t>(width), ' ');
  return t;
}

bool step_value(Ui& u, fld_table& table, int idx, int min, int max, int width, key_code dir) {
  fld_rec& f = table[static_cast<std::size_t>(idx - 1)];
  const auto v = parse_decimal(f.value);
  const int limit = dir == k_up ? max : min;
  if (!v || *v == limit || *v < min || *v > max) {
    beep(u);
    return false;
  }
  std::string t = left_number(dir == k_up ? *v + 1 : *v - 1, width);
  // Blanks keep the text at least as long as before, so stepping "10" down leaves "9 " and no old
  // digit stays on the screen.
  t.resize(f.value.size() > t.size() ? f.value.size() : t.size(), ' ');
  f.value = t;
  return true;
}

}  // namespace ui
