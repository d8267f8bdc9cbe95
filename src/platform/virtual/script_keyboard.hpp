#pragma once
// platform/virtual/script_keyboard.hpp: a technician made of a script, for tests: keys are typed
// only when the program waits for one (so type-ahead rules apply as on the real machine),
// checkpoints run when the program waits and the keys before them are used up, idle steps let
// virtual time pass. When the script is used up and the program waits again, ScriptEnd unwinds it.
#include <deque>
#include <functional>
#include <string_view>
#include <variant>

#include "platform/keyboard.hpp"
#include "platform/virtual/virtual_clock.hpp"

namespace platform {

class ScriptKeyboard : public Keyboard {
 public:
  struct ScriptEnd {};

  explicit ScriptKeyboard(VirtualClock& c) : clock_(c) {}

  ScriptKeyboard& key(Key k);
  ScriptKeyboard& keys(std::string_view plain);  // each character one key
  ScriptKeyboard& ext(uint8_t scan_code);        // an extended key
  ScriptKeyboard& fn(int n) { return ext(scan::f(n)); }
  ScriptKeyboard& enter() { return key({13, 0x1C}); }
  ScriptKeyboard& esc() { return key({27, 0x01}); }
  ScriptKeyboard& tab() { return key({9, 0x0F}); }
  ScriptKeyboard& backspace() { return key({8, 0x0E}); }
  ScriptKeyboard& checkpoint(std::function<void()> f);
  ScriptKeyboard& idle_ms(int64_t ms);
  bool script_done() const { return steps_.empty(); }
  int waits() const { return waits_; }

 protected:
  void poll_input() override {}
  void wait_input(std::optional<int64_t> deadline_us) override;
  int64_t now_us() override { return clock_.now_us(); }

 private:
  struct Idle {
    int64_t us;
  };
  using Step = std::variant<Key, std::function<void()>, Idle>;
  VirtualClock& clock_;
  std::deque<Step> steps_;
  int waits_ = 0;
  std::optional<int64_t> ended_at_;
};

}  // namespace platform
