/*
 * Draws a pop-up notice, waits for the key that ends it and closes it again. show_notice runs the
 * whole course: open_notice, then either any key or wait_keys on the listed ones, then closepop
 * and the normal colours. warning builds a Notice from the shorter Warning form.
 */
#include "ui/notice.hpp"

#include <algorithm>

#include "ui/screen_io.hpp"
#include "ui/windows.hpp"

namespace ui {

std::vector<NoticeLine> lines_from(int col, int row, const std::vector<std::string>& texts) {
  std::vector<NoticeLine> out;
  for (const auto& t : texts) out.push_back({col, row++, t});
  return out;
}

Notice warning(const Warning& w) {
  // The heading line starts at column 2 and is filled with blanks up to heading_col: 24 gives 22
  // blanks. heading_col must be at least 2, as a negative count would turn into a huge size.
  std::vector<NoticeLine> lines{
      {2, 1, std::string(static_cast<std::size_t>(w.heading_col - 2), ' ') + "WARNING"}};
  for (auto& l : lines_from(2, w.body_row, w.body)) lines.push_back(std::move(l));
  lines.push_back({w.footer_col, 10, w.footer});
  Notice n{w.left, w.top, w.right, w.bottom, std::move(lines), w.legend, w.clear, w.end_keys};
  n.key_mode = w.key_mode;
  return n;
}

key_code wait_keys(Ui& u, const std::vector<key_code>& keys, bool beep_others, int mode) {
  u.menu_key = k_none;
  for (;;) {
    key_code k = k_none;
    keyin(u, k, mode);
    if (k == k_timeout || std::find(keys.begin(), keys.end(), k) != keys.end()) {
      u.menu_key = k_none;
      return k;
    }
    if (beep_others) beep(u);
  }
}

void open_notice(Ui& u, const Notice& n) {
  if (n.clear_texts) {
    set_message(u, "", "");
    set_status(u, "", "");
  }
  if (n.legend) funkey(u, n.legend);
  pop(u, n.x1, n.y1, n.x2, n.y2);
  if (n.colours) {
    color(u, n.colours->first, n.colours->second);
    clrwin(u);
  }
  const int width = n.x2 - n.x1 - 2;
  for (const auto& l : n.lines) {
    int col = l.col;
    // Centred: with x1 9 and x2 70 the width is 59, so a text of 10 characters starts at 29 + 1 -
    // 5 = 25. A text too long for the row starts at column 1.
    if (col == 0) col = std::max(1, width / 2 + 1 - static_cast<int>(l.text.size()) / 2);
    gotoxy(u, col, l.row);
    wrstr(u, l.text);
  }
}

NoticeAnswer show_notice(Ui& u, const Notice& n) {
  open_notice(u, n);
  NoticeAnswer a;
  if (n.end_keys.empty()) {
    u.menu_key = k_none;
    if (await_key(u))
      a.ch = readkey_whole(u);
    else
      a.key = k_timeout;
  } else {
    a.key = wait_keys(u, n.end_keys, false, n.key_mode);
  }
  closepop(u);
  normal_colour(u);
  u.menu_key = k_none;
  return a;
}

}  // namespace ui
