// Runs a fuzz target without libFuzzer: its generated seeds go through it,
// and files named on the command line too; a number sets how many seeds.
// With --write-corpus DIR it writes 64 seeds as files instead, the first
// corpus of a libFuzzer run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_target.hpp"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-corpus") == 0) {
    const auto corpus = fuzz_seeds(64);
    for (std::size_t i = 0; i < corpus.size(); ++i) {
      std::ofstream f(std::string(argv[2]) + "/seed" + std::to_string(i), std::ios::binary);
      f.write(reinterpret_cast<const char*>(corpus[i].data()),
              static_cast<std::streamsize>(corpus[i].size()));
      if (!f) {
        std::fprintf(stderr, "cannot write the corpus in %s\n", argv[2]);
        return 1;
      }
    }
    return 0;
  }
  int count = 2000;
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream f(argv[i], std::ios::binary);
    if (!f) {
      count = std::atoi(argv[i]);
      continue;
    }
    std::vector<uint8_t> in((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(in.data(), in.size());
    ++files;
  }
  const auto corpus = fuzz_seeds(count);
  for (const auto& in : corpus) LLVMFuzzerTestOneInput(in.data(), in.size());
  std::printf("%zu generated inputs and %d files passed\n", corpus.size(), files);
  return 0;
}
