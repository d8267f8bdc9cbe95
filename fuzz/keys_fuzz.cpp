// Arbitrary key codes from the terminal library, typed in any order and at
// any pace: every key decoded is one the keyboard buffer hands over in the
// PC's way, a character that is not 0, or 0 followed by the scan code of an
// extended key the program knows.
//
// Input: records of four bytes.  Byte 0: bit 0 the library's function-key
// flag; bit 1 a raw 24-bit code in bytes 1 to 3; otherwise a function key
// code from the library's range, or a character (bytes 1 and 2, a Unicode
// code point of the first plane); bit 2 a pause follows the key (what waits
// after an Esc is settled); bit 7 the program reads every waiting key.
// Every key goes through the escape sequence decoder.
#include <algorithm>
#include <array>

#include "fuzz_target.hpp"
#include "platform/keyboard.hpp"
#include "platform/posix/terminal.hpp"
// After the program's headers: the library's macros would clash with them.
#include <curses.h>

namespace {

namespace scan = platform::scan;

// The extended keys of the PC keyboard: shift-Tab, F1 to F10 alone and
// with shift, ctrl and alt, the cursor block alone and with ctrl or alt,
// F11 and F12 with their modifiers.
bool pc_extended(uint8_t s) {
  return s == scan::shift_tab || (s >= scan::f(1) && s <= scan::f(10)) ||
         (s >= scan::home && s <= scan::del && s != 0x4A && s != 0x4C && s != 0x4E) ||
         (s >= scan::shift_f1 && s <= 0x77) || (s >= 0x84 && s <= 0xA5);
}

// Keys arrive only through push(); nothing to wait for.
class Buffer : public platform::Keyboard {
 protected:
  void poll_input() override {}
  void wait_input(std::optional<int64_t>) override {}
  int64_t now_us() override { return 0; }
};

bool known_extended(uint8_t s) { return pc_extended(s); }

void read_all(Buffer& kb) {
  while (kb.keypressed()) {
    if (kb.readkey() != 0) continue;
    fuzz_require(kb.keypressed());  // the scan code follows at once
    fuzz_require(known_extended(kb.readkey()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in{data, size};
  Buffer kb;
  platform::EscapeKeys escape;
  int64_t now = 0;
  auto push = [&kb](const std::vector<platform::Key>& keys) {
    for (const platform::Key& k : keys) {
      fuzz_require(k.ch != 0 || known_extended(k.scan));
      kb.push(k);
    }
  };
  while (!in.empty()) {
    const uint8_t how = in.next();
    const uint32_t b1 = in.next(), b2 = in.next(), b3 = in.next();
    const bool function_key = how & 1;
    uint32_t code;
    if (how & 2)
      code = b1 << 16 | b2 << 8 | b3;
    else if (function_key)
      code = static_cast<uint32_t>(KEY_MIN) + (b1 << 8 | b2) % (KEY_MAX - KEY_MIN + 1);
    else
      code = b1 << 8 | b2;
    std::vector<platform::Key> keys;
    if (auto k = platform::decode_terminal_key(function_key, code)) {
      fuzz_require(k->ch != 0 || known_extended(k->scan));
      escape.feed(*k, now, keys);
    }
    if (how & 4) now += platform::EscapeKeys::default_pause_us;  // the technician pauses
    escape.expire(now, keys);
    push(keys);
    fuzz_require(kb.buffered() <= platform::Keyboard::buffer_size);
    if (how & 0x80) read_all(kb);
  }
  std::vector<platform::Key> keys;
  escape.expire(now + platform::EscapeKeys::default_pause_us, keys);
  push(keys);
  read_all(kb);
  return 0;
}
