#pragma once
// What every fuzz target provides: the libFuzzer entry point, and seed inputs
// for the replay driver (replay_main.cpp) and for libFuzzer's first corpus.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);

// count inputs made from well-formed examples, their mutations and noise;
// deterministic, so a replay failure can be reproduced.
std::vector<std::vector<uint8_t>> fuzz_seeds(int count);

// A property every input must keep; a violation aborts, which both drivers
// report as a failure.
#define fuzz_require(cond)                                                   \
  do {                                                                       \
    if (!(cond)) {                                                           \
      std::fprintf(stderr, "fuzz: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                          \
    }                                                                        \
  } while (0)

// Reads an input byte by byte; zeros once it runs out.
struct FuzzInput {
  const uint8_t* p;
  std::size_t n;
  uint8_t next() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  uint16_t word() {
    const uint16_t hi = next();
    return static_cast<uint16_t>(hi << 8 | next());
  }
  bool empty() const { return n == 0; }
};
