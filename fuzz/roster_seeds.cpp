// Seeds of the roster target: a shop's roster file, hand-made ones (quoting, blank cells, a
// serial twice, a short row, an unknown column, carriage returns) and their random mutations.
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "fuzz_target.hpp"

std::vector<std::vector<uint8_t>> fuzz_seeds(int count) {
  std::ifstream in(std::string(KVR_SOURCE_DIR) + "/fuzz/seeds/roster.csv", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string shop = ss.str();
  const std::string made[] = {
      "",
      "serial\n473CFR0815A001\n",
      "serial,systems.1.general.individ_id\r\n\"473CFR0815A001\",\"0\"\"12\"\r\nB2,FFF\r\n",
      "serial,systems.1.general.individ_id\nA1,012\nA1,013\nB2\n",
      "serial,systems.9.general.fleet,nonsense\n,1,2\n\"open,3\n",
  };
  const std::string alphabet = ",\"\r\n 0123456789ABCDEF.systemgeneral_id";
  std::mt19937 rng(4180);
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 0; i < count; ++i) {
    std::string t = i < 5 ? made[i] : shop;
    if (i >= 6) {
      for (int e = 1 + static_cast<int>(rng() % 6); e > 0; --e) {
        const std::size_t at = t.empty() ? 0 : rng() % t.size();
        switch (rng() % 4) {
          case 0:
            if (!t.empty()) t[at] = rng() % 4 ? alphabet[rng() % alphabet.size()] : char(rng());
            break;
          case 1:
            t.insert(at, std::string(1 + rng() % 8, alphabet[rng() % alphabet.size()]));
            break;
          case 2:
            t.erase(at, rng() % 30);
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
