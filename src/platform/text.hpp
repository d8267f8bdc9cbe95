#pragma once
// platform/text.hpp: the number and blank rules of the program's texts,
// shared by the screens and the codeplug's schema: whole numbers in decimal
// and upper-case hexadecimal, decimal fractions such as MHz, blanks around
// a text.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Without the blanks at the end, or at both ends.
std::string_view trim_right(std::string_view s);
std::string trim(std::string_view s);

// The whole text (blanks around it ignored) as a number, or nothing.
// Hexadecimal takes only 0-9 and A-F.
std::optional<long> parse_decimal(std::string_view text);
std::optional<long> parse_hex(std::string_view text);
// An optionally signed decimal number with an optional fraction ("851",
// "851.0125", "-.5").
std::optional<double> parse_fixed(std::string_view text);

// Upper-case hexadecimal with leading zeros to digits.
std::string hex_text(long v, int digits);
// v with decimals digits after the point, right-aligned in width
// characters; a run of width "?" when it does not fit.
std::string fixed_text(double v, int decimals, int width);
// A number left-aligned in width characters.
std::string left_text(long v, int width);
// The last width decimal digits of |v|, with leading zeros.
std::string zero_filled(long v, int width);

// A text from outside (a file, a file name, an option, the radio) as a message, a log line or
// a report shows it: every control character (C0, DEL, the C1 range) and every byte that is
// not part of a UTF-8 character as \xHH, so nothing raw reaches a terminal or breaks a line
// of a log; the rest as it is.
std::string escape_controls(std::string_view s);

// Whether every byte of s is part of a UTF-8 character.
bool is_utf8(std::string_view s);

// What a radio holds as its serial number: 1 to max_serial_length printable ASCII characters,
// no blank (the simulated radio's option and a roster's serial column alike).
inline constexpr std::size_t max_serial_length = 14;
bool is_serial_number(std::string_view s);

}  // namespace platform
