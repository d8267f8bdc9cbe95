#pragma once
// Conversions and rules that several trunking screens share: frequencies
// of channel numbers, the typed-frequency rule, size code letters, the
// subfleet numbers a size code allows, and the stock refusals.
#include <optional>
#include <string>
#include <string_view>

#include "ui/validate.hpp"

namespace trunking {

// Channel numbers and MHz for channel type 0 (standard) and 1 (splinter).
struct Band {
  double low, gap_top, base, high;
  const char* range_why;  // the range message
};
const Band* band_of(int channel_type);  // nullptr for another type

// "851.0125": the frequency of channel n, 8 characters with 4 decimals;
// "????????" when it does not fit or the channel type is unknown.
std::string freq_text(int n, int channel_type);
// The channel number of a frequency text; nothing for a text that is not a
// number or an unknown channel type.
std::optional<int> channel_of(std::string_view text, int channel_type);
// A typed frequency v: moved into the base band (a mobile frequency becomes
// its base pair, values above the band its top, the gap its bottom), then
// checked for range and the 25 kHz raster.
ui::Verdict check_frequency(double v, int channel_type);

// The letter text of a size code index ("?" for 11, 13, 15 and outside 0 to
// 16); whether a letter is one a size code may be typed as.
std::string size_letter(int size_code);
bool typed_size_letter(char c);
// The index of a size code text, or nothing for a letter with no row.
std::optional<int> size_index(std::string_view text);

// The largest subfleet number of a size code index.
int max_subfleet(int size_code);

// A number left-aligned in width characters.
std::string left(long v, int width);
std::string trim(std::string_view s);

// Typed text for a field that takes only Up and Down.
ui::Verdict keys_only(const std::string&);
inline constexpr const char* keys_only_why = "USE UP OR DOWN KEYS ONLY";

}  // namespace trunking
