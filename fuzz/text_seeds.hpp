#pragma once
// Seeds of a target that reads a text file: hand-made texts as they are, the shipped example
// unchanged, then random edits of the bases (characters replaced or put in, runs cut out, the
// text cut short), deterministic for a seed.
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// What the random edits of a text are made of.
struct TextEdits {
  std::string_view alphabet = {};         // what a replaced or inserted character mostly is
  std::string_view insert_alphabet = {};  // what an inserted run is made of; empty: the alphabet
  int any_byte_odds = 4;                  // one replaced character in this many is any byte instead
  int max_edits = 6;                      // 1 to this many edits a seed
  int min_insert = 1, max_insert = 8;     // the length of a run put in
  int max_erase = 30;                     // the most characters one cut takes out
};

// A file of the source tree, whole; empty when it cannot be read.
inline std::string source_text(const std::string& relative) {
  std::ifstream in(std::string(KVR_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// count seeds: `made` first, then `example`, then edits of bases[i % bases.size()].
inline std::vector<std::vector<uint8_t>> text_seeds(int count, const std::vector<std::string>& made,
                                                    const std::string& example,
                                                    const std::vector<std::string>& bases,
                                                    std::mt19937::result_type seed,
                                                    const TextEdits& edits) {
  std::mt19937 rng(seed);
  const auto pick = [&rng](std::string_view from) { return from[rng() % from.size()]; };
  const std::string_view inserts =
      edits.insert_alphabet.empty() ? edits.alphabet : edits.insert_alphabet;
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 0; i < count; ++i) {
    const auto n = static_cast<std::size_t>(i);
    std::string t = n < made.size()    ? made[n]
                    : n == made.size() ? example
                                       : bases[n % bases.size()];
    if (n > made.size()) {
      for (int e = 1 + static_cast<int>(rng() % edits.max_edits); e > 0; --e) {
        const std::size_t at = t.empty() ? 0 : rng() % t.size();
        switch (rng() % 4) {
          case 0:
            if (!t.empty())
              t[at] = rng() % edits.any_byte_odds ? pick(edits.alphabet) : static_cast<char>(rng());
            break;
          case 1: {
            const auto span = static_cast<unsigned>(edits.max_insert - edits.min_insert + 1);
            const std::size_t length = edits.min_insert + rng() % span;
            t.insert(at, std::string(length, pick(inserts)));
            break;
          }
          case 2:
            t.erase(at, rng() % edits.max_erase);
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
