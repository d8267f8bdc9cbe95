/*
 * Plays a queue of keys, checkpoints and idle times against the virtual clock. The chaining calls
 * append steps; each wait_input() works from the front until a key is pushed, the deadline is
 * reached or ScriptEnd is thrown.
 */
#include "platform/virtual/script_keyboard.hpp"

namespace platform {

ScriptKeyboard& ScriptKeyboard::key(Key k) {
  steps_.emplace_back(k);
  return *this;
}

ScriptKeyboard& ScriptKeyboard::keys(std::string_view plain) {
  for (char c : plain) key({static_cast<uint8_t>(c), 0});
  return *this;
}

ScriptKeyboard& ScriptKeyboard::ext(uint8_t scan_code) { return key({0, scan_code}); }

ScriptKeyboard& ScriptKeyboard::checkpoint(std::function<void()> f) {
  steps_.emplace_back(std::move(f));
  return *this;
}

ScriptKeyboard& ScriptKeyboard::idle_ms(int64_t ms) {
  steps_.emplace_back(Idle{ms * 1000});
  return *this;
}

void ScriptKeyboard::wait_input(std::optional<int64_t> deadline_us) {
  ++waits_;
  for (;;) {
    if (steps_.empty()) {
      // A program waiting for a key that will never come: with a deadline
      // the wait simply times out, otherwise the run is over.
      if (!ended_at_) ended_at_ = clock_.now_us();
      // An hour of virtual time after the script first ran dry, even waits with a deadline throw,
      // so a loop that keeps polling still ends.
      if (deadline_us && clock_.now_us() - *ended_at_ < 3'600'000'000) {
        clock_.sleep_until_us(*deadline_us);
        return;
      }
      throw ScriptEnd{};
    }
    Step& s = steps_.front();
    if (auto* k = std::get_if<Key>(&s)) {
      push(*k);
      steps_.pop_front();
      return;
    }
    if (auto* f = std::get_if<std::function<void()>>(&s)) {
      // Taken out of the queue before it runs, because the checkpoint may itself append steps or
      // throw.
      auto fn = std::move(*f);
      steps_.pop_front();
      fn();
      continue;
    }
    auto& idle = std::get<Idle>(s);
    int64_t end = clock_.now_us() + idle.us;
    if (deadline_us && *deadline_us < end) {
      // Keeps the rest for the next wait: 500 ms idle with the deadline 200 ms away leaves 300 ms.
      idle.us = end - *deadline_us;
      clock_.sleep_until_us(*deadline_us);
      return;
    }
    clock_.sleep_until_us(end);
    steps_.pop_front();
  }
}

}  // namespace platform
