#pragma once
// wire/frame.hpp: the bus frame format, shared by the program and the simulated radio.
// A frame is a start character and then bytes (five header bytes, data, a
// checksum), every byte sent as two characters 0x30 + nibble, high first.
// The checksum makes header, data and checksum sum to 0 mod 256.
#include <cstdint>
#include <span>
#include <vector>

namespace wire::frame {

inline constexpr uint8_t request_start = 0x04;
inline constexpr uint8_t response_start = 0x1C;
inline constexpr uint8_t nack = 0x25;  // response header byte 2
inline constexpr std::size_t header_size = 5;
// A request that fails is sent again, up to this many times in all.
inline constexpr int attempts = 5;

constexpr uint8_t checksum(std::span<const uint8_t> bytes) {
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint8_t>((256 - sum % 256) % 256);
}

inline void encode_byte(uint8_t b, std::vector<uint8_t>& out) {
  out.push_back(static_cast<uint8_t>(0x30 + (b >> 4)));
  out.push_back(static_cast<uint8_t>(0x30 + (b & 0x0F)));
}

// Start character, the bytes, their checksum: 1 + 2 * (bytes + 1) characters.
inline std::vector<uint8_t> encode(uint8_t start, std::span<const uint8_t> bytes) {
  std::vector<uint8_t> out;
  out.reserve(3 + 2 * bytes.size());
  out.push_back(start);
  for (uint8_t b : bytes) encode_byte(b, out);
  encode_byte(checksum(bytes), out);
  return out;
}

// The five header bytes of a request followed by its data.
inline std::vector<uint8_t> request_bytes(uint16_t opcode, uint8_t length, uint16_t address,
                                          std::span<const uint8_t> data) {
  std::vector<uint8_t> b = {static_cast<uint8_t>(opcode >> 8), static_cast<uint8_t>(opcode), length,
                            static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// The data length of a frame from its characters 5 and 6 (0 is the start).
constexpr int data_length(uint8_t c5, uint8_t c6) { return (c5 & 0x0F) * 16 + (c6 & 0x0F); }

// Characters of a whole frame for a data length.
constexpr std::size_t frame_chars(int data_len) {
  return 11 + 2 * (static_cast<std::size_t>(data_len) + 1);
}

// The bytes of the characters after the start character, in pairs.
inline std::vector<uint8_t> decode(std::span<const uint8_t> chars_after_start) {
  std::vector<uint8_t> out;
  out.reserve(chars_after_start.size() / 2);
  for (std::size_t i = 0; i + 1 < chars_after_start.size(); i += 2)
    out.push_back(static_cast<uint8_t>((chars_after_start[i] - 0x30) * 16 +
                                       (chars_after_start[i + 1] - 0x30)));
  return out;
}

// The last byte is the checksum of all before it.
inline bool checksum_ok(std::span<const uint8_t> bytes) {
  return !bytes.empty() && bytes.back() == checksum(bytes.first(bytes.size() - 1));
}

}  // namespace wire::frame
