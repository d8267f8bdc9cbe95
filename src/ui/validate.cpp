#include "ui/validate.hpp"

#include <charconv>

#include "ui/binding.hpp"

namespace ui {

namespace {
std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return trim_right(s);
}

std::optional<long> parse(std::string_view text, int base) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  long v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, base);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}
}  // namespace

std::optional<long> parse_decimal(std::string_view text) { return parse(text, 10); }

std::optional<long> parse_hex(std::string_view text) {
  // Only 0-9 and A-F: from_chars would also take lower case and a sign.
  for (char c : trim(text))
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return std::nullopt;
  return parse(text, 16);
}

Validator one_of(const ChoiceList& list, std::string why1, std::string why2) {
  return [&list, why1 = std::move(why1), why2 = std::move(why2)](const std::string& typed) {
    if (auto code = list.code_of(typed)) return Verdict::accept(list.text_of(*code));
    return Verdict::reject(why1, why2);
  };
}

Validator whole_number(long lo, long hi, std::string why1, std::string why2) {
  return [=](const std::string& typed) {
    auto v = parse_decimal(typed);
    if (v && *v >= lo && *v <= hi) return Verdict::accept(std::to_string(*v));
    return Verdict::reject(why1, why2);
  };
}

Validator hex_digits(int digits, std::string why1, std::string why2) {
  return [=](const std::string& typed) {
    std::string_view t = trim(typed);
    if (static_cast<int>(t.size()) == digits && parse_hex(t))
      return Verdict::accept(std::string(t));
    return Verdict::reject(why1, why2);
  };
}

}  // namespace ui

namespace ui::bind {
std::string hex_text(long v, int digits) {
  static constexpr char hexdig[] = "0123456789ABCDEF";
  std::string s(static_cast<std::size_t>(digits), '0');
  unsigned long u = static_cast<unsigned long>(v);
  for (int i = digits - 1; i >= 0; --i, u >>= 4) s[static_cast<std::size_t>(i)] = hexdig[u & 0xF];
  return s;
}
}  // namespace ui::bind
