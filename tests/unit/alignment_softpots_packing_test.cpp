// Packing the aligned softpots into the image.
#include <gtest/gtest.h>

#include "alignment/softpots_packing.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug_fixture.hpp"

namespace L = codeplug::layout;

namespace {
// The vco array is filled from index 1. The other fields all differ, so a packing that swaps two
// of them gives a wrong byte.
codeplug::rab values(int v1, int v2, int v3, int v4) {
  codeplug::rab r;
  r.vco[1] = static_cast<int16_t>(v1), r.vco[2] = static_cast<int16_t>(v2);
  r.vco[3] = static_cast<int16_t>(v3), r.vco[4] = static_cast<int16_t>(v4);
  r.phase = 4, r.volume = 200, r.tx_data = 2, r.tx_dtmf = 6, r.tx_connect = 9, r.tx_hispeed = 11;
  return r;
}
}  // namespace

TEST(PackSoftpots, BaseOffsetsAndTheSpreadLimit) {
  struct Case {
    int v[4];
    bool ok;
    // The base is 31 minus the lowest of the four values, and each nibble holds one value's
    // distance above that lowest. For 10, 12, 15, 17 the base is 31 - 10 = 21 and the distances 0,
    // 2, 5, 7 give 0x02 and 0x57. A distance has three bits, hence the limit of 7.
    uint8_t base, b26, b27;  // low five bits of 0x23; offsets without the kept bits
  } cases[] = {
      {{10, 12, 15, 17}, true, 21, 0x02, 0x57},
      {{31, 31, 31, 31}, true, 0, 0x00, 0x00},
      {{0, 7, 3, 0}, true, 31, 0x07, 0x30},  // spread of exactly 7
      {{10, 18, 12, 11}, false, 0, 0, 0},    // spread 8
  };
  for (const auto& c : cases) {
    codeplug::Image img = codeplug_fixture::make_image(5);
    img[0x23] |= 0xE0, img[0x26] |= 0x88, img[0x27] |= 0x88;  // bits that must stay
    // Copied after the kept bits are set, so a refused packing must leave those as well.
    const codeplug::Image before = img;
    codeplug::rab r = values(c.v[0], c.v[1], c.v[2], c.v[3]);
    const codeplug::rab r_before = r;
    ASSERT_EQ(alignment::pack_softpots(r, img, true), c.ok) << c.v[1];
    // A refusal must leave both the image and the caller's values unchanged.
    if (!c.ok) {
      EXPECT_EQ(img, before);
      EXPECT_EQ(r, r_before);
      continue;
    }
    EXPECT_EQ(img[0x23], 0xE0 | c.base) << c.v[0];
    EXPECT_EQ(img[0x26], 0x88 | c.b26) << c.v[0];
    EXPECT_EQ(img[0x27], 0x88 | c.b27) << c.v[0];
    // Stored inverted, phase in the high nibble: 11 and 13 make 0xBD.
    EXPECT_EQ(img[0x24], (15 - 4) << 4 | (15 - 2));
    EXPECT_EQ(img[0x25], 255 - 200);
    EXPECT_EQ(img[0x2B], (15 - 6) << 4 | (15 - 9));
    EXPECT_EQ(img[0x2C], 15 - 11);
    EXPECT_TRUE(codeplug::checksum_ok(img, L::radio_config));
    EXPECT_TRUE(codeplug::checksum_ok(img, L::korb_table));
    // Nothing else moves.
    for (int i = 0; i < codeplug::image_size; ++i)
      if (i < 0x23 || i > 0x2F) {
        EXPECT_EQ(img[i], before[i]) << i;
      }
  }
}

TEST(PackSoftpots, TxDataTakesTxHispeedUnlessKept) {
  for (bool keep : {true, false}) {
    codeplug::Image img = codeplug_fixture::make_image(5);
    codeplug::rab r = values(10, 10, 10, 10);
    ASSERT_TRUE(alignment::pack_softpots(r, img, keep));
    // Without keep, the caller's own tx_data changes too, from 2 to 11, and the stored nibble
    // becomes 4 instead of 13.
    EXPECT_EQ(r.tx_data, keep ? 2 : 11);
    EXPECT_EQ(img[0x24] & 0x0F, 15 - r.tx_data);
  }
}
