// Seeds of the key target: the keys the program uses (function keys,
// editing keys, Enter, Tab, Backspace, Esc, letters and digits, accented
// letters), typed slowly and ahead of the program, and random codes.
#include <random>

#include "fuzz_target.hpp"
// After the program's headers: the library's macros would clash with them.
#include <curses.h>

std::vector<std::vector<uint8_t>> fuzz_seeds(int count) {
  const int function_keys[] = {KEY_F(1), KEY_F(10), KEY_F(11),     KEY_F(12),  KEY_F(13),
                               KEY_UP,   KEY_DOWN,  KEY_LEFT,      KEY_RIGHT,  KEY_HOME,
                               KEY_END,  KEY_PPAGE, KEY_NPAGE,     KEY_IC,     KEY_DC,
                               KEY_BTAB, KEY_ENTER, KEY_BACKSPACE, KEY_RESIZE, KEY_MOUSE};
  const unsigned characters[] = {'\r', '\n', '\t', 127, 8,    27,   'y',
                                 'N',  '8',  '2',  ' ', 0xE9, 0xC7, 0x2591};
  std::mt19937 rng(15);
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 0; i < count; ++i) {
    std::vector<uint8_t> in;
    for (int k = 1 + static_cast<int>(rng() % 40); k > 0; --k) {
      const uint8_t read = (i % 3 == 0 || rng() % 4 == 0) ? 0x80 : 0;  // typed slowly or ahead
      uint32_t code;
      uint8_t how;
      switch (i % 4 == 3 ? 3 : rng() % 2) {
        case 0:
          how = 1;
          code = static_cast<uint32_t>(function_keys[rng() % std::size(function_keys)] - KEY_MIN);
          break;
        case 1:
          how = 0;
          code = characters[rng() % std::size(characters)];
          break;
        default:
          how = static_cast<uint8_t>(rng());
          code = rng();
          break;
      }
      how |= read;
      if (how & 2) {
        in.insert(in.end(), {how, static_cast<uint8_t>(code >> 16), static_cast<uint8_t>(code >> 8),
                             static_cast<uint8_t>(code)});
      } else {
        in.insert(in.end(), {how, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code), 0});
      }
    }
    corpus.push_back(std::move(in));
  }
  return corpus;
}
