#pragma once
// wire/scrambler.hpp: the command scrambler of memory reads and writes, shared by the program and
// the simulated radio (both ends must use the same constants).
//
// Keys come from a multiplicative generator modulo the prime 251 with a
// primitive root as multiplier: from any state 1 to 250 it runs through all
// 250 non-zero states before repeating, so it can never stick at 0 and two
// consecutive keys always differ.
#include <cstdint>
#include <span>

namespace wire::scrambler {

inline constexpr uint8_t multiplier = 6;  // a primitive root of 251
inline constexpr uint8_t modulus = 251;
inline constexpr uint8_t key_start = 0x5A;  // key_seed at start-up
inline constexpr uint8_t mask = 0xA5;
inline constexpr uint8_t addend = 0x3B;

// Draws the next key: key_seed := key_seed * multiplier mod modulus.
constexpr uint8_t next_key(uint8_t& key_seed) {
  // A state of 0 (or 251) would stay 0 for ever; start again instead.
  if (key_seed % modulus == 0) key_seed = key_start;
  key_seed = static_cast<uint8_t>((unsigned{key_seed} * multiplier) % modulus);
  return key_seed;
}

constexpr uint8_t scramble(uint8_t p, uint8_t k) {
  return static_cast<uint8_t>((p ^ k ^ mask) + addend);
}

constexpr uint8_t descramble(uint8_t x, uint8_t k) {
  return static_cast<uint8_t>(static_cast<uint8_t>(x - addend) ^ k ^ mask);
}

// In place: bytes[0] is the key, every later byte is scrambled with the
// (scrambled) byte before it.
inline void scramble_chain(std::span<uint8_t> bytes) {
  for (std::size_t i = 1; i < bytes.size(); ++i) bytes[i] = scramble(bytes[i], bytes[i - 1]);
}

// The inverse: plain[i] = descramble(x[i + 1], x[i]); plain holds x.size() - 1.
inline void descramble_chain(std::span<const uint8_t> x, std::span<uint8_t> plain) {
  for (std::size_t i = 0; i + 1 < x.size() && i < plain.size(); ++i)
    plain[i] = descramble(x[i + 1], x[i]);
}

}  // namespace wire::scrambler
