#pragma once
// codeplug/checksum.hpp: block checksums, the default blocks of a reprogramming and the pure part
// of the verification (status flags and damaged systems).
#include <array>
#include <cstdint>

#include "codeplug/layout.hpp"
#include "codeplug/state.hpp"

namespace codeplug {

// (sum of the covered bytes + 1) mod 256.
uint8_t checksum(const uint8_t* base, layout::Range r);
bool checksum_ok(const uint8_t* base, layout::Range r);
inline uint8_t checksum(const Image& image, layout::Range r) { return checksum(image.data(), r); }
inline bool checksum_ok(const Image& image, layout::Range r) {
  return checksum_ok(image.data(), r);
}

// Every checksum byte of the image: the four blocks and the three parts of
// every system block, in use or not.
void compute_checksums(Image& image);

// The first ten characters of the tracking text are ours.
bool tracking_genuine(const Image& image);

// Default blocks as written to the radio.
std::array<uint8_t, 16> radio_config_default_block();  // 0x020, with checksum
std::array<uint8_t, 16> korb_default_block();          // 0x1D0: modes, checksum, 0xFF
std::array<uint8_t, layout::tracking_header_len> tracking_header_block();  // 0x000

// Is part B of the system blocks checked for this codeplug?
bool part_b_checked(const State& cp);

// Whether system n's block in image fails its part A checksum (or part B's,
// where checked).
bool system_damaged(const State& cp, const Image& image, int n);

// Sets may_align, may_view, rcb_bad, mob_bad, korb_bad, the model index and
// class, and marks systems with a damaged part A (or part B where checked)
// as not in use.
void verify_blocks(State& cp);

// The block checksums of an image just read and unpacked into cp (systems
// in use as the unpacking found them): 0 when all hold, else what
// State::read_damage keeps.
int read_damage(const State& cp, const Image& image);

// The window the model and software version check shows for a purpose
// (1 Service, 2 Change/View, 3 Print): 0 none, 2 unknown model, 3 version
// not supported, 7 or 8 a Kelvaro version on a Dunmesh model.  Any window
// means viewing is refused.
int model_version_window(const State& cp, int purpose);

}  // namespace codeplug
