#pragma once
// ui/pos_bar.hpp: the position bar under an adjustable value and the one-step
// change of a numeric field with Up and Down, for screens that move a value
// between two limits.
#include <string>

#include "ui/fields.hpp"
#include "ui/keys.hpp"
#include "ui/state.hpp"

namespace ui {

// Where the marker was last drawn, 1 until the bar has been drawn in full.
struct PosBar {
  int remembered = 1;
};

// The column of the marker for value, relative to the bar's start (25).
int pos_bar_offset(int min, int max, int value);

// Draws the bar at column 25, row 11 of the current window: with draw_all the
// limits, "MIN", "MAX" and the whole scale, then the marker for value.
void pos_bar(Ui& u, PosBar& bar, bool draw_all, int min, int max, int value);

// Steps the numeric value of table[idx - 1] by one towards max (k_up) or min
// (k_down), written left-justified at width; beeps and returns false when the
// text is no number, or the value is at the limit or outside min..max.
bool step_value(Ui& u, fld_table& table, int idx, int min, int max, int width, key_code dir);

// A number left-justified and padded with blanks to width.
std::string left_number(long value, int width);

}  // namespace ui
