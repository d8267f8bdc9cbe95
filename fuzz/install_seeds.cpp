// Seeds of the installation file target: files as the program writes them
// with settings in and out of range, hand-edited layouts (lone line feeds,
// tabs, signs, missing lines) and their random mutations.
#include <random>
#include <string>

#include "fuzz_target.hpp"

namespace {

// Pads on the left to 14 characters, so 257 gets eleven spaces; a longer number is kept whole,
// never cut.
std::string field14(long v) {
  std::string s = std::to_string(v);
  return std::string(s.size() < 14 ? 14 - s.size() : 0, ' ') + s;
}

std::string sound_file(std::mt19937& rng) {
  // Both ends are included: any(32, 126) can give 32 and 126.
  auto any = [&](long lo, long hi) { return lo + static_cast<long>(rng() % (hi - lo + 1)); };
  const bool full = rng() % 2;
  std::string t = field14(rng() % 4 ? 257 : any(-40000, 40000)) + "\r\n";
  // Row 1 holds the 14, 11 and 1 that the target ties to "FULL COLOR".
  const int colours[2][8] = {{7, 12, 7, 15, 15, 15, 15, 0}, {15, 12, 14, 11, 15, 15, 15, 1}};
  // About one colour in eight is redrawn from -2 to 33, or to 9 for the last, which overshoots the
  // target's limits of 31 and 7 on both sides.
  for (int i = 0; i < 8; ++i) t += field14(rng() % 8 ? colours[full][i] : any(-2, i < 7 ? 33 : 9));
  t += "\r\n";
  for (int i = 0; i < 3; ++i) t += static_cast<char>(rng() % 6 ? 'A' + rng() % 5 : any(32, 126));
  t += "\r\n" + field14(1 + rng() % 2) + field14(rng() % 8 ? 2 : any(-40000, 40000)) + "\r\n";
  return t;
}

}  // namespace

std::vector<std::vector<uint8_t>> fuzz_seeds(int count) {
  std::mt19937 rng(257);
  const std::string alphabet = "0123456789 -+\r\n\tABCEZz.x";
  const char* hand_made[] = {
      "257\n15 12 14 11 15 15 15 1\nCBB\n1 2\n",
      "  +257\r\n\t7 12 7 15 15 15 15 0 trailing words\r\nAB\r\n2 1",
      "257\r\n7 12 7 15 15 15 15\r\nCBB\r\n1 2\r\n",
      "257\r\n7 12 7 15 15 15 15 0\r\n",
      "",
  };
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 0; i < count; ++i) {
    // The 5 must match the number of entries in hand_made.
    std::string t = i < 5 ? hand_made[i] : sound_file(rng);
    // Hand-made seeds and each third index stay unedited: 6 is kept whole, 7 and 8 are mutated.
    if (i >= 5 && i % 3 != 0) {
      for (int e = 1 + static_cast<int>(rng() % 5); e > 0; --e) {
        // An earlier cut can leave t empty; position 0 then avoids a modulo by zero and is still
        // valid for insert and erase.
        const std::size_t at = t.empty() ? 0 : rng() % t.size();
        switch (rng() % 5) {
          case 0:
            if (!t.empty()) t[at] = alphabet[rng() % alphabet.size()];
            break;
          case 1:
            t.insert(at, 1, alphabet[rng() % alphabet.size()]);
            break;
          case 2:
            t.erase(at, rng() % 20);
            break;
          case 3:
            if (!t.empty()) t[at] = static_cast<char>(rng());
            break;
          default:
            t.resize(at);
            break;
        }
      }
    }
    corpus.emplace_back(t.begin(), t.end());
  }
  return corpus;
}
