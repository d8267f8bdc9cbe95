// Seeds of the legend file target: the shipped legend file, short, long and
// odd layouts (lone line feeds, carriage returns, long lines, no final line
// end) and their random mutations.
#include "fuzz_target.hpp"
#include "text_seeds.hpp"

std::vector<std::vector<uint8_t>> fuzz_seeds(int count) {
  const std::string shipped = source_text("data/flines.dta");
  const std::vector<std::string> made = {
      "",
      "only a head line",
      "head\r\n",
      std::string(200, 'H') + "\r\n" + std::string(81, 'U') + "\r\n" + std::string(80, 'L'),
      "head\nF1 HELP\nlower\r\r\nupper\rwith a carriage return\n\n\n",
  };
  return text_seeds(count, made, shipped, {shipped}, 57,
                    {.alphabet = "\r\n \xFF",
                     .insert_alphabet = "abcdefghijklmnopqrstuvwxyz",
                     .any_byte_odds = 3,
                     .max_edits = 8,
                     .min_insert = 0,
                     .max_insert = 99,
                     .max_erase = 200});
}
