/*
 * Writes text at the cursor inside the current window and wraps the keyboard, speaker and disk of
 * the machine. Callers give window coordinates from 1, which gotoxy turns into screen coordinates
 * from 0. Writing takes the colour from cur_attr and moves the cursor with advance, so window and
 * attribute must be set before wrstr.
 */
#include "ui/screen_io.hpp"

namespace ui {

namespace {
void advance(Ui& u) {
  auto& s = u.m.screen;
  int col = s.cursor_col(), row = s.cursor_row();
  // At the right edge the cursor goes to the next row's start; on the bottom row the window
  // scrolls instead, and the cursor stays on that row.
  if (col >= u.win.right) {
    col = u.win.left;
    if (row >= u.win.bottom)
      s.scroll_up(u.win.left, u.win.top, u.win.right, u.win.bottom, 1, u.cur_attr);
    else
      ++row;
  } else {
    ++col;
  }
  s.set_cursor(col, row);
}

void line_feed(Ui& u) {
  auto& s = u.m.screen;
  int row = s.cursor_row();
  if (row >= u.win.bottom)
    s.scroll_up(u.win.left, u.win.top, u.win.right, u.win.bottom, 1, u.cur_attr);
  else
    ++row;
  s.set_cursor(u.win.left, row);
}
}  // namespace

void gotoxy(Ui& u, int col, int row) {
  u.m.screen.set_cursor(u.win.left + col - 1, u.win.top + row - 1);
}

void clrwin(Ui& u) {
  u.m.screen.scroll_up(u.win.left, u.win.top, u.win.right, u.win.bottom, 0, u.cur_attr);
  u.m.screen.set_cursor(u.win.left, u.win.top);
}

// The border takes the background colour, bits 4 to 6 of the attribute: 0x1F gives 1.
void setborder(Ui& u) { u.m.screen.set_border(static_cast<uint8_t>((u.cur_attr & 0x70) >> 4)); }

uint16_t getcursor(Ui& u) {
  return static_cast<uint16_t>((u.m.screen.cursor_row() << 8) | (u.m.screen.cursor_col() & 0xFF));
}

void cursor(Ui& u, bool on) {
  if (!on)
    u.m.screen.set_cursor_shape(0x20, 0);
  else if (u.m.mono)
    u.m.screen.set_cursor_shape(11, 12);
  else
    u.m.screen.set_cursor_shape(6, 7);
}

void wrstr(Ui& u, std::string_view s) {
  if (s.size() > 80) s = s.substr(0, 80);
  for (char c : s) {
    u.m.screen.put(u.m.screen.cursor_col(), u.m.screen.cursor_row(),
                   {static_cast<uint8_t>(c), u.cur_attr});
    advance(u);
  }
}

void wrln(Ui& u, std::string_view s) {
  wrstr(u, s);
  line_feed(u);
}

// Writes the bottom right cell without advance, which would scroll the window there.
void putlast(Ui& u, uint8_t ch) {
  u.m.screen.set_cursor(u.win.right, u.win.bottom);
  u.m.screen.put(u.win.right, u.win.bottom, {ch, u.cur_attr});
}

bool keypressed(Ui& u) { return u.m.keypressed(); }
uint8_t readkey(Ui& u) { return u.m.readkey(); }
void dropkey(Ui& u) { u.m.keyboard.dropkey(); }

void bufclear(Ui& u) {
  for (int i = 0; i < 15; ++i) dropkey(u);
}

uint8_t readkey_whole(Ui& u, uint8_t* scan) {
  uint8_t ch = readkey(u);
  uint8_t second = 0;
  // The second read is made only when something is waiting, so a lone 0 does not block.
  if (ch == 0 && keypressed(u)) second = readkey(u);
  if (scan) *scan = second;
  return ch;
}

void beep(Ui& u) { u.m.speaker.beep(); }

void delay(Ui& u, int ms) {
  // Rounded down to 10 ms steps: 25 waits 20, and below 10 there is no wait.
  int hundredths = ms / 10;
  if (hundredths <= 0) return;
  u.m.sleep_ms(hundredths * 10);
}

bool exist(Ui& u, std::string_view name) {
  int err = 0;
  bool ok = u.m.disk.exists(name, err);
  u.io_error = err;
  return ok;
}

bool hasspace(Ui& u, int drive) { return u.m.disk.has_space(drive); }

uint8_t upcase(uint8_t ch) {
  return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch & ~0x20) : ch;
}

// Right-justified: 5 at width 2 with '0' gives "05". Too large a value loses its leading digits,
// 123 giving "23"; a negative one is written as 0, and width is held to 1 to 10.
std::string encint(int value, int width, char fill) {
  if (width < 1) width = 1;
  if (width > 10) width = 10;
  if (value < 0) value = 0;
  std::string s(static_cast<std::size_t>(width), fill);
  int p = width;
  do {
    s[static_cast<std::size_t>(p - 1)] = static_cast<char>('0' + value % 10);
    value /= 10;
    --p;
  } while (value != 0 && p != 0);
  return s;
}

}  // namespace ui
