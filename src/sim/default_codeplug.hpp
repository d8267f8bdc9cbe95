#pragma once
// sim/default_codeplug.hpp: what a radio straight from the factory holds: a valid, realistic
// codeplug for each model, and the tracking header written with it.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sim {

using Memory = std::array<uint8_t, 512>;

// The simulated radio is the far end of the bus and must not depend on the
// program's codeplug model, so it keeps its own copies of the facts it
// shares with it: the tracking header and the models.  A unit test
// holds the copies equal to the program's tables.

// The tracking header of a genuine codeplug: 28 characters of tracking text
// at 0x000 and four tracking bytes at 0x01C (month, day, year, 1).  The
// program's own tracking information is the same.
inline constexpr std::string_view tracking_text = "VANTEXOR KVR-350/S CODEPLUG ";
inline constexpr std::array<uint8_t, 4> tracking_bytes = {0x0C, 0x16, 0x58, 0x01};

// A model the radio can be: its number, its trunked systems and its Radio
// Switch Block (bytes 0x030 to 0x03E).
struct FactoryModel {
  std::string_view number;
  int systems;
  std::array<uint8_t, 15> switch_block;
};

// The models by model code, from 1 (byte 0x1CE).
inline constexpr std::array factory_models = {
    FactoryModel{.number = "R40TLG2260_V",
                 .systems = 1,
                 .switch_block = {0x10, 0x70, 0x70, 0x70, 0x70, 0x70, 0x01, 0x00, 0x00, 0x10, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0x01}},
    FactoryModel{.number = "R40TSH2260_V",
                 .systems = 6,
                 .switch_block = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x02, 0x10, 0x01, 0x21, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0x01}},
    FactoryModel{.number = "R40TNG2260_V",
                 .systems = 2,
                 .switch_block = {0x10, 0x20, 0x70, 0x70, 0x70, 0x70, 0x02, 0x03, 0x01, 0x11, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0x01}},
    FactoryModel{.number = "R40TNE2260_V",
                 .systems = 3,
                 .switch_block = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x0C, 0x04, 0x54, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0x01}},
    FactoryModel{.number = "R40TSE2260_V",
                 .systems = 3,
                 .switch_block = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x0C, 0x04, 0x24, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0x01}},
    FactoryModel{.number = "R40TSY2260_V",
                 .systems = 3,
                 .switch_block = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x0C, 0x04, 0x11, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0x01}},
    FactoryModel{.number = "R40TNR2260_V",
                 .systems = 2,
                 .switch_block = {0x10, 0x20, 0x70, 0x70, 0x70, 0x70, 0x02, 0x03, 0x01, 0x21, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0x01}},
};
inline constexpr int model_count = static_cast<int>(factory_models.size());
// The model of a code, or nullptr outside 1 to model_count.
const FactoryModel* factory_model(int model_code);
// "1 to 7" and "1 2 3 4 5 6 7": the model codes for the options' texts.
std::string model_code_range();
std::string model_code_words();

inline constexpr std::string_view default_serial = "473CFR0815A001";
inline constexpr std::string_view default_sw_version = " 2.0 ";
inline constexpr int default_model_code = 5;  // R40TSE2260_V

// A model code (byte 0x1CE); any other code gets the systems of the default
// model (a six-position one) and keeps the code as given.
Memory default_codeplug(int model_code, std::string_view serial = default_serial);

// Sets every checksum byte: (sum of the covered bytes + 1) mod 256.
void fix_checksums(std::span<uint8_t, 512> m);
uint8_t block_checksum(std::span<const uint8_t> covered);

// Number of trunked systems of a model code (0 for an unknown code).
int systems_of_model(int model_code);

}  // namespace sim
