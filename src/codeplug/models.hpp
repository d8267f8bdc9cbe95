#pragma once
// codeplug/models.hpp: the radio models of the family: the one table every module asks
// what a model has (systems, subfleet switch layout, features, the Radio
// Switch Block it carries).  A model is one row: nothing else counts them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace codeplug {

inline constexpr std::string_view unknown_model_text = "????????????";
// The model index (not a count) of a model not in the table.
inline constexpr int unknown_model_index = 7;
inline constexpr int unknown_model_class = 4;
inline constexpr int dunmesh_class = 1;

enum class Feature : uint16_t {
  emergency_screen = 1 << 0,       // Emergency Options screen and its legends
  failsoft_by_subfleet = 1 << 1,   // failsoft type BY SUBFLEET
  ptt_id_trunking = 1 << 2,        // PTT ID as a trunking type choice
  dyn_regroup = 1 << 3,            // DYNAMIC REGROUP field, "DYNAMIC" subfleets
  phone = 1 << 4,                  // PHONE ENABLE field
  call_alert_enc = 1 << 5,         // CALL ALERT ENC and the radio-wide flag
  file_part_b_checked = 1 << 6,    // part B checksums verified in a file codeplug
  tx_data_apart = 1 << 7,          // softpot programming keeps tx_data (with " 1.0 ")
  emg_address_check = 1 << 8,      // pre-program check of the emergency default ID
  single_subfleet = 1 << 9,        // one SUBFLEET NUMBER field in place of the switch rows
  full_service_legends = 1 << 10,  // the Service menu's full legends after Program Softpots
  reads_unknown_v1 = 1 << 11,      // an unknown model with software " 1.0 " is read as this one
  reads_unknown = 1 << 12,         // an unknown model with other software is read as this one
};

struct Model {
  std::string_view number;
  int code;  // byte 0x1CE
  int index;
  int model_class;    // 1 Dunmesh, 0 the others
  int systems;        // trunked systems
  bool six_position;  // subfleet switch entries 1 to 6 (else at most 1 to 3)
  // Subfleet switch entries shown by the switch letters A, B, ... (0 ends).
  std::array<uint8_t, 6> letter_entries;
  std::array<uint8_t, 15> switch_block;  // bytes 0x030 to 0x03E
  uint16_t features;
  bool has(Feature f) const { return (features & static_cast<uint16_t>(f)) != 0; }
};

constexpr uint16_t operator|(Feature a, Feature b) {
  return static_cast<uint16_t>(static_cast<uint16_t>(a) | static_cast<uint16_t>(b));
}
constexpr uint16_t operator|(uint16_t a, Feature b) {
  return static_cast<uint16_t>(a | static_cast<uint16_t>(b));
}

namespace detail {
constexpr uint16_t kelvaro_softpots = static_cast<uint16_t>(Feature::tx_data_apart);
constexpr uint16_t dunmesh = Feature::emergency_screen | Feature::failsoft_by_subfleet |
                             Feature::ptt_id_trunking | Feature::dyn_regroup |
                             Feature::file_part_b_checked | Feature::emg_address_check |
                             Feature::full_service_legends;
}  // namespace detail

// The model numbers, only for the table below and the tests.
inline constexpr std::string_view r40tlg = "R40TLG2260_V";
inline constexpr std::string_view r40tsh = "R40TSH2260_V";
inline constexpr std::string_view r40tng = "R40TNG2260_V";
inline constexpr std::string_view r40tne = "R40TNE2260_V";
inline constexpr std::string_view r40tse = "R40TSE2260_V";
inline constexpr std::string_view r40tsy = "R40TSY2260_V";
inline constexpr std::string_view r40tnr = "R40TNR2260_V";

