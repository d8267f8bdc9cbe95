#include "trunking/values.hpp"

#include <cmath>
#include <string_view>

#include "codeplug/packer.hpp"
#include "ui/number.hpp"

namespace trunking {

namespace {
constexpr double spacing = 0.025;
constexpr Band standard{806.0125, 824.9875, 851.0125, 869.9875,
                        "THE RANGE IS 851.0125 .. 869.9875"};
constexpr Band splinter{806.0000, 824.9750, 851.0000, 869.9750,
                        "THE RANGE IS 851.0000 .. 869.9750"};
constexpr std::string_view typed_letters = "ABCDEFGHIJKMOQ";
}  // namespace

const Band* band_of(int channel_type) {
  if (channel_type == 0) return &standard;
  if (channel_type == 1) return &splinter;
  return nullptr;
}

std::string freq_text(int n, int channel_type) {
  const Band* b = band_of(channel_type);
  if (!b) return "????????";
  return ui::fixed_text(b->base + spacing * n, 4, 8);
}

std::optional<int> channel_of(std::string_view text, int channel_type) {
  const Band* b = band_of(channel_type);
  const auto f = ui::parse_fixed(text);
  if (!b || !f) return std::nullopt;
  return static_cast<int>(std::lround((*f - b->base) / spacing));
}

ui::Verdict check_frequency(double v, int channel_type) {
  const Band& b = band_of(channel_type) ? *band_of(channel_type) : standard;
  if (v > b.high) v = b.high;
  if (v > b.gap_top && v < b.base) v = b.base;
  if (v >= b.low && v <= b.gap_top) v += 45.0;
  if (v < b.low) return ui::Verdict::reject(b.range_why, "WITH A SPACING OF 0.0250");
  const double w = (&b == &standard ? v : v + 0.0125) / spacing;
  if (std::fabs((w - std::floor(w)) - 0.5) > 0.00001)
    return ui::Verdict::reject("THE SPACING SHOULD BE 0.0250");
  return ui::Verdict::accept(ui::fixed_text(v, 4, 8));
}

std::string size_letter(int size_code) {
  if (size_code < 0 || size_code > 16 || size_code == 11 || size_code == 13 || size_code == 15)
    return "?";
  return std::string(1, static_cast<char>('A' + size_code));
}

bool typed_size_letter(char c) { return typed_letters.find(c) != std::string_view::npos; }

std::optional<int> size_index(std::string_view text) {
  const std::string t = trim(text);
  if (t.empty() || !typed_size_letter(t[0])) return std::nullopt;
  return t[0] - 'A';
}

int max_subfleet(int size_code) { return codeplug::largest_subfleet(size_code); }

std::string left(long v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

std::string trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

ui::Verdict keys_only(const std::string&) { return ui::Verdict::reject(keys_only_why); }

}  // namespace trunking
