/*
 * Converts between numbers and the blank-padded texts of fixed width that screens and files use,
 * and makes foreign text fit to display. The parsers share one pattern: trim blanks, read, and
 * give nothing unless the whole text was consumed. The formatters differ in what they do with a
 * value too wide for its field: cut it, let it run over or show question marks. escape_controls()
 * and is_utf8() both walk a text by the length utf8_length() finds at each position.
 */
#include "platform/text.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace platform {

namespace {
std::string_view trim_view(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return trim_right(s);
}

std::optional<long> parse(std::string_view text, int base) {
  text = trim_view(text);
  if (text.empty()) return std::nullopt;
  long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  // A value too large for long sets ec, and a leftover character as in "12 3" leaves end short of
  // the text; both give nothing. from_chars takes a minus sign but no plus.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}
}  // namespace

std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string trim(std::string_view s) { return std::string(trim_view(s)); }

std::optional<long> parse_decimal(std::string_view text) { return parse(text, 10); }

std::optional<long> parse_hex(std::string_view text) {
  // Only 0-9 and A-F: from_chars would also take lower case and a sign.
  for (char c : trim_view(text))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return std::nullopt;
  return parse(text, 16);
}

std::optional<double> parse_fixed(std::string_view text) {
  text = trim_view(text);
  std::size_t i = 0;
  bool negative = false;
  // The sign is kept apart because in "-.5" the whole part is 0 and could not carry it.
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
  // Counting digits on both sides of the point accepts "5." and ".5" but refuses "." and a lone
  // sign.
  if (digits == 0 || i != text.size()) return std::nullopt;
  const double v = whole + frac;
  return negative ? -v : v;
}

std::string hex_text(long v, int digits) {
  static constexpr char hexdig[] = "0123456789ABCDEF";
  std::string s(static_cast<std::size_t>(digits), '0');
  unsigned long u = static_cast<unsigned long>(v);
  // Fills from the right, four bits a digit, and drops what is left over: 0x123 in two digits
  // gives "23", and -1 in four gives "FFFF".
  for (int i = digits - 1; i >= 0; --i, u >>= 4) s[static_cast<std::size_t>(i)] = hexdig[u & 0xF];
  return s;
}

std::string fixed_text(double v, int decimals, int width) {
  char buf[64];
  const int len = std::snprintf(buf, sizeof buf, "%*.*f", width, decimals, v);
  // snprintf returns the length the number needs, even beyond buf, so an overlong value is caught
  // here. width has to stay below 64 for the padded text to fit buf.
  if (len < 0 || len > width) return std::string(static_cast<std::size_t>(width), '?');
  return buf;
}

std::string left_text(long v, int width) {
  std::string s = std::to_string(v);
  // Only ever lengthens: 1234 in width 3 stays "1234".
  if (static_cast<int>(s.size()) < width) s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

std::string zero_filled(long v, int width) {
  // m becomes 10 to the power width, which must fit a long. With width 3, m is 1000, so -1234
  // gives "234" and 7 gives "007".
  long m = 1;
  for (int i = 0; i < width; ++i) m *= 10;
  char b[32];
  std::snprintf(b, sizeof b, "%0*ld", width, (v < 0 ? -v : v) % m);
  return b;
}

namespace {
// The length of the UTF-8 character at the start of s, 0 when it is none.
std::size_t utf8_length(std::string_view s) {
  // Reads byte 0 at once, so s must not be empty.
  const auto byte = [&s](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(0);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
  // C0 and C1 could only start overlong forms, so they count as no character.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;  // no overlong forms
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    // F4 8F is the highest start allowed, since U+10FFFF is the last code point.
    if (c == 0xF4) hi = 0x8F;
  }
  // The size is tested before byte(1) is read, so a character cut off at the end of s gives 0.
  if (n == 0 || s.size() < n || byte(1) < lo || byte(1) > hi) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  return n;
}
}  // namespace

std::string escape_controls(std::string_view s) {
  static constexpr char hexdig[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size());
  auto escape = [&out](unsigned char c) {
    out += "\\x";
    out += hexdig[c >> 4];
    out += hexdig[c & 0xF];
  };
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c == 0x7F) {
      escape(c);
      ++i;
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
    } else if (const std::size_t n = utf8_length(s.substr(i)); n == 0) {
      // Just this one byte is escaped; the next is examined afresh, so a valid character after a
      // stray byte survives.
      escape(c);
      ++i;
    } else if (c == 0xC2 && static_cast<unsigned char>(s[i + 1]) < 0xA0) {
      // U+0080 to U+009F: the C1 controls, CSI among them.
      escape(c);
      // Both bytes are written out, so U+009B becomes \xc2\x9b. utf8_length() has already shown
      // that the second byte exists.
      escape(static_cast<unsigned char>(s[i + 1]));
      i += 2;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
    } else if (const std::size_t n = utf8_length(s.substr(i)); n != 0) {
      i += n;
    } else {
      return false;
    }
  }
  return true;
}

bool is_serial_number(std::string_view s) {
  return !s.empty() && s.size() <= max_serial_length &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '!' && c <= '~'; });
}

}  // namespace platform
