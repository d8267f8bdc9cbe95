#pragma once
// Codeplugs for tests, made without the transfer screens: a well-formed
// image of any model, and loading it into the codeplug state the way a read
// from a file or from the radio leaves it.
#include <algorithm>
#include <string>
#include <string_view>

#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/state.hpp"

namespace codeplug_fixture {

using codeplug::Image;
namespace L = codeplug::layout;

inline constexpr std::string_view default_serial = "428AFK0137SN01";

// Subfleet slots the model's switch entries use: all six with six
// positions, else the slots of entries 1 to 3 (bits 1 to 0 of bytes 0x036 to
// 0x038 of its switch block, 0 for none).
inline uint8_t used_slots(int model_code) {
  const codeplug::Model* m = codeplug::model_of_code(model_code);
  if (!m || m->six_position) return 0x3F;
  uint8_t slots = 0;
  for (int k = 0; k < 3; ++k)
    if (const int t = m->switch_block[static_cast<std::size_t>(6 + k)] & 0x03; t != 0)
      slots = static_cast<uint8_t>(slots | (1 << (t - 1)));
  return slots;
}

// A codeplug as a radio of the model holds it: our tracking header, default
// Radio Configuration Block and KORB Mode Table, the model's switch block,
// the model's systems in use, every checksum right.  Every byte the program
// writes holds what packing would write, so pack(unpack(image)) == image.
inline Image make_image(int model_code, std::string_view serial = default_serial) {
  Image img{};
  for (int i = 0; i < codeplug::image_size; ++i)
    img[i] = static_cast<uint8_t>(i * 7 + 3);  // a pattern to notice
  const auto tracking = codeplug::tracking_header_block();
  std::copy(tracking.begin(), tracking.end(), img.begin());
  const auto rcb = codeplug::radio_config_default_block();
  std::copy(rcb.begin(), rcb.end(), img.begin() + L::radio_config_at);
  const codeplug::Model* m = codeplug::model_of_code(model_code);
  const codeplug::Model& sw = m ? *m : codeplug::models[5];
  std::copy(sw.switch_block.begin(), sw.switch_block.end(), img.begin() + L::radio_switch_at);

  const int systems = m ? m->systems : 3;
  for (int n = 1; n <= 6; ++n) {
    uint8_t* b = &img[L::system_block_at(n)];
    if (n > systems) {
      b[0x00] = 0xFF;  // never programmed
      continue;
    }
    const uint8_t canonical[0x30] = {0x1F,
                                     0x1A,
                                     0x0B,
                                     static_cast<uint8_t>(0xC0 | (0x30 + n)),  // system ID 0x0B3n
                                     0x20,
                                     0x00,
                                     0x41,
                                     0x00,  // size A, univ 1; fleet 001, indiv 001
                                     0x63,
                                     0x81,
                                     0x01,
                                     30,  // std, trans, tone 1, talk tone; decode, ptt; 20 ch
                                     used_slots(model_code),
                                     0x21,
                                     0x03,
                                     0x12,  // slots 1..6 hold 1, 2, 3, 0, 2, 1
                                     0x01,
                                     0x4F,
                                     0x02,
                                     0x20,
                                     0x03,
                                     0x40,
                                     0x04,
                                     0x60,
                                     0x05,
                                     0x80,  // failsoft 10 (low bits kept), control 17, 26, 35, 44
                                     0x00,  // part A checksum
                                     0x30,
                                     0x00,
                                     0x00,
                                     0x41,
                                     0x03,  // emergency call and alarm; size A; 001 001; 3 retries
                                     0x80,
                                     0x00,
                                     0x06,
                                     0x20,
                                     0x80,
                                     0x00,
                                     0x80,
                                     0x00,
                                     0x80,
                                     0x00,
                                     0x80,
                                     0x00,  // failsoft subs: off, 49, off...
                                     0x00,
                                     0xFF,
                                     0xFF,
                                     0xFF};
    std::copy(std::begin(canonical), std::end(canonical), b);
    b[0x30] = 0x11, b[0x31] = 0x22, b[0x32] = 0x33, b[0x33] = 0x44,
    b[0x34] = 0x61;  // part C, as packing leaves it
  }

  for (std::size_t i = 0; i < L::serial_len && i < serial.size(); ++i)
    img[L::serial_at + i] = static_cast<uint8_t>(serial[i]);
  img[L::model_code_at] = static_cast<uint8_t>(model_code);
  const auto korb = codeplug::korb_default_block();
  std::copy(korb.begin(), korb.end(), img.begin() + L::korb_at);
  codeplug::compute_checksums(img);
  return img;
}

struct Source {
  bool from_disk = true;
  std::string radio_sw_version = " 2.0 ";  // read from the radio
  std::string serial_text = std::string(default_serial);
};

// The image into the codeplug state: model number from byte 0x1CE, unpacked,
// obtained.
inline void load(codeplug::State& cp, const Image& img, const Source& s = {}) {
  cp.model_text = codeplug::model_text_of_code(img[L::model_code_at]);
  cp.from_disk = s.from_disk;
  if (!s.from_disk) {
    cp.radio_sw_version = s.radio_sw_version;
    cp.serial_text = s.serial_text;
  }
  cp.codeplug_image = img;
  Image work = img;
  codeplug::unpack(cp, work);
  cp.codeplug_image = work;
  cp.codeplug_obtained = true;
}

// Recomputes the checksums after a test has changed bytes, but spoils the
// checksum of one range on purpose.
inline void spoil(Image& img, uint16_t checksum_at) {
  img[checksum_at] = static_cast<uint8_t>(img[checksum_at] + 1);
}

}  // namespace codeplug_fixture
