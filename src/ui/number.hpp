#pragma once
// ui/number.hpp: decimal fractions in field texts, such as frequencies in
// MHz: reading a typed text and writing a value with a fixed number of
// decimals into a field of a fixed width.
#include "platform/text.hpp"

namespace ui {

using platform::fixed_text;
using platform::parse_fixed;

}  // namespace ui