// By model code, from 1.
inline constexpr std::array models = {
    Model{.number = r40tlg,
          .code = 1,
          .index = 0,
          .model_class = 0,
          .systems = 1,
          .six_position = false,
          .letter_entries = {1, 0, 0, 0, 0, 0},
          .switch_block = {0x10, 0x70, 0x70, 0x70, 0x70, 0x70, 0x01, 0x00, 0x00, 0x10, 0xFF, 0xFF,
                           0xFF, 0xFF, 0x01},
          .features = detail::kelvaro_softpots | Feature::single_subfleet},
    Model{.number = r40tsh,
          .code = 2,
          .index = 3,
          .model_class = 0,
          .systems = 6,
          .six_position = false,
          .letter_entries = {3, 1, 0, 0, 0, 0},
          .switch_block = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x02, 0x10, 0x01, 0x21, 0xFF, 0xFF,
                           0xFF, 0xFF, 0x01},
          .features = detail::kelvaro_softpots | Feature::phone | Feature::call_alert_enc},
    Model{.number = r40tng,
          .code = 3,
          .index = 1,
          .model_class = 0,
          .systems = 2,
          .six_position = false,
          .letter_entries = {3, 1, 2, 0, 0, 0},
          .switch_block = {0x10, 0x20, 0x70, 0x70, 0x70, 0x70, 0x02, 0x03, 0x01, 0x11, 0xFF, 0xFF,
                           0xFF, 0xFF, 0x01},
          .features = detail::kelvaro_softpots},
    Model{.number = r40tne,
          .code = 4,
          .index = 5,
          .model_class = 1,
          .systems = 3,
          .six_position = true,
          .letter_entries = {1, 2, 3, 4, 5, 6},
          .switch_block = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x0C, 0x04, 0x54, 0xFF, 0xFF,
                           0xFF, 0xFF, 0x01},
          .features = detail::dunmesh},
    Model{.number = r40tse,
          .code = 5,
          .index = 6,
          .model_class = 1,
          .systems = 3,
          .six_position = true,
          .letter_entries = {1, 2, 3, 4, 5, 6},
          .switch_block = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x0C, 0x04, 0x24, 0xFF, 0xFF,
                           0xFF, 0xFF, 0x01},
          .features = detail::dunmesh | Feature::phone | Feature::reads_unknown},
    Model{.number = r40tsy,
          .code = 6,
          .index = 4,
          .model_class = 0,
          .systems = 3,
          .six_position = true,
          .letter_entries = {1, 2, 3, 4, 5, 6},
          .switch_block = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x0C, 0x04, 0x11, 0xFF, 0xFF,
                           0xFF, 0xFF, 0x01},
          .features = detail::kelvaro_softpots | Feature::reads_unknown_v1},
    Model{.number = r40tnr,
          .code = 7,
          .index = 2,
          .model_class = 0,
          .systems = 2,
          .six_position = false,
          .letter_entries = {3, 1, 2, 0, 0, 0},
          .switch_block = {0x10, 0x20, 0x70, 0x70, 0x70, 0x70, 0x02, 0x03, 0x01, 0x21, 0xFF, 0xFF,
                           0xFF, 0xFF, 0x01},
          .features = detail::kelvaro_softpots | Feature::phone},
};

inline constexpr int model_count = static_cast<int>(models.size());

// The model whose number is the whole text, or nullptr.
const Model* find_model(std::string_view model_text);
// The model of a code in byte 0x1CE, or nullptr outside 1 to model_count.
const Model* model_of_code(int code);
// model_text for a model code: its number, or the unknown model text.
std::string model_text_of_code(int code);

int model_index_of(std::string_view model_text);
int model_class_of(std::string_view model_text);
// False for an unknown model.
bool has_feature(std::string_view model_text, Feature f);
// The model a codeplug of an unknown model is read as, by the radio's software.
const Model& stand_in_model(std::string_view radio_sw_version);

// Radio software versions the program knows.
inline constexpr std::string_view kelvaro_v1 = " 1.0 ";
inline constexpr std::string_view kelvaro_p2 = "P2.0 ";
inline constexpr std::string_view version_2 = " 2.0 ";
// One of the three.
bool supported_version(std::string_view v);

}  // namespace codeplug
