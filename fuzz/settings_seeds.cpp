// Seeds of the settings file target: the shipped example file, hand-made files (sections,
// comments, quotes, carriage returns, a byte order mark, long lines, bad values) and their
// random mutations.
#include "fuzz_target.hpp"
#include "text_seeds.hpp"

std::vector<std::vector<uint8_t>> fuzz_seeds(int count) {
  const std::string shipped = source_text("packaging/kvr350.conf");
  const std::vector<std::string> made = {
      "",
      "db = sqlite:/srv/kvr/kvr350.db\nport1 = /dev/ttyUSB0\nmono = yes\n",
      "\xEF\xBB\xBFhome = shop\r\nname = \"front\"\r\n[bench \"east\"]\r\nport2 = /dev/x ; x\r\n",
      "  [bench east]\n\tbus-latency = 1000\nno-beep = off\nprinter = dir:out\n[bench west]\n",
      "bus-latency = 1001\nport1 =\n[core]\nname = \n= x\nkey\n" + std::string(250, 'v') + "\n",
  };
  return text_seeds(
      count, made, shipped, {made[1], shipped, made[3], shipped}, 350,
      {.alphabet = "=[]\"#; \t\r\n:abenchportdb-1", .max_insert = 20, .max_erase = 40});
}
