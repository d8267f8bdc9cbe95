/*
 * Lays out the screen, draws its fixed areas and pop-ups, reads keys and counts down the
 * transmitter time-out, with the state held in Ui. Text goes to the window in u.win with the
 * attribute in u.cur_attr; message, status and funkey borrow both, then restore the attribute but
 * select the work window, not the caller's. enter and exit build on these three to open and close
 * a screen. keyin and await_key wait for a key or the timer's deadline, whichever comes first. pop
 * and closepop form a pair around one save area.
 */
#include "ui/windows.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <span>

#include "platform/cp437.hpp"
#include "platform/keyboard.hpp"
#include "ui/screen_io.hpp"

namespace ui {

namespace g = platform::cp437;

namespace {
struct WinDef {
  int x1, y1, x2, y2;  // 1-based screen columns and rows
};
// Indexed by window number, both ends included; window() turns an entry into 0-based positions.
// Entry 9 becomes columns 1 to 78, rows 6 to 20.
constexpr std::array<WinDef, 11> windows = {{
    {1, 1, 80, 25},   // (unused 0)
    {42, 4, 79, 5},   // 1 status lines
    {42, 2, 79, 3},   // 2 message lines
    {2, 3, 40, 4},    // 3 model header
    {2, 4, 40, 5},    // 4 title area
    {1, 23, 80, 25},  // 5..8 legend lines
    {1, 23, 80, 25},
    {1, 23, 80, 25},
    {1, 23, 80, 25},
    {2, 7, 79, 21},  // 9 work area
    {1, 1, 80, 25},  // 10 whole screen
}};

void put_at(Ui& u, int col, int row, uint8_t ch) {  // 1-based screen position
  u.m.screen.put(col - 1, row - 1, {ch, u.cur_attr});
}
}  // namespace

// A number outside 1 to 10 selects the whole screen. Unlike dwindow, this also moves the cursor to
// the window's top-left cell.
void window(Ui& u, int n) {
  if (n < 1 || n > 10) n = 10;
  const auto& w = windows[static_cast<std::size_t>(n)];
  u.win = {w.x1 - 1, w.y1 - 1, w.x2 - 1, w.y2 - 1};
  u.m.screen.set_cursor(u.win.left, u.win.top);
}

void dwindow(Ui& u, int x1, int y1, int x2, int y2) { u.win = {x1 - 1, y1 - 1, x2 - 1, y2 - 1}; }

// fg 0 to 7 is plain, 8 to 15 bright, 16 to 23 blinking, 24 and up both; its low three bits give
// the colour. fg 20 on bg 1 gives 128 + 16 + 4 = 148.
uint8_t attr_of(int fg, int bg) {
  int colour = fg & 7, intensity = 0, blink = 0;
  if (fg >= 8 && fg <= 15) intensity = 1;
  if (fg >= 16 && fg <= 23) blink = 1;
  if (fg >= 24) intensity = blink = 1;
  return static_cast<uint8_t>(blink * 128 + (bg & 7) * 16 + intensity * 8 + colour);
}

void color(Ui& u, int fg, int bg) { u.cur_attr = attr_of(fg, bg); }
void normal_colour(Ui& u) { color(u, u.colours.normal_fg, u.colours.background); }
void reverse_colour(Ui& u) { color(u, 0, 7); }
void value_colour(Ui& u) { color(u, u.colours.value_fg, u.colours.background); }

void outline(Ui& u) {
  // Clears the window the caller left selected, as the whole screen is selected only after it.
  clrwin(u);
  window(u, win_full);
  color(u, u.colours.frame_fg, u.colours.background);
  for (int c = 1; c <= 79; ++c) {
    put_at(u, c, 1, g::dbl_h);
    put_at(u, c, 6, g::dbl_h);
  }
  // Corners and junctions replace cells of the lines drawn above, so they must come later.
  put_at(u, 1, 1, g::dbl_tl);
  put_at(u, 80, 1, g::dbl_tr);
  put_at(u, 1, 6, g::dbl_tee_right);
  put_at(u, 41, 1, g::dbl_tee_down);
  put_at(u, 80, 6, g::dbl_tee_left);
  put_at(u, 41, 6, g::dbl_tee_up);
  for (int r = 2; r <= 5; ++r)
    for (int c : {1, 41, 80}) put_at(u, c, r, g::dbl_v);
  for (int r = 7; r <= 21; ++r)
    for (int c : {1, 80}) put_at(u, c, r, g::dbl_v);
  for (int c = 2; c <= 79; ++c) put_at(u, c, 22, g::line_h);
  put_at(u, 1, 22, g::dbl_v_single_bl);
  put_at(u, 80, 22, g::dbl_v_single_br);
  gotoxy(u, 2, 2);
  color(u, u.colours.title_fg, u.colours.background);
  wrstr(u, "VANTEXOR Radio Service Software        ");
}

void message(Ui& u) {
  window(u, win_message);
  uint8_t saved = u.cur_attr;
  color(u, u.colours.message_fg, u.colours.background);
  clrwin(u);
  wrln(u, u.msg_line1);
  wrstr(u, u.msg_line2);
  u.cur_attr = saved;
  window(u, win_work);
}

void status(Ui& u) {
  window(u, win_title);
  uint8_t saved = u.cur_attr;
  color(u, u.colours.status_fg, u.colours.background);
  clrwin(u);
  gotoxy(u, 1, 2);
  std::string_view t = u.screen_title;
  // Keeps the end of a long title, where enter appends the newest part: of 40 characters the first
  // is not shown.
  if (t.size() > 39) t = t.substr(t.size() - 39);
  if (t.size() == 39) {
    // The 39th character is the window's bottom-right cell: written in
    // place, so a full-width title does not scroll up out of its row.
    wrstr(u, t.substr(0, 38));
    putlast(u, static_cast<uint8_t>(t[38]));
  } else {
    wrstr(u, t);
  }
  window(u, win_status);
  clrwin(u);
  gotoxy(u, 1, 2);
  wrln(u, u.status_line1);
  wrstr(u, u.status_line2);
  u.cur_attr = saved;
  window(u, win_work);
}

void set_message(Ui& u, std::string_view line1, std::string_view line2) {
  u.msg_line1 = std::string(line1);
  u.msg_line2 = std::string(line2);
  message(u);
}

void set_status(Ui& u, std::string_view line1, std::string_view line2) {
  u.status_line1 = std::string(line1);
  u.status_line2 = std::string(line2);
  status(u);
}

void funkey(Ui& u, int n) {
  window(u, win_legend);
  uint8_t saved = u.cur_attr;
  reverse_colour(u);
  clrwin(u);
  // Used for a number outside the table: the legend lines are then blank below the head. l refers
  // to it without a copy, so it must live as long as l.
  const Legend empty;
  const Legend& l = (n >= 0 && n < legend_count) ? u.legend[static_cast<std::size_t>(n)] : empty;
  gotoxy(u, 1, 1);
  wrstr(u,
        std::string_view(u.legend_head).substr(0, std::min<std::size_t>(u.legend_head.size(), 80)));
  gotoxy(u, 1, 2);
  wrstr(u, l.upper);
  gotoxy(u, 1, 3);
  // The bottom-right cell is left to putlast, so a lower line never scrolls.
  wrstr(u, std::string_view(l.lower).substr(0, std::min<std::size_t>(l.lower.size(), 79)));
  // Legend 15 has no screen yet but keeps its mark.
  if (n == legend::setup_first_start || n == legend::spare_marked) putlast(u, 'S');
  u.cur_attr = saved;
  window(u, win_work);
}

void tx_timer_start(Ui& u, int32_t hundredths) {
  u.tx_timer.running = true;
  u.tx_timer.ran_out_in_window = false;
  u.tx_timer.remaining = hundredths;
  // Clock microseconds to hundredths of a second, the unit of remaining.
  u.tx_timer.last_tick = u.m.clock.now_us() / 10'000;
}

void tx_timer_stop(Ui& u) {
  u.tx_timer.running = false;
  u.tx_timer.ran_out_in_window = false;
}

// Takes the hundredths since the last count off remaining; true when none are left. With 50 left
// at tick 1000, tick 1030 leaves 20, and tick 1060 then gives -10 and true. A clock that went back
// takes nothing off. running is not looked at here.
bool tx_timer_count(Ui& u) {
  int64_t tick = u.m.clock.now_us() / 10'000;
  int64_t elapsed = tick - u.tx_timer.last_tick;
  if (elapsed > 0)
    u.tx_timer.remaining -= static_cast<int32_t>(std::min<int64_t>(elapsed, 1 << 30));
  u.tx_timer.last_tick = tick;
  return u.tx_timer.remaining <= 0;
}

// In clock microseconds: last_tick 1000 with 50 left gives 10,500,000. Counting moves last_tick up
// by as much as remaining goes down, so the deadline itself stands still. A spent timer gives the
// time of its last count, which is already past.
int64_t tx_timer_deadline(Ui& u) {
  return (u.tx_timer.last_tick + std::max<int32_t>(u.tx_timer.remaining, 0)) * 10'000;
}

bool tx_timer_ran_out_in_window(Ui& u) {
  // The timer is counted only while it runs and has not been reported. It is left running
  // afterwards, so a later keyin in the timed mode still finds it spent.
  if (!u.tx_timer.running || u.tx_timer.ran_out_in_window || !tx_timer_count(u)) return false;
  // Once: a caller that waits again waits for its key.
  u.tx_timer.ran_out_in_window = true;
  return true;
}

namespace {
// Once the run-out has been reported there is no deadline, and the wait is for a key alone.
std::optional<int64_t> window_deadline(Ui& u) {
  if (!u.tx_timer.running || u.tx_timer.ran_out_in_window) return std::nullopt;
  return tx_timer_deadline(u);
}
}  // namespace

// The timer is looked at before the keyboard, so a run-out wins over a key already waiting. The
// key is not read here in either case.
bool await_key(Ui& u) {
  for (;;) {
    if (tx_timer_ran_out_in_window(u)) return false;
    if (keypressed(u)) return true;
    u.m.wait_key(window_deadline(u));
  }
}

namespace {
namespace scan = platform::scan;
namespace ascii = platform::ascii;
// The key tables of the reader's modes: an extended key by its scan code,
// a plain one upper-cased.
struct KeyRow {
  bool extended;
  // The scan code of an extended key, else the character in upper case; a lower-case letter in a
  // table would never match.
  uint8_t c;
  key_code key;
};

constexpr KeyRow cursor_pad_keys[] = {
    {true, scan::up, k_up},
    {true, scan::down, k_down},
    {true, scan::right, k_right},
    {true, scan::left, k_left},
    {false, ascii::escape, k_escape},
    {false, '8', k_up},
    {false, '2', k_down},
    {false, '6', k_right},
    {false, '4', k_left},
};
constexpr KeyRow arrows_or_no_keys[] = {
    {true, scan::up, k_up},     {true, scan::down, k_down}, {true, scan::right, k_right},
    {true, scan::left, k_left}, {false, 'N', k_no},
};
constexpr KeyRow help_exit_or_no_keys[] = {
    {true, scan::f1, k_f1},
    {true, scan::f10, k_f10},
    {false, 'N', k_no},
};
// Here '2' and '8' have key codes of their own, where cursor_pad_keys takes them as arrows.
constexpr KeyRow function_keys_keys[] = {
    {true, scan::f(1), k_fn(1)},
    {true, scan::f(2), k_fn(2)},
    {true, scan::f(3), k_fn(3)},
    {true, scan::f(4), k_fn(4)},
    {true, scan::f(5), k_fn(5)},
    {true, scan::f(6), k_fn(6)},
    {true, scan::f(7), k_fn(7)},
    {true, scan::f(8), k_fn(8)},
    {true, scan::f(9), k_fn(9)},
    {true, scan::f(10), k_fn(10)},
    {true, scan::shift_tab, k_shift_tab},
    {true, scan::escape, k_escape},
    {true, scan::up, k_up},
    {true, scan::pgup, k_pgup},
    {true, scan::left, k_left},
    {true, scan::right, k_right},
    {true, scan::down, k_down},
    {true, scan::pgdn, k_pgdn},
    {true, scan::shift_f1, k_shift_f1},
    {true, scan::extra_up, k_up},
    {true, scan::extra_down, k_down},
    {false, ascii::tab, k_tab},
    {false, ascii::enter, k_enter},
    {false, ascii::escape, k_escape},
    {false, '2', k_two},
    {false, '8', k_eight},
};

// The table of a mode: modes 3 to 5 take what 2 takes, and every other
// mode is function_keys (as function_keys_timed).
std::span<const KeyRow> keys_of(int mode) {
  if (mode == key_mode::cursor_pad) return cursor_pad_keys;
  // Depends on the numeric order of the modes: those from arrows_or_no up to just below
  // help_exit_or_no share one table.
  if (mode >= key_mode::arrows_or_no && mode < key_mode::help_exit_or_no) return arrows_or_no_keys;
  if (mode == key_mode::help_exit_or_no) return help_exit_or_no_keys;
  return function_keys_keys;
}

// Returns true and sets key when the mode accepts the key.
bool accept(int mode, bool extended, uint8_t c, key_code& key) {
  // extended is part of the match because a scan code and a character can have the same value. key
  // is left untouched when no row fits.
  for (const KeyRow& r : keys_of(mode))
    if (r.extended == extended && r.c == c) {
      key = r.key;
      return true;
    }
  return false;
}
}  // namespace

void keyin(Ui& u, key_code& key, int mode) {
  // Keys typed ahead are dropped, so they cannot answer a question the user has not yet seen.
  bufclear(u);
  for (;;) {
    // The timed mode reports a spent timer on each call, whatever running and ran_out_in_window
    // say; the other modes report it once per start.
    if (mode == key_mode::function_keys_timed ? tx_timer_count(u) : tx_timer_ran_out_in_window(u)) {
      key = k_timeout;
      return;
    }
    if (keypressed(u)) {
      uint8_t c = readkey(u);
      bool extended = false;
      // A zero begins an extended key only if a second character is waiting; a lone zero is
      // treated as a plain key.
      if (c == 0 && keypressed(u)) {
        c = readkey(u);
        extended = true;
      }
      // Scan codes are left alone, since upcase would change one that equals a lower-case letter.
      if (!extended) c = upcase(c);
      if (accept(mode, extended, c, key)) return;
      beep(u);
      continue;
    }
    u.m.wait_key(mode == key_mode::function_keys_timed
                     ? std::optional<int64_t>(tx_timer_deadline(u))
                     : window_deadline(u));
  }
}

void enter(Ui& u, std::string& saved, std::string_view title, int legend) {
  u.status_line1.clear();
  u.status_line2.clear();
  // Taken before the title grows, so the caller can hand it to exit later.
  saved = u.screen_title;
  u.screen_title += title;
  if (u.screen_title.size() > 40) u.screen_title.resize(40);
  status(u);
  funkey(u, legend);
  u.menu_key = k_none;
  normal_colour(u);
  // status and funkey have left the work window selected, so only the work area is cleared.
  clrwin(u);
  u.last_msgno = -9999;
}

// The title is replaced, not shortened, so the caller passes the one that enter saved. The message
// lines are cleared too, which enter does not do.
void exit(Ui& u, std::string_view title, int legend) {
  funkey(u, legend);
  u.screen_title = std::string(title);
  u.status_line1.clear();
  u.status_line2.clear();
  status(u);
  u.msg_line1.clear();
  u.msg_line2.clear();
  message(u);
  u.menu_key = k_none;
  normal_colour(u);
  clrwin(u);
}

void exitrt(Ui& u) {
  clrwin(u);
  u.menu_key = k_leave;
}

// There is one save area, so a second pop before closepop loses the first one's cells. Arguments
// 6, 7, 69, 19 cover 0-based columns 6 to 68 and rows 7 to 18, which is 63 by 12 or 756 cells;
// cells past max_cells are not saved. cur_attr is left at the pop-up colours.
void pop(Ui& u, int x1, int y1, int x2, int y2) {
  auto& p = u.popup;
  auto& s = u.m.screen;
  p.open = true;
  p.cursor_col = s.cursor_col();
  p.cursor_row = s.cursor_row();
  p.window = u.win;
  // Screen columns x1 + 1 to x2, rows y1 + 1 to y2 (1-based).
  p.rect = {x1, y1, x2 - 1, y2 - 1};
  u.win = p.rect;
  p.cells.clear();
  for (int r = p.rect.top; r <= p.rect.bottom; ++r)
    for (int c = p.rect.left; c <= p.rect.right; ++c)
      if (p.cells.size() < PopupSave::max_cells) p.cells.push_back(s.at(c, r));
  // Must follow the saving loop, as it wipes the cells being saved.
  clrwin(u);
  color(u, u.colours.popup_fg, u.colours.background);
  int w = p.rect.width();
  int h = p.rect.height();
  for (int c = 0; c < w; ++c) {
    uint8_t top = c == 0 ? g::corner_tl : (c == w - 1 ? g::corner_tr : g::line_h);
    s.put(p.rect.left + c, p.rect.top, {top, u.cur_attr});
  }
  for (int r = 1; r < h - 1; ++r) {
    s.put(p.rect.left, p.rect.top + r, {g::line_v, u.cur_attr});
    s.put(p.rect.right, p.rect.top + r, {g::line_v, u.cur_attr});
  }
  for (int c = 0; c < w - 1; ++c)
    s.put(p.rect.left + c, p.rect.bottom, {c == 0 ? g::corner_bl : g::line_h, u.cur_attr});
  // Needs the window still at the full rectangle, because it writes that window's bottom-right
  // cell; only then is the window shrunk to the interior.
  putlast(u, g::corner_br);
  u.win = {p.rect.left + 1, p.rect.top + 1, p.rect.right - 1, p.rect.bottom - 1};
  gotoxy(u, 1, 1);
  clrwin(u);
}

// Walks the rectangle in the order in which pop saved it, so one running index pairs cells with
// positions. Window and cursor come back, but cur_attr stays as the pop-up left it.
void closepop(Ui& u) {
  auto& p = u.popup;
  auto& s = u.m.screen;
  std::size_t i = 0;
  for (int r = p.rect.top; r <= p.rect.bottom; ++r)
    for (int c = p.rect.left; c <= p.rect.right; ++c)
      if (i < p.cells.size()) s.put(c, r, p.cells[i++]);
  u.win = p.window;
  s.set_cursor(p.cursor_col, p.cursor_row);
  p.open = false;
}

}  // namespace ui
