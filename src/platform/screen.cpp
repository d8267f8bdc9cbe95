/*
 * Stores the screen as one row-major array, a cell sitting at row * 80 + col. Changes raise
 * version_ even when the new value equals the old, but a write outside the grid or an empty
 * rectangle returns before that. Reads go through at(), so text() past column 79 yields blanks,
 * not the next row.
 */
#include "platform/screen.hpp"

namespace platform {

namespace {
const Cell blank_cell{};
bool inside(int col, int row) {
  return col >= 0 && col < Screen::cols && row >= 0 && row < Screen::rows;
}
}  // namespace

const Cell& Screen::at(int col, int row) const {
  return inside(col, row) ? cells_[row * cols + col] : blank_cell;
}

void Screen::put(int col, int row, Cell c) {
  if (!inside(col, row)) return;
  cells_[row * cols + col] = c;
  ++version_;
}

void Screen::scroll_up(int left, int top, int right, int bottom, int n, uint8_t attr) {
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right >= cols) right = cols - 1;
  if (bottom >= rows) bottom = rows - 1;
  if (left > right || top > bottom) return;
  int height = bottom - top + 1;
  if (n <= 0 || n >= height) n = height;  // BIOS: 0 lines means clear
  // Top to bottom, because the copy is in place: with n = 1, row 0 takes row 1 before row 1 is
  // overwritten.
  for (int r = top; r <= bottom; ++r) {
    for (int c = left; c <= right; ++c) {
      int src = r + n;
      cells_[r * cols + c] = src <= bottom ? cells_[src * cols + c] : Cell{' ', attr};
    }
  }
  ++version_;
}

void Screen::set_cursor(int col, int row) {
  cursor_col_ = col;
  cursor_row_ = row;
  ++version_;
}

void Screen::set_cursor_shape(uint8_t start, uint8_t end) {
  cursor_start_ = start;
  cursor_end_ = end;
  ++version_;
}

std::string Screen::row_text(int row) const { return text(0, row, cols); }

std::string Screen::text(int col, int row, int len) const {
  std::string s;
  for (int i = 0; i < len; ++i) s.push_back(static_cast<char>(at(col + i, row).ch));
  return s;
}

}  // namespace platform
