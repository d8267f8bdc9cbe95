#pragma once
// The codeplug in memory and what travels with it.
#include <array>
#include <cstdint>
#include <string>

namespace codeplug {

inline constexpr int image_size = 512;
using Image = std::array<uint8_t, image_size>;

struct State {
  Image codeplug_image{};
  std::string model_text;
  std::string serial_text = " ";
  std::string radio_sw_version = "     ";
  std::string codeplug_serial;
  std::string data_version = "     ";
  bool codeplug_obtained = false;
  bool from_disk = false;
  uint8_t invalid_systems = 0;  // bit n - 1 set: system n not in use
  int call_alert_encode = 0;
  bool may_align = false;
  bool may_view = false;
  int read_block_size = 64;
  std::string archive_name;
};

}  // namespace codeplug
