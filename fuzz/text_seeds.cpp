// Seeds of the text target: the export of every factory codeplug, in YAML
// and JSON, with lines dropped, values changed and bytes flipped.
#include <random>
#include <string>

#include "cli/codeplug_text.hpp"
#include "codeplug_fixture.hpp"
#include "fuzz_target.hpp"
#include "sim/default_codeplug.hpp"

// Builds a repeatable corpus by exporting the codeplugs of models 1 to 7 as text and cycling
// through the exports, with i % 4 choosing the edit. The model travels as one byte behind each
// text. It comes off before the edit and goes back after, so damage never changes which codeplug
// the target imports onto.
std::vector<std::vector<uint8_t>> fuzz_seeds(int count) {
  using namespace cli::text;
  std::mt19937 rng(350);
  std::vector<std::string> texts;
  for (int model = 1; model <= 7; ++model) {
    const sim::Memory mem = sim::default_codeplug(model);
    codeplug::Image img;
    std::copy_n(mem.begin(), img.size(), img.begin());
    codeplug::State cp;
    codeplug_fixture::load(cp, img);
    // The target takes 1 + last byte % 7, so model 5 is stored as 4.
    texts.push_back(to_yaml(cp, identity_of(cp), "seed") + static_cast<char>(model - 1));
    texts.push_back(to_json(cp, identity_of(cp)) + static_cast<char>(model - 1));
  }
  const std::vector<std::string> values = {"Y",  "N", "?",        "FFF",     "0",  "999",
                                           "A",  "L", "851.0125", "1E10",    "",   "[1, 2]",
                                           "{}", "~", "DISABLED", "\"\\x\"", "-1", "869.9999"};
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 0; i < count; ++i) {
    // YAML and JSON alternate over 14 texts: i = 15 takes texts[1], model 1 as JSON, and flips
    // bytes.
    std::string t = texts[static_cast<std::size_t>(i) % texts.size()];
    const char model = t.back();
    t.pop_back();
    switch (i % 4) {
      case 0:
        break;
      case 1:  // a value changed
        for (int k = 0; k < 3; ++k) {
          std::size_t at = t.find(": ", rng() % t.size());
          if (at == std::string::npos) continue;
          // With neither character left, end is npos and replace stops at the end of the text.
          const std::size_t end = t.find_first_of("#\n", at + 2);
          t.replace(at + 2, end - at - 2, values[rng() % values.size()] + " ");
        }
        break;
      case 2: {  // a line dropped
        const std::size_t at = t.find('\n', rng() % t.size());
        // Erases from one line feed up to the next, so the first line is never the one dropped.
        if (at != std::string::npos) t.erase(at, t.find('\n', at + 1) - at);
        break;
      }
      default:  // bytes flipped
        for (int k = 0; k < 4; ++k) t[rng() % t.size()] ^= static_cast<char>(1 << (rng() % 8));
        break;
    }
    t += model;  // the last byte picks the base's model
    corpus.emplace_back(t.begin(), t.end());
  }
  return corpus;
}
