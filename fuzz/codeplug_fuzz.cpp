// Arbitrary codeplug images through unpack, pack, the checksums and the
// decisions of the checks.  Nothing may crash, and bytes the program does not
// interpret must survive pack(unpack(image)).
//
// Input: the 512 image bytes (short inputs are padded with 0xFF), then
// control bytes: where the model number and software version come from, the
// source, and edits made to the database before packing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "codeplug/checksum.hpp"
#include "codeplug/fleetmap.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/state.hpp"

namespace {

using namespace codeplug;
namespace L = codeplug::layout;

// Reads the control bytes; zeros once they run out.
struct Controls {
  const uint8_t* p;
  std::size_t n;
  uint8_t next() {
    if (n == 0) return 0;
    --n;
    return *p++;
  }
  int16_t word() { return static_cast<int16_t>((next() << 8) | next()); }
};

}  // namespace

#define require(cond)                                                         \
  do {                                                                        \
    if (!(cond)) {                                                            \
      std::fprintf(stderr, "codeplug fuzz: %s (line %d)\n", #cond, __LINE__); \
      std::abort();                                                           \
    }                                                                         \
  } while (0)

namespace {

bool same(const Image& a, const Image& b, int first, int last) {
  return std::equal(a.begin() + first, a.begin() + last + 1, b.begin() + first);
}

// What no packing may touch.
void check_preserved(const Image& before, const Image& after) {
  require(same(before, after, 0x000, 0x022));  // tracking header, settings
  require(same(before, after, 0x028, 0x02A));
  require(same(before, after, 0x02D, 0x02F));
  require(same(before, after, 0x1C0, 0x1FF));  // model option, KORB, spare
  for (int n = 1; n <= 6; ++n) {
    const int b = L::system_block_at(n);
    require(same(before, after, b + 0x1A, b + 0x1A));  // checksums are not packing's
    require(same(before, after, b + 0x2C, b + 0x2C));
    require(same(before, after, b + 0x30, b + 0x32));  // part C and what follows
    require((before[b + 0x33] & 0x7F) == (after[b + 0x33] & 0x7F));
    require((before[b + 0x34] & 0xE1) == (after[b + 0x34] & 0xE1));
    require(same(before, after, b + 0x35, b + 0x3F));
  }
}

void edit(State& cp, Controls& c) {
  const int edits = c.next() % 8;
  for (int i = 0; i < edits; ++i) {
    const int n = c.next() % 6 + 1;
    sys_rec& r = cp.rdb[n];
    const int16_t v = c.word();
    switch (c.next() % 14) {
      case 0:
        r.fleet_id = v;
        break;
      case 1:
        r.indiv_id = v;
        break;
      case 2:
        r.size_code = v;
        break;
      case 3:
        r.subfleet[c.next() % 6 + 1] = v;
        break;
      case 4:
        r.failsoft_sub_chan[c.next() % 6 + 1] = v;
        break;
      case 5:
        r.control_chan[c.next() % 4 + 1] = v;
        break;
      case 6:
        r.emg_subfleet = v;
        break;
      case 7:
        r.emg_size_code = v;
        break;
      case 8:
        r.trunking_type = static_cast<uint8_t>(v);
        break;
      case 9:
        r.call_alert = static_cast<uint8_t>(v);
        break;
      case 10:
        r.failsoft_chan = v;
        break;
      case 11:
        r.block_marker = v;
        break;
      case 12:
        cp.cur_rab.vco[c.next() % 4 + 1] = v;
        break;
      default:
        if (v & 1)
          mark_not_in_use(cp, n);
        else
          mark_in_use(cp, n);
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Image img;
  img.fill(0xFF);
  std::copy_n(data, std::min<std::size_t>(size, image_size), img.begin());
  Controls c{data + std::min<std::size_t>(size, image_size),
             size > image_size ? size - image_size : 0};

  State cp;
  const uint8_t how = c.next();
  if (how & 1) {  // a radio may answer any twelve characters
    cp.model_text.clear();
    for (int i = 0; i < 12; ++i) cp.model_text.push_back(static_cast<char>(c.next()));
  } else {
    cp.model_text = model_text_of_code(img[L::model_code_at]);
  }
  static const char* versions[] = {" 1.0 ", " 2.0 ", "P2.0 ", "     ", "9.9.9"};
  cp.radio_sw_version = versions[(how >> 1) % 5];
  cp.from_disk = (how & 0x80) != 0;

  // Read: unpack, then the image becomes codeplug_image.
  cp.codeplug_image = img;
  Image work = img;
  unpack(cp, work);
  cp.codeplug_image = work;
  require(checksum_ok(cp.codeplug_image, L::radio_switch));
  require(cp.codeplug_serial.size() == L::serial_len);

  // The checks.
  verify_blocks(cp);
  (void)tracking_genuine(cp.codeplug_image);
  for (int purpose = 1; purpose <= 3; ++purpose) {
    const int w = model_version_window(cp, purpose);
    require(w == 0 || w == 2 || w == 3 || w == 7 || w == 8);
  }
  for (int n = 1; n <= 6; ++n) {
    const sys_rec& r = cp.rdb[n];
    (void)check_fleet_map(fleet_text(r.fleet_id), size_code_letter(r.size_code), r.indiv_id);
    (void)check_fleet_map(fleet_text(r.emg_fleet_id), size_code_letter(r.emg_size_code),
                          r.emg_indiv_id);
    require(r.call_alert_id >= 0 && r.call_alert_id <= 266239);
    for (int k = 1; k <= 4; ++k) require(r.control_chan[k] >= 0 && r.control_chan[k] <= 1023);
    for (int k = 1; k <= 6; ++k)
      require(r.failsoft_sub_chan[k] == disabled ||
              (r.failsoft_sub_chan[k] >= 0 && r.failsoft_sub_chan[k] <= 1023));
  }
  for (int k = 1; k <= 4; ++k) require(cp.cur_rab.vco[k] >= 0 && cp.cur_rab.vco[k] <= 31);

  // Pack and save with fresh checksums; a second cycle changes nothing more.
  Image packed;
  pack(cp, packed);
  check_preserved(cp.codeplug_image, packed);
  compute_checksums(packed);
  cp.codeplug_image = packed;
  Image again = packed;
  unpack(cp, again);
  cp.codeplug_image = again;
  Image repacked;
  pack(cp, repacked);
  compute_checksums(repacked);
  require(repacked == packed);

  // Edits of any values, however wild, stay inside the bytes packing owns.
  edit(cp, c);
  Image edited;
  pack(cp, edited);
  check_preserved(cp.codeplug_image, edited);
  return 0;
}
