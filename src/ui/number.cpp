/*
 * Reads a decimal fraction from typed text and writes one into a field of fixed width. Both report
 * what doesn't fit: parse_fixed with an empty optional, fixed_text with question marks.
 */
#include "ui/number.hpp"

#include <cstdio>

namespace ui {

std::optional<double> parse_fixed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double whole = 0, frac = 0, scale = 1;
  int digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
    whole = whole * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      scale /= 10;
      frac += (text[i] - '0') * scale;
    }
  }
  // At least one digit is needed and nothing may follow the number: "5." and ".5" pass, while ".",
  // "1e3" and a blank text do not.
  if (digits == 0 || i != text.size()) return std::nullopt;
  const double v = whole + frac;
  return negative ? -v : v;
}

std::string fixed_text(double v, int decimals, int width) {
  char buf[64];
  const int len = std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  if (len < 0 || len > width) return std::string(static_cast<std::size_t>(width), '?');
  return buf;
}

}  // namespace ui
