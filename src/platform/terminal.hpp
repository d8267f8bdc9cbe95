#pragma once
// platform/terminal.hpp: the real screen and keyboard: a terminal driven through ncursesw.
#include <cstdint>
#include <optional>

#include "platform/clock.hpp"
#include "platform/display.hpp"
#include "platform/keyboard.hpp"
#include "platform/speaker.hpp"

namespace platform {

// A key as the terminal library reports it (a function key code, or a
// character) in the PC's terms; nothing for keys the program has no use for.
std::optional<Key> decode_terminal_key(bool function_key, uint32_t ch);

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
  bool open_ = false;
  bool colour_ = false;
  bool bright_ = false;  // 16 foreground colours available
  uint64_t shown_version_ = 0;
  const Screen* last_ = nullptr;
  int shutdown_slot_ = -1;
};

class TerminalKeyboard : public Keyboard {
 public:
  TerminalKeyboard(TerminalDisplay& d, Clock& c) : display_(d), clock_(c) {}

 protected:
  void poll_input() override;
  void wait_input(std::optional<int64_t> deadline_us) override;
  int64_t now_us() override { return clock_.now_us(); }

 private:
  TerminalDisplay& display_;
  Clock& clock_;
};

// Terminal bell, or nothing with --no-beep.
class BellSpeaker : public Speaker {
 public:
  void beep() override;
};

}  // namespace platform
