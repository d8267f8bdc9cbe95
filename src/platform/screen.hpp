#pragma once
// platform/screen.hpp: the text screen: 80x25 cells of a code page 437 character and an attribute
// byte, the cursor and the border colour.  Everything the program draws goes
// here; only a Display shows it.
#include <array>
#include <cstdint>
#include <string>

namespace platform {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  static constexpr int cols = 80;
  static constexpr int rows = 25;

  // 0-based coordinates; out-of-range cells are ignored on write and read as blank.
  const Cell& at(int col, int row) const;
  void put(int col, int row, Cell c);

  // Scroll the rectangle up by n lines (0: clear it), new lines blank in attr.
  void scroll_up(int left, int top, int right, int bottom, int n, uint8_t attr);

  void set_cursor(int col, int row);
  int cursor_col() const { return cursor_col_; }
  int cursor_row() const { return cursor_row_; }
  // Cursor scan lines as the video BIOS takes them; start line bit 5 hides it.
  void set_cursor_shape(uint8_t start, uint8_t end);
  bool cursor_visible() const { return (cursor_start_ & 0x20) == 0; }
  uint8_t cursor_start() const { return cursor_start_; }
  uint8_t cursor_end() const { return cursor_end_; }

  void set_border(uint8_t colour) {
    border_ = colour & 0x0F;
    ++version_;
  }
  uint8_t border() const { return border_; }

  // Test and print helpers: the characters of a row or part of it.
  std::string row_text(int row) const;
  std::string text(int col, int row, int len) const;

  // Bumped on every change, so a display can skip unchanged frames.
  uint64_t version() const { return version_; }

 private:
  std::array<Cell, cols * rows> cells_{};
  int cursor_col_ = 0, cursor_row_ = 0;
  uint8_t cursor_start_ = 6, cursor_end_ = 7;
  uint8_t border_ = 0;
  uint64_t version_ = 1;
};

}  // namespace platform
