// Decimal fractions in field texts and the typed-frequency rule.
#include <gtest/gtest.h>

#include "trunking/values.hpp"
#include "ui/number.hpp"

namespace {

// Checks the conversions between typed text, frequencies and channel numbers. Malformed text
// parses to no value, while formatting shows question marks for a number that does not fit:
// 1670.1875 needs nine characters and the width is eight. The frequency check returns a verdict
// with either the text to store or the reason for refusing.
TEST(FixedNumbers, ParseAndFormat) {
  EXPECT_DOUBLE_EQ(*ui::parse_fixed(" 851.0125 "), 851.0125);
  EXPECT_DOUBLE_EQ(*ui::parse_fixed("840"), 840.0);
  EXPECT_DOUBLE_EQ(*ui::parse_fixed("-.5"), -0.5);
  for (const char* bad : {"", ".", "8a1", "851.0.1", "DISABLED", "- 1"})
    EXPECT_FALSE(ui::parse_fixed(bad)) << bad;
  EXPECT_EQ(ui::fixed_text(851.0375, 4, 8), "851.0375");
  EXPECT_EQ(ui::fixed_text(1670.1875, 4, 8), "????????");
}

// 810.0125 is raised by 45 to 855.0125, 840 moves up to the lower edge and 900 down to the upper
// one, while 805 is refused. Type 0 counts its steps of 0.0250 from 851.0125 and type 1 from
// 851.0000, so 851.0125 is half a step off for type 1.
TEST(TypedFrequency, MovedIntoTheBandAndChecked) {
  struct Case {
    double typed;
    int type;
    const char* stored;  // nullptr: refused
    const char* why;
  } cases[] = {
      {810.0125, 0, "855.0125", nullptr},
      {840.0, 0, "851.0125", nullptr},
      {900.0, 0, "869.9875", nullptr},
      {806.0125, 0, "851.0125", nullptr},
      {811.0, 1, "856.0000", nullptr},
      {840.0, 1, "851.0000", nullptr},
      {805.0, 0, nullptr, "THE RANGE IS 851.0125 .. 869.9875"},
      {805.0, 1, nullptr, "THE RANGE IS 851.0000 .. 869.9750"},
      {851.02, 0, nullptr, "THE SPACING SHOULD BE 0.0250"},
      {851.0125, 1, nullptr, "THE SPACING SHOULD BE 0.0250"},
  };
  for (const auto& c : cases) {
    const ui::Verdict v = trunking::check_frequency(c.typed, c.type);
    EXPECT_EQ(v.accepted, c.stored != nullptr) << c.typed;
    if (c.stored) {
      EXPECT_EQ(v.text, c.stored) << c.typed;
    }
    if (c.why) {
      EXPECT_EQ(v.why1, c.why) << c.typed;
    }
  }
}

TEST(ChannelNumbers, TextAndBackPerChannelType) {
  EXPECT_EQ(trunking::freq_text(0, 0), "851.0125");
  EXPECT_EQ(trunking::freq_text(0, 1), "851.0000");
  EXPECT_EQ(trunking::freq_text(5, 2), "????????");  // an unknown channel type
  // 759 steps of 0.0250 lead from 851.0125 to 869.9875, the upper edge for type 0; 1023 takes the
  // round trip to larger numbers.
  for (int n : {0, 1, 200, 759, 1023})
    for (int type : {0, 1}) EXPECT_EQ(trunking::channel_of(trunking::freq_text(n, type), type), n);
  EXPECT_FALSE(trunking::channel_of("????????", 0));
}

}  // namespace
