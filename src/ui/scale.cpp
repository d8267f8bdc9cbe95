/*
 * Draws an empty progress scale and fills it as a transfer goes on. scale_init has to come first:
 * it sets scale_pos to 0, from which scale_step fills onwards.
 */
#include "ui/scale.hpp"

#include <algorithm>
#include <string>

#include "platform/cp437.hpp"
#include "ui/screen_io.hpp"

namespace ui {

namespace {
constexpr int first_col = 9;
constexpr int cells = 60;
constexpr uint8_t empty_cell = platform::cp437::line_h;
constexpr uint8_t tick = platform::cp437::line_v;
constexpr uint8_t filled_cell = platform::cp437::shade_medium;
}  // namespace

void scale_init(Ui& u) {
  gotoxy(u, first_col, 14);
  wrstr(u, platform::cp437::run(cells, empty_cell));
  struct Mark {
    int col;
    const char* text;
  };
  for (const Mark& m :
       {Mark{9, "0%"}, Mark{23, "25%"}, Mark{38, "50%"}, Mark{53, "75%"}, Mark{68, "100%"}}) {
    gotoxy(u, m.col, 13);
    wrstr(u, m.text);
  }
  for (int col : {9, 24, 39, 54, 69}) {
    gotoxy(u, col, 14);
    wrstr(u, platform::cp437::run(1, tick));
  }
  u.scale_pos = 0;
}

void scale_step(Ui& u, int done, int total) {
  if (total <= 0) return;
  // Never past the right-hand tick, whatever the caller counts.
  const int p = std::clamp(cells * done / total, 0, cells);
  int& pos = u.scale_pos;
  // Both ends are filled, so 0 already marks the first cell and 60 reaches the tick at column 69.
  // A smaller p erases nothing but moves pos back.
  if (p >= pos) {
    gotoxy(u, first_col + pos, 14);
    wrstr(u, platform::cp437::run(static_cast<std::size_t>(p - pos + 1), filled_cell));
  }
  pos = p;
}

}  // namespace ui
