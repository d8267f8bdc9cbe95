/*
 * Protects the blocks of an image with one-byte sums: it fills them in, tests them, and turns
 * failures into flags, codes and systems taken out of use. The tests on system blocks read the
 * systems in use from the State, so unpack has to run first. read_damage belongs before
 * verify_blocks, which marks damaged systems as not in use and so hides them from a later
 * read_damage. compute_checksums comes after the last change to an image.
 */
#include "codeplug/checksum.hpp"

#include <algorithm>

#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"

namespace codeplug {

namespace L = layout;

uint8_t checksum(const uint8_t* base, L::Range r) {
  // Starting at 1 gives a block of zeros the sum 1, so an image wiped to zeros fails the test.
  unsigned sum = 1;
  for (unsigned i = r.first; i <= r.last; ++i) sum += base[i];
  return static_cast<uint8_t>(sum & 0xFF);
}

bool checksum_ok(const uint8_t* base, L::Range r) {
  return base[r.checksum()] == checksum(base, r);
}

namespace {
void fix(uint8_t* base, L::Range r) { base[r.checksum()] = checksum(base, r); }
}  // namespace

void compute_checksums(Image& image) {
  uint8_t* p = image.data();
  fix(p, L::radio_config);
  fix(p, L::radio_switch);
  for (int n = 1; n <= L::system_count; ++n) {
    uint8_t* b = p + L::system_block_at(n);
    fix(b, L::sys::part_a);
    fix(b, L::sys::part_b);
    fix(b, L::sys::part_c);
  }
  fix(p, L::model_option);
  fix(p, L::korb_table);
}

bool tracking_genuine(const Image& image) {
  return std::equal(image.begin(), image.begin() + L::tracking_compare_len,
                    L::tracking_text.begin());
}

std::array<uint8_t, 16> radio_config_default_block() {
  std::array<uint8_t, 16> b{};
  std::copy(L::radio_config_defaults.begin(), L::radio_config_defaults.end(), b.begin());
  // The defaults add up to 1422; with the starting 1 that is 1423, and 1423 mod 256 stores 143.
  b[15] = checksum(b.data(), {0, 14});
  return b;
}

std::array<uint8_t, 16> korb_default_block() {
  std::array<uint8_t, 16> b{};
  b.fill(0xFF);
  std::copy(L::korb_defaults.begin(), L::korb_defaults.end(), b.begin());
  b[10] = checksum(b.data(), {0, 9});
  return b;
}

std::array<uint8_t, L::tracking_header_len> tracking_header_block() {
  std::array<uint8_t, L::tracking_header_len> b{};
  std::copy(L::tracking_text.begin(), L::tracking_text.end(), b.begin());
  std::copy(L::tracking_bytes.begin(), L::tracking_bytes.end(), b.begin() + L::tracking_bytes_at);
  return b;
}

bool part_b_checked(const State& cp) {
  // A codeplug from a radio goes by its software version, one from a file by its model. An unknown
  // model in a file leaves part B unchecked.
  if (!cp.from_disk) return cp.radio_sw_version != kelvaro_v1 && cp.radio_sw_version != kelvaro_p2;
  return has_feature(cp.model_text, Feature::file_part_b_checked);
}

bool system_damaged(const State& cp, const Image& image, int n) {
  const uint8_t* b = image.data() + L::system_block_at(n);
  return !checksum_ok(b, L::sys::part_a) || (part_b_checked(cp) && !checksum_ok(b, L::sys::part_b));
}

void verify_blocks(State& cp) {
  const uint8_t* p = cp.codeplug_image.data();
  // Both permissions start afresh here, so model_version_check, which withdraws may_view and reads
  // model_class, has to come later.
  cp.may_align = true;
  cp.may_view = true;
  cp.rcb_bad = cp.mob_bad = cp.korb_bad = false;
  cp.model_index = model_index_of(cp.model_text);
  cp.model_class = model_class_of(cp.model_text);

  if (!checksum_ok(p, L::radio_config)) {
    cp.rcb_bad = true;
    cp.may_align = false;
  }
  // The Radio Switch Block is ours: regenerated with a fresh checksum at
  // unpacking, so there is nothing to verify.
  if (!checksum_ok(p, L::model_option)) cp.mob_bad = true;
  if (!checksum_ok(p, L::korb_table)) cp.korb_bad = true;

  for (int n = 1; n <= L::system_count; ++n)
    if (system_in_use(cp, n) && system_damaged(cp, cp.codeplug_image, n)) mark_not_in_use(cp, n);
}

// The first failure decides the code, and the lowest damaged system is the one reported: system 3
// gives 103.
int read_damage(const State& cp, const Image& image) {
  const uint8_t* p = image.data();
  if (!checksum_ok(p, L::radio_config)) return 2;
  if (!checksum_ok(p, L::korb_table)) return 5;
  if (!checksum_ok(p, L::model_option)) return 4;
  for (int n = 1; n <= L::system_count; ++n)
    if (system_in_use(cp, n) && system_damaged(cp, image, n)) return 100 + n;
  return 0;
}

int model_version_window(const State& cp, int purpose) {
  const bool unknown = cp.model_class == unknown_model_class;
  const bool dunmesh = cp.model_class == dunmesh_class;
  // A file has no software version of its own to compare.
  if ((purpose == 2 || purpose == 3) && cp.from_disk) return unknown ? 2 : 0;
  const std::string& v = cp.radio_sw_version;
  if (v == kelvaro_v1) return dunmesh ? 7 : (unknown ? 2 : 0);
  if (v == version_2) return unknown ? 2 : 0;
  if (v == kelvaro_p2) return dunmesh ? 8 : (unknown ? 2 : 0);
  // This outranks an unknown model: with an unsupported version the answer is 3 for every model.
  return 3;
}

}  // namespace codeplug
