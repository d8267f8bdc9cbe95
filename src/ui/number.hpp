#pragma once
// ui/number.hpp: decimal fractions in field texts, such as frequencies in
// MHz: reading a typed text and writing a value with a fixed number of
// decimals into a field of a fixed width.
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// The whole text (blanks around it ignored) as an optionally signed decimal
// number with an optional fraction ("851", "851.0125", "-.5"); nothing for
// anything else.
std::optional<double> parse_fixed(std::string_view text);

// v with decimals digits after the point, right-aligned in width
// characters; a run of width "?" when it does not fit.
std::string fixed_text(double v, int decimals, int width);

}  // namespace ui
