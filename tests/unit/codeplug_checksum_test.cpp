// Block checksums, the default blocks and the verification of a codeplug.
#include <gtest/gtest.h>

#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/packer.hpp"
#include "codeplug_fixture.hpp"

using namespace codeplug;
namespace L = codeplug::layout;
using codeplug_fixture::load;
using codeplug_fixture::make_image;
using codeplug_fixture::Source;
using codeplug_fixture::spoil;

// A range includes its last byte: {0, 14} is fifteen bytes, and 15 * 255 + 1 = 3826 is 0xF2 modulo
// 256. The sixteenth byte stays out of the sum; counting it would give 0xF1.
TEST(Checksum, SumPlusOneModulo256) {
  uint8_t ff[16];
  std::fill(std::begin(ff), std::end(ff), uint8_t{0xFF});
  EXPECT_EQ(checksum(ff, {0, 14}), 0xF2);
  const uint8_t zeros[4] = {0, 0, 0, 0};
  EXPECT_EQ(checksum(zeros, {0, 2}), 0x01);
  // 0x80 + 0x7F + 0x05 + 1 = 0x105; the carry out of the byte is dropped.
  const uint8_t some[3] = {0x80, 0x7F, 0x05};
  EXPECT_EQ(checksum(some, {0, 2}), 0x05);
}

TEST(Checksum, DefaultBlocks) {
  const auto rcb = radio_config_default_block();
  EXPECT_EQ(rcb[0], 6);
  EXPECT_EQ(rcb[14], 255);
  // 6+44+42+18+105+245+8+138+16+128+0+153+9+255+255 = 1422; + 1 = 1423 = 0x58F.
  EXPECT_EQ(rcb[15], 0x8F);
  const auto korb = korb_default_block();
  // 0+9+170+9+168+9+0+88+0+9 = 462; + 1 = 463 = 0x1CF.
  EXPECT_EQ(korb[10], 0xCF);
  // The KORB sum covers bytes 0 to 9 and sits at 10; the rest of the sixteen is 0xFF filler
  // outside it.
  for (int i = 11; i < 16; ++i) EXPECT_EQ(korb[i], 0xFF);
  const auto head = tracking_header_block();
  EXPECT_EQ(std::string(head.begin(), head.begin() + 28), "VANTEXOR KVR-350/S CODEPLUG ");
  EXPECT_EQ(head[28], 0x0C);
  EXPECT_EQ(head[31], 0x01);
}

// compute_checksums gets just the image, with no record of which systems are in use, so all six
// system blocks must be stamped. The 0xFF filling makes a skipped range show: 0x02F would stay
// 0xFF instead of becoming 0xF2.
TEST(Checksum, ComputeCoversEveryRangeOfEverySystem) {
  Image img{};
  img.fill(0xFF);
  compute_checksums(img);
  for (L::Range r : {L::radio_config, L::radio_switch, L::model_option, L::korb_table})
    EXPECT_TRUE(checksum_ok(img, r)) << r.first;
  for (int n = 1; n <= 6; ++n)
    for (L::Range r : {L::sys::part_a, L::sys::part_b, L::sys::part_c})
      EXPECT_TRUE(checksum_ok(img.data() + L::system_block_at(n), r)) << n << " " << r.first;
  EXPECT_EQ(img[0x02F], 0xF2);  // fifteen 0xFF
  EXPECT_EQ(img[0x1DA], (10 * 255 + 1) % 256);
  EXPECT_EQ(img[0x1E0], 0xFF);  // nothing outside the checksum bytes
  EXPECT_EQ(img[0x1DB], 0xFF);
}

TEST(Tracking, FirstTenCharactersDecide) {
  Image img = make_image(5);
  EXPECT_TRUE(tracking_genuine(img));
  img[10] = 'x';  // beyond the compared part
  img[27] = 'x';
  EXPECT_TRUE(tracking_genuine(img));
  img[9] = 'x';
  EXPECT_FALSE(tracking_genuine(img));
}

namespace {
// load must come first, because verify_blocks judges the state it has filled. With no Source
// given, the image counts as read from a file.
State verified(const Image& img, Source src = {}) {
  State cp;
  load(cp, img, src);
  verify_blocks(cp);
  return cp;
}
Source radio(const char* version) {
  return Source{.from_disk = false, .radio_sw_version = version};
}
}  // namespace

TEST(Verify, SoundCodeplugAllowsEverything) {
  const State cp = verified(make_image(5), radio(" 2.0 "));
  EXPECT_TRUE(cp.may_align);
  EXPECT_TRUE(cp.may_view);
  EXPECT_FALSE(cp.rcb_bad || cp.mob_bad || cp.korb_bad);
  EXPECT_EQ(cp.model_index, 6);
  EXPECT_EQ(cp.model_class, 1);
  // Bit n - 1 stands for system n: this model has three systems, so 4 to 6 are marked.
  EXPECT_EQ(cp.invalid_systems, 0b111000);
}

