// Runs the fuzz target without libFuzzer: a corpus made here (well-formed
// codeplugs of every model, the simulated radio's among them, their mutations and random images,
// with random control bytes) goes through it, and files named on the command line too. With
// --write-corpus DIR it writes that corpus as seed files instead.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codeplug_fixture.hpp"
#include "sim/default_codeplug.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

namespace {

std::vector<std::vector<uint8_t>> make_corpus(int count) {
  std::mt19937 rng(952);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 0; i < count; ++i) {
    const int code = i % 9;  // 0 and 8 are unknown models
    // Half from the test fixture, half the simulated radio's factory codeplugs.
    std::vector<uint8_t> in;
    if ((i / 9) % 2 == 0) {
      const codeplug::Image img = codeplug_fixture::make_image(code);
      in.assign(img.begin(), img.end());
    } else {
      const sim::Memory mem = sim::default_codeplug(code);
      in.assign(mem.begin(), mem.end());
    }
    switch (i % 4) {
      case 0:
        break;  // as the radio holds it
      case 1:   // a few bytes changed
        for (int k = byte(rng) % 8; k >= 0; --k)
          in[static_cast<std::size_t>(byte(rng) * 2 + byte(rng) % 2)] ^=
              static_cast<uint8_t>(1 << (byte(rng) % 8));
        break;
      case 2:  // noise
        for (auto& b : in) b = static_cast<uint8_t>(byte(rng));
        break;
      default:  // cut short
        in.resize(static_cast<std::size_t>(byte(rng) * 2));
        break;
    }
    if (in.size() == codeplug::image_size)
      for (int k = byte(rng) % 40; k > 0; --k) in.push_back(static_cast<uint8_t>(byte(rng)));
    corpus.push_back(std::move(in));
  }
  return corpus;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-corpus") == 0) {
    const auto corpus = make_corpus(64);
    for (std::size_t i = 0; i < corpus.size(); ++i) {
      std::ofstream f(std::string(argv[2]) + "/seed" + std::to_string(i), std::ios::binary);
      f.write(reinterpret_cast<const char*>(corpus[i].data()),
              static_cast<std::streamsize>(corpus[i].size()));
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
  const auto corpus = make_corpus(count);
  for (const auto& in : corpus) LLVMFuzzerTestOneInput(in.data(), in.size());
  std::printf("%zu generated inputs and %d files passed\n", corpus.size(), files);
  return 0;
}
