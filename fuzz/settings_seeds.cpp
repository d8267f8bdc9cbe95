// Seeds of the settings file target: the shipped example file, hand-made files (sections,
// comments, quotes, carriage returns, a byte order mark, long lines, bad values) and their
// random mutations.
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "fuzz_target.hpp"

std::vector<std::vector<uint8_t>> fuzz_seeds(int count) {
  std::ifstream in(std::string(KVR_SOURCE_DIR) + "/packaging/kvr350.conf", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string shipped = ss.str();
  const std::string made[] = {
      "",
      "db = sqlite:/srv/kvr/kvr350.db\nport1 = /dev/ttyUSB0\nmono = yes\n",
      "\xEF\xBB\xBFhome = shop\r\nname = \"front\"\r\n[bench \"east\"]\r\nport2 = /dev/x ; x\r\n",
      "  [bench east]\n\tbus-latency = 1000\nno-beep = off\nprinter = dir:out\n[bench west]\n",
      "bus-latency = 1001\nport1 =\n[core]\nname = \n= x\nkey\n" + std::string(250, 'v') + "\n",
  };
  const std::string alphabet = "=[]\"#; \t\r\n:abenchportdb-1";
  std::mt19937 rng(350);
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 0; i < count; ++i) {
    std::string t = i < 5 ? made[i] : i % 2 ? shipped : made[1 + i % 4];
    if (i >= 6) {
      for (int e = 1 + static_cast<int>(rng() % 6); e > 0; --e) {
        const std::size_t at = t.empty() ? 0 : rng() % t.size();
        switch (rng() % 4) {
          case 0:
            if (!t.empty()) t[at] = rng() % 4 ? alphabet[rng() % alphabet.size()] : char(rng());
            break;
          case 1:
            t.insert(at, std::string(1 + rng() % 20, alphabet[rng() % alphabet.size()]));
            break;
          case 2:
            t.erase(at, rng() % 40);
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
