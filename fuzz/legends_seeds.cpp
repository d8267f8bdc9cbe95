// Seeds of the legend file target: the shipped legend file, short, long and
// odd layouts (lone line feeds, carriage returns, long lines, no final line
// end) and their random mutations.
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "fuzz_target.hpp"

std::vector<std::vector<uint8_t>> fuzz_seeds(int count) {
  std::ifstream in(std::string(KVR_SOURCE_DIR) + "/data/flines.dta", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string shipped = ss.str();
  const std::string made[] = {
      "",
      "only a head line",
      "head\r\n",
      std::string(200, 'H') + "\r\n" + std::string(81, 'U') + "\r\n" + std::string(80, 'L'),
      "head\nF1 HELP\nlower\r\r\nupper\rwith a carriage return\n\n\n",
  };
  std::mt19937 rng(57);
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 0; i < count; ++i) {
    std::string t = i < 5 ? made[i] : shipped;
    if (i >= 6) {
      for (int e = 1 + static_cast<int>(rng() % 8); e > 0; --e) {
        const std::size_t at = t.empty() ? 0 : rng() % t.size();
        switch (rng() % 4) {
          case 0:
            if (!t.empty()) t[at] = static_cast<char>(rng() % 3 ? "\r\n \xFF"[rng() % 4] : rng());
            break;
          case 1:
            t.insert(at, std::string(rng() % 100, static_cast<char>('a' + rng() % 26)));
            break;
          case 2:
            t.erase(at, rng() % 200);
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