// Of these blocks, a bad radio configuration is the one that stops alignment; the model option and
// KORB blocks just raise their flags, and viewing stays allowed. Damage to the switch block cannot
// show, as decoding gives a known model the block from its table with a fresh checksum.
TEST(Verify, BadBlocksSetTheirFlags) {
  struct Case {
    const char* what;
    uint16_t checksum_at;
    bool rcb, mob, korb, may_align;
  };
  for (const Case& c : {Case{"radio configuration", 0x02F, true, false, false, false},
                        Case{"model option", 0x1CF, false, true, false, true},
                        Case{"KORB", 0x1DA, false, false, true, true},
                        Case{"switch block: never verified", 0x03F, false, false, false, true}}) {
    Image img = make_image(4);
    spoil(img, c.checksum_at);
    const State cp = verified(img, radio(" 2.0 "));
    EXPECT_EQ(cp.rcb_bad, c.rcb) << c.what;
    EXPECT_EQ(cp.mob_bad, c.mob) << c.what;
    EXPECT_EQ(cp.korb_bad, c.korb) << c.what;
    EXPECT_EQ(cp.may_align, c.may_align) << c.what;
    EXPECT_TRUE(cp.may_view) << c.what;
  }
}

// Part A counts even on a 1.0 radio. For part B, a radio's version decides: " 2.0 " has it
// checked, " 1.0 " and "P2.0 " do not. From a file the model decides, in line with its
// file_part_b_checked feature. A damaged system is dropped without affecting system 1 or the
// permissions.
TEST(Verify, DamagedSystemsGoOutOfUseSilently) {
  struct Case {
    const char* what;
    int model_code;
    Source src;
    uint8_t part;  // 'A' or 'B'
    bool out_of_use;
  };
  const Case cases[] = {
      {"part A, any source", 6, radio(" 1.0 "), 'A', true},
      {"part B from a 2.0 radio", 6, radio(" 2.0 "), 'B', true},
      {"part B from a 1.0 radio", 6, radio(" 1.0 "), 'B', false},
      {"part B from a P2.0 radio", 6, radio("P2.0 "), 'B', false},
      {"part B of R40TSY from a file", 6, Source{}, 'B', false},
      {"part B of R40TSE from a file", 5, Source{}, 'B', true},
      {"part B of R40TNE from a file", 4, Source{}, 'B', true},
  };
  for (const Case& c : cases) {
    Image img = make_image(c.model_code);
    // 0x1A and 0x2C are the checksum bytes of parts A and B within the system block.
    spoil(img, static_cast<uint16_t>(L::system_block_at(2) + (c.part == 'A' ? 0x1A : 0x2C)));
    const State cp = verified(img, c.src);
    EXPECT_EQ(!system_in_use(cp, 2), c.out_of_use) << c.what;
    EXPECT_TRUE(system_in_use(cp, 1)) << c.what;
    EXPECT_TRUE(cp.may_align && cp.may_view) << c.what;
  }
  // Part C is never verified.
  Image img = make_image(5);
  spoil(img, L::system_block_at(1) + 0x35);
  EXPECT_TRUE(system_in_use(verified(img, radio(" 2.0 ")), 1));
}

TEST(Verify, UnknownModelIndexAndClass) {
  const State cp = verified(make_image(0));
  EXPECT_EQ(cp.model_index, 7);
  EXPECT_EQ(cp.model_class, 4);
}

// From a radio the version is weighed before the model: an unknown model with version "X.X  "
// gives 3, not 2. From a file, purposes 2 and 3 disregard the version, so R40TSE2260_V with a
// blank one gives 0, while purpose 1 still gives 3.
TEST(ModelVersion, WindowByModelVersionAndPurpose) {
  struct Case {
    const char* model;
    const char* version;
    bool from_disk;
    int purpose;
    int window;
  };
  const Case cases[] = {
      {"R40TSE2260_V", " 1.0 ", false, 1, 7},
      {"R40TSE2260_V", " 1.0 ", false, 2, 7},
      {"R40TNE2260_V", "P2.0 ", false, 3, 8},
      {"R40TSE2260_V", " 2.0 ", false, 2, 0},
      {"R40TSY2260_V", "P2.0 ", false, 1, 0},
      {"R40TSY2260_V", "P2.0 ", false, 2, 0},
      {"R40TLG2260_V", " 1.0 ", false, 3, 0},
      {"R40TLG2260_V", " 3.0 ", false, 1, 3},
      {"R40TLG2260_V", "     ", false, 2, 3},
      {"????????????", " 2.0 ", false, 1, 2},
      {"????????????", " 1.0 ", false, 2, 2},
      {"????????????", "X.X  ", false, 1, 3},
      // From a file only the unknown model counts, except for Service.
      {"????????????", "     ", true, 2, 2},
      {"????????????", "     ", true, 3, 2},
      {"R40TSE2260_V", "     ", true, 2, 0},
      {"R40TSE2260_V", " 1.0 ", true, 3, 0},
      {"????????????", " 2.0 ", true, 1, 2},
      {"R40TSE2260_V", "     ", true, 1, 3},
  };
  for (const Case& c : cases) {
    State cp;
    cp.model_text = c.model;
    cp.radio_sw_version = c.version;
    cp.from_disk = c.from_disk;
    verify_blocks(cp);  // model index and class
    EXPECT_EQ(model_version_window(cp, c.purpose), c.window)
        << c.model << " '" << c.version << "' disk " << c.from_disk << " purpose " << c.purpose;
  }
}
