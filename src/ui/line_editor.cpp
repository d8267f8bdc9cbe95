#include "ui/line_editor.hpp"

#include "platform/keyboard.hpp"
#include "ui/screen_io.hpp"
#include "ui/windows.hpp"

namespace ui {

namespace {
namespace scan = platform::scan;

struct Editor {
  Ui& u;
  std::string& text;
  int width, col, row;
  int p = 1;  // cursor, 1-based

  void draw() {
    cursor(u, false);
    reverse_colour(u);
    gotoxy(u, col, row);
    wrstr(u, text);
    gotoxy(u, col + p - 1, row);
    normal_colour(u);
    cursor(u, true);
  }

  // Removes the character at p and closes the gap with a blank at the end.
  void delete_at_p() {
    if (width < 1) return;
    text.erase(static_cast<std::size_t>(p - 1), 1);
    text.push_back(' ');
  }

  // An extended key; true when it finishes the edit.
  bool extended(uint8_t code, key_code& key) {
    switch (code) {
      case scan::left:
        if (p > 1)
          --p;
        else
          beep(u);
        return false;
      case scan::right:
        if (p < width)
          ++p;
        else
          beep(u);
        return false;
      case scan::ins:
        if (p < width) {
          text.pop_back();
          text.insert(static_cast<std::size_t>(p - 1), 1, ' ');
        } else {
          beep(u);
        }
        return false;
      case scan::del:
        delete_at_p();
        return false;
      case scan::shift_tab:
        key = k_shift_tab;
        return true;
      case scan::home:
        key = k_home;
        return true;
      case scan::up:
        key = k_up;
        return true;
      case scan::down:
        key = k_down;
        return true;
      case scan::shift_f1:
        key = k_shift_f1;
        return true;
      default:
        if (code >= scan::f1 && code <= scan::f10) {
          key = static_cast<key_code>(k_f1 + (code - scan::f1));
          return true;
        }
        beep(u);
        return false;
    }
  }

  // One key from the buffer; true when it finishes the edit.
  bool one_key(bool upper, key_code& key) {
    uint8_t c = readkey(u);
    if (upper) c = upcase(c);
    switch (c) {
      case platform::ascii::backspace:
        delete_at_p();
        if (p > 1) --p;
        return false;
      case platform::ascii::tab:
        key = k_tab;
        return true;
      case platform::ascii::enter:
        key = k_enter;
        return true;
      case platform::ascii::escape:
        key = k_escape;
        return true;
      case 0:
        return extended(readkey(u), key);
      default:
        if (width < 1) return false;
        text[static_cast<std::size_t>(p - 1)] = static_cast<char>(c);
        if (p < width) ++p;
        return false;
    }
  }
};
}  // namespace

void edit_field(Ui& u, std::string& text, bool upper, int width, int col, int row, key_code& key) {
  key = k_none;
  bufclear(u);
  if (width < 0) width = 0;
  text.resize(static_cast<std::size_t>(width), ' ');
  Editor e{u, text, width, col, row};
  e.draw();
  bool finished = false;
  while (!finished) {
    if (keypressed(u)) {
      finished = e.one_key(upper, key);
      e.draw();
    }
    // The transmitter must not stay keyed because nobody touches the keyboard:
    // the time-out is counted on every pass and wins over a finishing key.
    if (u.tx_timer.running && tx_timer_count(u)) {
      key = k_timeout;
      tx_timer_stop(u);
      e.draw();
      finished = true;
    }
    if (!finished && !keypressed(u))
      u.m.wait_key(u.tx_timer.running ? std::optional<int64_t>(tx_timer_deadline(u))
                                      : std::nullopt);
  }
  cursor(u, false);
  bufclear(u);
}

}  // namespace ui
