// Seeds of the codeplug target: well-formed codeplugs of every model, the
// simulated radio's among them, their mutations and random images, with
// random control bytes.
#include <random>

#include "codeplug_fixture.hpp"
#include "fuzz_target.hpp"
#include "sim/default_codeplug.hpp"

std::vector<std::vector<uint8_t>> fuzz_seeds(int count) {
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
