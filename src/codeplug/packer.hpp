#pragma once
// codeplug/packer.hpp: field packing between the codeplug image and the radio database: unit ID
// words by size code, channel numbers, subfleet slots, softpots, and the two
// whole conversions unpack and pack.
#include <array>
#include <cstdint>

#include "codeplug/state.hpp"

namespace codeplug {

// Bits hi to lo of the 16-bit unit ID word; none when hi < 0.
struct BitSpan {
  int8_t hi = -1, lo = 0;
  constexpr bool none() const { return hi < 0; }
  constexpr int width() const { return none() ? 0 : hi - lo + 1; }
};

// Where a size code puts block, fleet, subfleet and individual ID.
struct SizeCode {
  char letter;
  BitSpan block;
  int block_scale;  // block number = value of the block bits * scale
  BitSpan fleet, subfleet, indiv;
  int largest_subfleet;
};

inline constexpr int size_code_count = 17;  // A to Q
inline constexpr std::array<SizeCode, size_code_count> size_codes = {{
    {'A', {15, 13}, 1, {12, 6}, {5, 4}, {3, 0}, 3},
    {'B', {15, 13}, 1, {12, 9}, {8, 6}, {5, 0}, 7},
    {'C', {15, 13}, 1, {12, 10}, {9, 7}, {6, 0}, 7},
    {'D', {15, 13}, 1, {}, {12, 9}, {8, 0}, 15},
    {'E', {15, 13}, 1, {12, 7}, {6, 5}, {4, 0}, 3},
    {'F', {15, 13}, 1, {12, 8}, {7, 5}, {4, 0}, 7},
    {'G', {15, 13}, 1, {12, 8}, {7, 6}, {5, 0}, 3},
    {'H', {15, 13}, 1, {12, 9}, {8, 7}, {6, 0}, 3},
    {'I', {15, 13}, 1, {12, 10}, {9, 8}, {7, 0}, 3},
    {'J', {15, 13}, 1, {12, 11}, {10, 8}, {7, 0}, 7},
    {'K', {15, 13}, 1, {12, 12}, {11, 8}, {7, 0}, 15},
    {'L', {}, 1, {}, {}, {}, 15},
    {'M', {15, 14}, 2, {}, {13, 10}, {9, 0}, 15},
    {'N', {}, 1, {}, {}, {}, 15},
    {'O', {15, 15}, 4, {}, {14, 11}, {10, 0}, 15},
    {'P', {}, 1, {}, {}, {}, 15},
    {'Q', {}, 1, {}, {15, 12}, {11, 0}, 15},
}};

// The size code of an index 0 to 16, or nullptr.
const SizeCode* size_code_of(int index);
// Highest subfleet number the size code allows (15 for an index with no row).
int largest_subfleet(int size_code);

struct UnitId {
  int16_t fleet_id = 0;  // block * 256 + fleet number
  int16_t subfleet = 0;
  int16_t indiv_id = 0;
};
UnitId decode_unit_id(int size_code, uint16_t word);
// The unit ID word (high byte first in the image).  Each value is cut to
// its bits, so one field never spills into the next.
uint16_t encode_unit_id(int size_code, int fleet_id, int indiv_id, int subfleet = 0);
// Size code * 16384 plus the word without its subfleet bits; 0 for L, N, P.
int32_t call_alert_of(int size_code, uint16_t word);

// 10-bit channel numbers in two bytes.
int16_t decode_channel(const uint8_t* p);
// Writes n; keep_low holds the bits 4 to 0 of the second byte to keep.
void encode_channel(uint8_t* p, int n, uint8_t keep_low = 0);

// Softpots of the Radio Configuration Block.
rab decode_softpots(const Image& image);
void encode_softpots(Image& image, const rab& r);

bool system_in_use(const State& cp, int n);
void mark_not_in_use(State& cp, int n);
void mark_in_use(State& cp, int n);

// A freshly read image into the database, the softpot records and the
// codeplug state.  Both images get the model's Radio Switch Block.
void unpack(State& cp, Image& work);
// The database and cur_rab into a copy of codeplug_image; computes no
// checksums.  Clears emg_ptt_id of systems with transmission trunking.
void pack(State& cp, Image& buf);

}  // namespace codeplug
