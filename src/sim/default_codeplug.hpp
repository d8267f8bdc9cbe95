#pragma once
// sim/default_codeplug.hpp: what a radio straight from the factory holds: a valid, realistic
// codeplug for each of the seven models, and the tracking header written with it.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace sim {

using Memory = std::array<uint8_t, 512>;

// The simulated radio is the far end of the bus and must not depend on the
// program's codeplug model, so it keeps its own copies of the facts it
// shares with it: the tracking header and the model numbers.  A unit test
// holds the copies equal to the program's tables.

// The tracking header of a genuine codeplug: 28 characters of tracking text
// at 0x000 and four tracking bytes at 0x01C (month, day, year, 1).  The
// program's own tracking information is the same.
inline constexpr std::string_view tracking_text = "VANTEXOR KVR-350/S CODEPLUG ";
inline constexpr std::array<uint8_t, 4> tracking_bytes = {0x0C, 0x16, 0x58, 0x01};

// The model numbers by model code 1 to 7 (byte 0x1CE).
inline constexpr std::array<std::string_view, 7> model_numbers = {
    "R40TLG2260_V", "R40TSH2260_V", "R40TNG2260_V", "R40TNE2260_V",
    "R40TSE2260_V", "R40TSY2260_V", "R40TNR2260_V"};

inline constexpr std::string_view default_serial = "473CFR0815A001";
inline constexpr std::string_view default_sw_version = " 2.0 ";
inline constexpr int default_model_code = 5;  // R40TSE2260_V

// Model code 1 to 7 (byte 0x1CE); any other code gets the systems of the
// largest six-position model and keeps the code as given.
Memory default_codeplug(int model_code, std::string_view serial = default_serial);

// Sets every checksum byte: (sum of the covered bytes + 1) mod 256.
void fix_checksums(std::span<uint8_t, 512> m);
uint8_t block_checksum(std::span<const uint8_t> covered);

// Number of trunked systems of a model code (0 for an unknown code).
int systems_of_model(int model_code);

}  // namespace sim
