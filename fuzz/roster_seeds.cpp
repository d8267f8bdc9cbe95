// Seeds of the roster target: a shop's roster file, hand-made ones (quoting, blank cells, a
// serial twice, a short row, an unknown column, carriage returns) and their random mutations.
#include "fuzz_target.hpp"
#include "text_seeds.hpp"

std::vector<std::vector<uint8_t>> fuzz_seeds(int count) {
  const std::string shop = source_text("fuzz/seeds/roster.csv");
  const std::vector<std::string> made = {
      "",
      "serial\n473CFR0815A001\n",
      "serial,systems.1.general.individ_id\r\n\"473CFR0815A001\",\"0\"\"12\"\r\nB2,FFF\r\n",
      "serial,systems.1.general.individ_id\nA1,012\nA1,013\nB2\n",
      "serial,systems.9.general.fleet,nonsense\n,1,2\n\"open,3\n",
  };
  return text_seeds(count, made, shop, {shop}, 4180,
                    {.alphabet = ",\"\r\n 0123456789ABCDEF.systemgeneral_id"});
}
