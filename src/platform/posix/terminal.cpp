#include "platform/posix/terminal.hpp"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <initializer_list>
#include <string>

#include "platform/cp437.hpp"
#include "platform/posix/shutdown.hpp"

namespace platform {

namespace {
// The PC's function keys: F1 to F10, then F11 and F12, by modifier.
enum { plain_group, shift_group, ctrl_group, ctrl_shift_group, alt_group, alt_shift_group };
uint8_t function_scan(int group, int n) {
  if (group == ctrl_shift_group) group = ctrl_group;
  if (group == alt_shift_group) group = alt_group;
  static constexpr uint8_t f1[] = {scan::f1, 0x54, 0x5E, 0, 0x68};  // F1 of each group
  static constexpr uint8_t f11[] = {0x85, 0x87, 0x89, 0, 0x8B};     // F11; F12 follows
  return static_cast<uint8_t>(n <= 10 ? f1[group] + n - 1 : f11[group] + n - 11);
}

bool locale_can_write(char32_t u) {
  if (u < 0x80) return true;
  char buf[MB_LEN_MAX];
  std::mbstate_t st{};
  return std::wcrtomb(buf, static_cast<wchar_t>(u), &st) != static_cast<std::size_t>(-1);
}

// PC colour numbers (blue = 1, red = 4) to curses colour numbers.
constexpr short curses_colour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
}  // namespace

TerminalDisplay::TerminalDisplay(bool mono) {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  unicode_ = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  initscr();
  cbreak();  // Ctrl-C still interrupts; the program then ends cleanly
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(library_escape_delay_ms(escape_delay_ms(std::getenv("ESCDELAY"))));
  curs_set(0);
  if (!mono && has_colors()) {
    start_color();
    colour_ = true;
    bright_ = COLORS >= 16 && COLOR_PAIRS >= 129;
    int fgs = bright_ ? 16 : 8;
    for (int bg = 0; bg < 8; ++bg)
      for (int fg = 0; fg < fgs; ++fg) {
        short c = fg < 8 ? curses_colour[fg] : static_cast<short>(curses_colour[fg - 8] + 8);
        init_pair(static_cast<short>(1 + bg * fgs + fg), c, curses_colour[bg]);
      }
  }
  open_ = true;
  shutdown_slot_ = on_shutdown([this] { close(); });
}

TerminalDisplay::~TerminalDisplay() {
  cancel_shutdown(shutdown_slot_);
  close();
}

void TerminalDisplay::close() {
  if (!open_) return;
  open_ = false;
  curs_set(1);
  endwin();
  std::fflush(stdout);
}

bool TerminalDisplay::too_small() const { return LINES < Screen::rows || COLS < Screen::cols; }

short TerminalDisplay::pair_for(uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  int fgs = bright_ ? 16 : 8;
  if (!bright_) fg &= 0x07;
  return static_cast<short>(1 + bg * fgs + fg);
}

int TerminalDisplay::attr_for(uint8_t attr) {
  if (!colour_) return mono_attr(attr);
  int a = attr & 0x80 ? A_BLINK : A_NORMAL;
  if (!bright_ && (attr & 0x08)) a |= A_BOLD;
  return a;
}

int mono_attr(uint8_t attr) {
  // A monochrome adapter knows only black on white, white on black and
  // underline: a colour background such as blue is shown as black, not as
  // reverse video, so colours from a colour installation read as normal
  // text.
  int a = attr & 0x80 ? A_BLINK : A_NORMAL;
  if ((attr & 0x77) == 0x00) return a | A_INVIS;
  if ((attr & 0x77) == 0x70) return a | A_REVERSE;
  if ((attr & 0x07) == 0x01) a |= A_UNDERLINE;
  if (attr & 0x08) a |= A_BOLD;
  return a;
}

void TerminalDisplay::draw(const Screen& s) {
  for (int r = 0; r < Screen::rows; ++r) {
    for (int c = 0; c < Screen::cols; ++c) {
      const Cell& cell = s.at(c, r);
      int a = attr_for(cell.attr);
      short pair = colour_ ? pair_for(cell.attr) : 0;
      // Not every terminal can hide text: invisible cells are drawn blank.
      bool hidden = a & A_INVIS;
      a &= ~A_INVIS;
      char32_t u = hidden ? U' ' : cp437_to_unicode(cell.ch);
      if (!unicode_ && !hidden) {
        // Lines and shades from the terminal's own line-drawing set; other
        // glyphs the locale cannot write become '?'.
        if (char acs = cp437_line_drawing(cell.ch)) {
          mvaddch(r, c, NCURSES_ACS(acs) | static_cast<chtype>(a) | COLOR_PAIR(pair));
          continue;
        }
        if (!locale_can_write(u)) u = U'?';
      }
      wchar_t w[2] = {static_cast<wchar_t>(u), 0};
      cchar_t cc;
      setcchar(&cc, w, static_cast<attr_t>(a), pair, nullptr);
      mvadd_wch(r, c, &cc);
    }
  }
  if (s.cursor_visible() && s.cursor_col() >= 0 && s.cursor_col() < Screen::cols &&
      s.cursor_row() >= 0 && s.cursor_row() < Screen::rows) {
    show_cursor(s.cursor_start() >= 10 ? 2 : 1);
    move(s.cursor_row(), s.cursor_col());
  } else {
    show_cursor(0);
  }
}

void TerminalDisplay::show_cursor(int level) {
  if (level == cursor_level_) return;
  // On some terminals the "very visible" sequence only changes the cursor's
  // look and leaves a hidden cursor hidden: showing it goes through the
  // normal cursor first.
  if (level > 0 && cursor_level_ == 0) curs_set(1);
  if (level != 1 || cursor_level_ != 0) curs_set(level);
  cursor_level_ = level;
}

void TerminalDisplay::present(const Screen& s) {
  if (!open_) return;
  if (&s == last_ && s.version() == shown_version_) return;
  last_ = &s;
  shown_version_ = s.version();
  if (too_small()) {
    erase();
    show_cursor(0);
    std::string m1 = "This program needs a terminal of at least 80 x 25.";
    std::string m2 = "Now " + std::to_string(COLS) + " x " + std::to_string(LINES) +
                     ": please enlarge the window.";
    mvaddnstr(LINES / 2 - 1 > 0 ? LINES / 2 - 1 : 0, 0, m1.c_str(), COLS);
    mvaddnstr(LINES / 2 > 0 ? LINES / 2 : 1, 0, m2.c_str(), COLS);
  } else {
    draw(s);
  }
  refresh();
}

void TerminalDisplay::resized() {
  shown_version_ = 0;
  clear();
  if (last_) present(*last_);
}

namespace {
// What the terminal library reports, a function key code or a character,
// and the PC key it is.
struct LibraryKey {
  bool function_key;
  uint32_t code;
  Key key;
};

constexpr Key ext(uint8_t sc) { return Key{0, sc}; }

constexpr LibraryKey library_keys[] = {
    {true, KEY_UP, ext(scan::up)},
    {true, KEY_DOWN, ext(scan::down)},
    {true, KEY_LEFT, ext(scan::left)},
    {true, KEY_RIGHT, ext(scan::right)},
    {true, KEY_HOME, ext(scan::home)},
    {true, KEY_END, ext(scan::end)},
    {true, KEY_PPAGE, ext(scan::pgup)},
    {true, KEY_NPAGE, ext(scan::pgdn)},
    {true, KEY_IC, ext(scan::ins)},
    {true, KEY_DC, ext(scan::del)},
    {true, KEY_BTAB, ext(scan::shift_tab)},
    // Shifted keys the terminal has its own codes for are the plain keys,
    // as on the PC.
    {true, KEY_SR, ext(scan::up)},
    {true, KEY_SF, ext(scan::down)},
    {true, KEY_SLEFT, ext(scan::left)},
    {true, KEY_SRIGHT, ext(scan::right)},
    {true, KEY_SHOME, ext(scan::home)},
    {true, KEY_SEND, ext(scan::end)},
    {true, KEY_SPREVIOUS, ext(scan::pgup)},
    {true, KEY_SNEXT, ext(scan::pgdn)},
    {true, KEY_SIC, ext(scan::ins)},
    {true, KEY_SDC, ext(scan::del)},
    {true, KEY_ENTER, Key{ascii::enter, 0x1C}},
    {true, KEY_BACKSPACE, Key{ascii::backspace, 0x0E}},
    {false, '\r', Key{ascii::enter, 0x1C}},
    {false, '\n', Key{ascii::enter, 0x1C}},
    {false, '\t', Key{ascii::tab, 0x0F}},
    {false, 127, Key{ascii::backspace, 0x0E}},
    {false, ascii::backspace, Key{ascii::backspace, 0x0E}},
    {false, ascii::escape, Key{ascii::escape, 0x01}},
};
}  // namespace

std::optional<Key> decode_terminal_key(bool function_key, uint32_t ch) {
  for (const LibraryKey& k : library_keys)
    if (k.function_key == function_key && k.code == ch) return k.key;
  if (function_key) {
    // The sequences of key_sequences(), taught to the library by their index.
    if (ch >= modified_key_base && ch < modified_key_base + key_sequences().size())
      return key_sequences()[ch - modified_key_base].key;
    // F13 and up as terminfo numbers them: twelve keys each with shift,
    // ctrl, ctrl-shift, alt and alt-shift.  The PC has no ctrl-shift or
    // alt-shift function keys; ctrl and alt win, as in its keyboard BIOS.
    if (ch >= static_cast<uint32_t>(KEY_F(1)) && ch <= static_cast<uint32_t>(KEY_F(63))) {
      int n = static_cast<int>(ch - KEY_F0) - 1;
      return Key{0, function_scan(n / 12, n % 12 + 1)};
    }
    return std::nullopt;
  }
  // NUL (Ctrl-@, Ctrl-Space) would reach the buffer as 0 with scan code 0,
  // the start of an extended key that is none; the program has no use for it.
  if (ch == 0) return std::nullopt;
  if (ch < 0x80) return Key{static_cast<uint8_t>(ch), 0};
  if (uint8_t b = unicode_to_cp437(static_cast<char32_t>(ch)); b) return Key{b, 0};
  return std::nullopt;
}

const std::vector<KeySequence>& modified_keys() {
  static const std::vector<KeySequence> table = [] {
    std::vector<KeySequence> t;
    // The modifier parameter: 2 shift, 3 alt, 4 alt-shift, 5 ctrl,
    // 6 ctrl-shift, 7 ctrl-alt, 8 all three.
    for (int m = 2; m <= 8; ++m) {
      int group = m == 2 ? shift_group : (m == 5 || m == 6) ? ctrl_group : alt_group;
      const std::string p = ";" + std::to_string(m);
      // F1 to F4 are CSI 1;m P to S, the others CSI number;m ~.
      static constexpr int number[12] = {0, 0, 0, 0, 15, 17, 18, 19, 20, 21, 23, 24};
      for (int n = 1; n <= 12; ++n) {
        std::string seq = n <= 4 ? "\033[1" + p + "PQRS"[n - 1]
                                 : "\033[" + std::to_string(number[n - 1]) + p + "~";
        t.push_back({seq, Key{0, function_scan(group, n)}});
      }
      struct Cursor {
        const char* code;  // after CSI 1;m, or the number before ;m~
        bool letter;
        uint8_t plain, ctrl, alt;
      };
      static constexpr Cursor cursor[] = {
          {"A", true, scan::up, 0x8D, 0x98},    {"B", true, scan::down, 0x91, 0xA0},
          {"C", true, scan::right, 0x74, 0x9D}, {"D", true, scan::left, 0x73, 0x9B},
          {"H", true, scan::home, 0x77, 0x97},  {"F", true, scan::end, 0x75, 0x9F},
          {"2", false, scan::ins, 0x92, 0xA2},  {"3", false, scan::del, 0x93, 0xA3},
          {"5", false, scan::pgup, 0x84, 0x99}, {"6", false, scan::pgdn, 0x76, 0xA1},
      };
      for (const Cursor& c : cursor) {
        std::string seq =
            c.letter ? "\033[1" + p + c.code : "\033[" + std::string(c.code) + p + "~";
        uint8_t sc = group == ctrl_group ? c.ctrl : group == alt_group ? c.alt : c.plain;
        t.push_back({seq, Key{0, sc}});
      }
    }
    return t;
  }();
  return table;
}

const std::vector<KeySequence>& key_sequences() {
  static const std::vector<KeySequence> table = [] {
    std::vector<KeySequence> t = modified_keys();
    auto add = [&t](std::initializer_list<const char*> seqs, Key k) {
      for (const char* s : seqs) t.push_back({s, k});
    };
    // Normal and application cursor keys; Home and End as xterm sends them
    // (CSI H, SS3 H), as VT220, the Linux console, screen and tmux do
    // (CSI 1~, CSI 4~) and as rxvt does (CSI 7~, CSI 8~).
    add({"\033[A", "\033OA"}, ext(scan::up));
    add({"\033[B", "\033OB"}, ext(scan::down));
    add({"\033[C", "\033OC"}, ext(scan::right));
    add({"\033[D", "\033OD"}, ext(scan::left));
    add({"\033[H", "\033OH", "\033[1~", "\033[7~"}, ext(scan::home));
    add({"\033[F", "\033OF", "\033[4~", "\033[8~"}, ext(scan::end));
    add({"\033[2~"}, ext(scan::ins));
    add({"\033[3~"}, ext(scan::del));
    add({"\033[5~"}, ext(scan::pgup));
    add({"\033[6~"}, ext(scan::pgdn));
    add({"\033[Z"}, ext(scan::shift_tab));
    add({"\033OM"}, Key{ascii::enter, 0x1C});  // keypad Enter
    // F1 to F4: SS3 P to S (xterm, VT220, screen, tmux), CSI 11~ to 14~
    // (rxvt), CSI [A to [E for F1 to F5 (the Linux console); then CSI 15~
    // to 24~ with the gaps every terminal leaves.
    static constexpr const char* ss3[] = {"\033OP", "\033OQ", "\033OR", "\033OS"};
    static constexpr const char* console[] = {"\033[[A", "\033[[B", "\033[[C", "\033[[D",
                                              "\033[[E"};
    static constexpr int number[12] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (int n = 1; n <= 12; ++n) {
      const Key k = ext(function_scan(plain_group, n));
      if (n <= 4) t.push_back({ss3[n - 1], k});
      if (n <= 5) t.push_back({console[n - 1], k});
      t.push_back({"\033[" + std::to_string(number[n - 1]) + "~", k});
    }
    return t;
  }();
  return table;
}

void EscapeKeys::feed(const Key& k, int64_t now_us, std::vector<Key>& out) {
  const bool plain = k.scan == 0 && k.ch >= 0x20 && k.ch <= 0x7E;
  if (seq_.size() == 1) {
    // Esc, and what follows it within the pause.
    if (plain && k.ch >= '0' && k.ch <= '9') {
      reset();
      out.push_back(Key{0, scan::f(k.ch == '0' ? 10 : k.ch - '0')});
      return;
    }
    if (plain && (k.ch == '[' || k.ch == 'O')) {
      seq_ += static_cast<char>(k.ch);
      until_ = now_us + pause_us;
      return;
    }
    reset();
    out.push_back(Key{ascii::escape, 0x01});
  } else if (!seq_.empty()) {
    if (plain) {
      seq_ += static_cast<char>(k.ch);
      if (complete()) {
        finish(out);
      } else if (seq_.size() >= longest) {
        unknown();
      } else {
        until_ = now_us + pause_us;
      }
      return;
    }
    // A key that cannot be part of a sequence ends it unknown.
    unknown();
  }
  if (k.ch == ascii::escape) {
    seq_ = "\033";
    until_ = now_us + pause_us;
    return;
  }
  out.push_back(k);
}

// CSI parameters and intermediates end at a final character (rxvt's "$"
// counts as one); the Linux console's CSI [ takes one character more; SS3
// takes one character, after parameters if any.
bool EscapeKeys::complete() const {
  if (seq_.size() < 3) return false;
  const char last = seq_.back();
  if (seq_[1] == '[' && seq_[2] == '[') return seq_.size() == 4;
  return (last >= 0x40 && last <= 0x7E) || last == '$';
}

void EscapeKeys::finish(std::vector<Key>& out) {
  for (const KeySequence& s : key_sequences())
    if (s.sequence == seq_) {
      out.push_back(s.key);
      reset();
      return;
    }
  unknown();
}

void EscapeKeys::unknown() {
  const std::string seq = seq_;
  reset();
  if (on_unknown) on_unknown(seq);
}

void EscapeKeys::expire(int64_t now_us, std::vector<Key>& out) {
  if (!until_ || now_us < *until_) return;
  if (seq_.size() == 1) {
    reset();
    out.push_back(Key{ascii::escape, 0x01});
  } else {
    unknown();
  }
}

std::optional<int> escape_delay_ms(const char* value) {
  if (!value || !*value || std::strlen(value) > 5) return std::nullopt;
  int ms = 0;
  for (const char* p = value; *p; ++p) {
    if (*p < '0' || *p > '9') return std::nullopt;
    ms = ms * 10 + (*p - '0');
  }
  if (ms > 10'000) return std::nullopt;
  return ms;
}

int library_escape_delay_ms(std::optional<int> delay_ms) {
  return std::min(library_escape_ms, delay_ms.value_or(library_escape_ms));
}

int64_t escape_pause_us(std::optional<int> delay_ms) {
  if (!delay_ms) return EscapeKeys::default_pause_us;
  return int64_t{*delay_ms - library_escape_delay_ms(delay_ms)} * 1000;
}

TerminalKeyboard::TerminalKeyboard(TerminalDisplay& d, Clock& c)
    : display_(d), clock_(c), escape_(escape_pause_us(escape_delay_ms(std::getenv("ESCDELAY")))) {
  const auto& t = key_sequences();
  for (std::size_t i = 0; i < t.size(); ++i)
    define_key(t[i].sequence.c_str(), static_cast<int>(modified_key_base + i));
  escape_.on_unknown = [this](const std::string&) {
    if (on_unknown) on_unknown();
  };
}

void TerminalKeyboard::poll_input() {
  std::vector<Key> keys;
  for (;;) {
    wint_t ch = 0;
    int r = get_wch(&ch);
    if (r == ERR) break;
    if (r == KEY_CODE_YES && ch == KEY_RESIZE) {
      display_.resized();
      continue;
    }
    // Keys typed at a screen that is not shown are dropped.
    if (display_.too_small()) {
      escape_.reset();
      continue;
    }
    if (auto k = decode_terminal_key(r == KEY_CODE_YES, static_cast<uint32_t>(ch)))
      escape_.feed(*k, clock_.now_us(), keys);
  }
  escape_.expire(clock_.now_us(), keys);
  push_all(keys);
}

void TerminalKeyboard::wait_input(std::optional<int64_t> deadline_us) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signal_fd(), POLLIN, 0}};
  int n = signal_fd() >= 0 ? 2 : 1;
  int timeout = -1;
  // A lone Esc is settled when its pause is over.
  if (auto e = escape_.deadline(); e && (!deadline_us || *e < *deadline_us)) deadline_us = e;
  if (deadline_us) {
    int64_t d = *deadline_us - clock_.now_us();
    timeout = d <= 0 ? 0 : static_cast<int>((d + 999) / 1000);
  }
  const int r = ::poll(fds, n, timeout);
  // A terminal that is gone (end of input, an I/O error, the far side of
  // the line closed) is a hang-up, even without the signal: the program
  // ends through its restorers instead of polling a dead line for ever.
  if (r > 0 && terminal_gone(fds[0].revents)) request_termination(SIGHUP);
  check_termination();
}

bool TerminalKeyboard::terminal_gone(short revents) {
  if (revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
  if (!(revents & POLLIN)) return false;
  // Readable with nothing to read is the end of input.
  int waiting = 0;
  return ::ioctl(STDIN_FILENO, FIONREAD, &waiting) != 0 || waiting == 0;
}

void BellSpeaker::beep() { ::beep(); }

}  // namespace platform
