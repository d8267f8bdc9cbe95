// The words and frames the alignment screens send: the frequency word, the
// bandsplits and the softpot frame of each screen.
#include <gtest/gtest.h>

#include "alignment/align.hpp"

using namespace alignment;

TEST(ChannelWord, ThirtyTwoCountsPerStepAndTheDirectionBit) {
  struct Case {
    double mhz;
    bool receive;
    uint16_t word;
  } cases[] = {
      {806.0125, false, 0x8000}, {824.9875, false, 0xDEE0},   // 0x8000 + 24288
      {851.0125, true, 0x0000},  {869.9875, true, 0x5EE0},    //
      {806.0375, false, 0x8020}, {860.5125, true, 380 * 32},  // one step; 380 steps
  };
  for (const auto& c : cases) EXPECT_EQ(channel_word(c.mhz, c.receive), c.word) << c.mhz;
}

TEST(Bandsplits, FrameAndFieldRanges) {
  struct Case {
    double mhz;
    int frame, field;
  } cases[] = {
      {806.0125, 1, 1}, {810.7375, 1, 1}, {810.75, 2, 2},   {815.4875, 2, 2},
      {815.5, 3, 3},    {820.2375, 3, 3}, {820.25, 4, 0},  // between the field's ranges
      {820.2625, 4, 4}, {824.9875, 4, 4}, {860.5125, 4, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frame_bandsplit(c.mhz), c.frame) << c.mhz;
    EXPECT_EQ(bandsplit_of(c.mhz), c.field) << c.mhz;
  }
  EXPECT_EQ(bandsplit_frequency(2), "810.7625");
  EXPECT_EQ(bandsplit_frequency(4), "824.9875");
}

TEST(SoftpotFrame, BaselineAndEachScreensLiveReplacement) {
  codeplug::rab cur;
  cur.phase = 5;
  cur.vco[1] = 4, cur.vco[2] = 6, cur.vco[3] = 8, cur.vco[4] = 10;
  cur.volume = 100;
  cur.tx_dtmf = 3;
  cur.tx_data = 9;  // never in a frame
  // 815.5125 is bandsplit 3: the VCO byte of every frame but the VCO screen's
  // live one comes from vco[3].
  const PotFrame base{0xA8, 31 - 8, 9, (15 - 5) << 4 | (15 - 3), 255 - 100};
  EXPECT_EQ(baseline_frame(cur, 815.5125), base);

  struct Case {
    const char* what;
    int screen, v;
    PotFrame want;
  } cases[] = {
      {"VCO 0", vco_screen, 0, {0xAA, 31, 9, base.phase_data, base.volume}},
      {"VCO 31", vco_screen, 31, {0xAA, 0, 9, base.phase_data, base.volume}},
      {"phase 15", phase_screen, 15, {0xA8, base.vco, 9, 0x0C, base.volume}},
      {"phase 16: bit 2 and mod 16", phase_screen, 16, {0xAC, base.vco, 9, 0xFC, base.volume}},
      {"volume 255", volume_screen, 255, {0x00, base.vco, 0x58, base.phase_data, 0}},
      {"volume 0", volume_screen, 0, {0x00, base.vco, 0x58, base.phase_data, 255}},
      {"tx dtmf 15", tx_dtmf_screen, 15, {0xA8, base.vco, 9, 0xA0, base.volume}},
      {"tx data 0", tx_data_screen, 0, {0xA8, base.vco, 9, 0xAF, base.volume}},
      {"tx connect 7", tx_connect_screen, 7, {0xA8, base.vco, 9, 0xA8, base.volume}},
      {"tx hispeed 1", tx_hispeed_screen, 1, {0xA8, base.vco, 9, 0xAE, base.volume}},
  };
  for (const auto& c : cases) EXPECT_EQ(live_frame(cur, c.screen, 815.5125, c.v), c.want) << c.what;

  // Phase 15 with tx_dtmf 15: the phase and data byte is 0x00.
  cur.phase = 15;
  cur.tx_dtmf = 15;
  EXPECT_EQ(baseline_frame(cur, 806.0125).phase_data, 0x00);
  // A stored phase above 15 adds 4 to the control byte of every screen's frame.
  cur.phase = 20;
  EXPECT_EQ(baseline_frame(cur, 806.0125).control, 0xAC);
  EXPECT_EQ(live_frame(cur, vco_screen, 806.0125, 3).control, 0xAE);
  EXPECT_EQ(live_frame(cur, volume_screen, 806.0125, 3).control, 0x04);
}
