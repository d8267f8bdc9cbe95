#pragma once
// platform/terminal.hpp: the real screen and keyboard: a terminal driven through ncursesw.
#include <cstdint>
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

// Keys with shift, ctrl or alt as most terminals send them (CSI 1;5D is
// ctrl-Left) and the PC keys they are.  The keyboard teaches them to the
// terminal library as key codes modified_key_base + their index, which
// decode_terminal_key knows.
struct ModifiedKey {
  std::string sequence;
  Key key;
};
inline constexpr uint32_t modified_key_base = 0x2000;
const std::vector<ModifiedKey>& modified_keys();

// For terminals that do not send every function key: Esc followed within a
// short pause by a digit is F1 to F10 (1 to 9, 0 for F10); Esc alone stays
// Esc once the pause is over.
class EscapeDigits {
 public:
  static constexpr int64_t pause_us = 500'000;
  // A key as decode_terminal_key gives it, at now_us; the keys that are
  // settled go to out.
  void feed(const Key& k, int64_t now_us, std::vector<Key>& out);
  // Time has passed: an Esc whose pause is over goes to out.
  void expire(int64_t now_us, std::vector<Key>& out);
  // When the Esc waiting for a digit is settled, if one is waiting.
  std::optional<int64_t> deadline() const { return esc_until_; }
  void reset() { esc_until_.reset(); }

 private:
  std::optional<int64_t> esc_until_;
};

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

 protected:
  void poll_input() override;
  void wait_input(std::optional<int64_t> deadline_us) override;
  int64_t now_us() override { return clock_.now_us(); }

 private:
  // The poll's events on the terminal say it has gone away.
  static bool terminal_gone(short revents);
  TerminalDisplay& display_;
  Clock& clock_;
  EscapeDigits escape_;
};

// Terminal bell, or nothing with --no-beep.
class BellSpeaker : public Speaker {
 public:
  void beep() override;
};

}  // namespace platform
