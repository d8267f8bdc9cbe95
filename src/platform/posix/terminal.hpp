#pragma once
// platform/posix/terminal.hpp: the real screen and keyboard: a terminal driven through ncursesw.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/display.hpp"
#include "platform/keyboard.hpp"
#include "platform/speaker.hpp"

namespace platform {

// A key as the terminal library reports it (a function key code, or a
// character) in the PC's terms; nothing for keys the program has no use for.
std::optional<Key> decode_terminal_key(bool function_key, uint32_t ch);

// An escape sequence a terminal sends for a key, and the PC key it is.
struct KeySequence {
  std::string sequence;
  Key key;
};

// Keys with shift, ctrl or alt as most terminals send them (CSI 1;5D is
// ctrl-Left).
const std::vector<KeySequence>& modified_keys();

// Every sequence known whatever TERM says: the modified keys first, then
// what xterm, VT220, rxvt, the Linux console, screen and tmux send for the
// cursor pad, shift-Tab, keypad Enter and F1 to F12.  The keyboard teaches
// them to the terminal library as key codes modified_key_base + their
// index, which decode_terminal_key knows; a sequence the library passes on
// as Esc and characters is decoded by EscapeKeys from the same table.
inline constexpr uint32_t modified_key_base = 0x2000;
const std::vector<KeySequence>& key_sequences();

// What follows an Esc from the terminal library.  Esc and a digit within
// a short pause is F1 to F10 (1 to 9, 0 for F10), for terminals that do not
// send every function key; Esc then "[" or "O" begins an escape sequence,
// taken whole: a known one is its key, any other is handed to on_unknown
// (the keyboard beeps) and never read as Esc and characters.  Esc alone
// stays Esc once the pause is over.
class EscapeKeys {
 public:
  static constexpr int64_t default_pause_us = 500'000;
  explicit EscapeKeys(int64_t pause = default_pause_us) : pause_us(pause) {}
  const int64_t pause_us;
  static constexpr std::size_t longest = 32;  // a longer sequence is unknown
  // A key as decode_terminal_key gives it, at now_us; the keys that are
  // settled go to out.
  void feed(const Key& k, int64_t now_us, std::vector<Key>& out);
  // Time has passed: an Esc or a sequence whose pause is over is settled.
  void expire(int64_t now_us, std::vector<Key>& out);
  // When what waits after an Esc is settled, if something waits.
  std::optional<int64_t> deadline() const { return until_; }
  void reset() {
    until_.reset();
    seq_.clear();
  }
  std::function<void(const std::string& sequence)> on_unknown;

 private:
  bool complete() const;
  void finish(std::vector<Key>& out);
  void unknown();
  std::optional<int64_t> until_;
  std::string seq_;  // Esc and what followed it so far
};

// ESCDELAY (its value given), as programs of the terminal library take it:
// how many milliseconds a lone Esc waits for what may follow it.  Nothing
// when it is unset or not a number of milliseconds up to 10000.
std::optional<int> escape_delay_ms(const char* value);
// The terminal library's own wait after an Esc, and the pause the program
// adds to it (EscapeKeys), for an ESCDELAY of delay_ms: together the delay.
inline constexpr int library_escape_ms = 25;
int library_escape_delay_ms(std::optional<int> delay_ms);
int64_t escape_pause_us(std::optional<int> delay_ms);

// NO_COLOR (its value given) asks for no colours when it is set and not
// empty: the display then shows the monochrome attributes.
bool no_color_requested(const char* value);
// Why a terminal of type term (TERM; null when unset) cannot show this
// program: unknown to the terminal database, or without cursor addressing
// (dumb, a hard-copy terminal).  Empty when it can.  The text is one line,
// the program's own: the terminal library is not left to print and exit.
std::string terminal_unusable(const char* term, int fd);

// The video attributes (curses A_ bits) of a cell's attribute byte on a
// monochrome display; A_INVIS for a cell that shows nothing.
int mono_attr(uint8_t attr);

class TerminalDisplay : public Display {
 public:
  // Takes over the terminal; restored by close() or at shutdown.
  explicit TerminalDisplay(bool mono);
  ~TerminalDisplay() override;
  void present(const Screen& s) override;
  void close();
  void resized();  // the terminal changed size: redraw everything
  bool too_small() const;

 private:
  void draw(const Screen& s);
  short pair_for(uint8_t attr);
  int attr_for(uint8_t attr);
  void show_cursor(int level);  // 0 hidden, 1 normal, 2 block
  bool open_ = false;
  int cursor_level_ = 0;
  bool colour_ = false;
  bool bright_ = false;  // 16 foreground colours available
  bool unicode_ = true;  // the locale writes UTF-8
  uint64_t shown_version_ = 0;
  const Screen* last_ = nullptr;
  int shutdown_slot_ = -1;
};

class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(TerminalDisplay& d, Clock& c);
  // An escape sequence no key has was taken whole (the program beeps).
  std::function<void()> on_unknown;

 protected:
  void poll_input() override;
  void wait_input(std::optional<int64_t> deadline_us) override;
  int64_t now_us() override { return clock_.now_us(); }

 private:
  // The poll's events on the terminal say it has gone away.
  static bool terminal_gone(short revents);
  TerminalDisplay& display_;
  Clock& clock_;
  EscapeKeys escape_;
};

// Terminal bell, or nothing with --no-beep.
class BellSpeaker : public Speaker {
 public:
  void beep() override;
};

}  // namespace platform
