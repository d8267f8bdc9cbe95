#pragma once
// ui/validate.hpp: what a screen says of a typed text: accepted, with the
// text to store (already at the field's form), or rejected with the two
// reason lines the screen shows on its status lines.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text.hpp"
#include "ui/choice.hpp"
#include "vocab/verdict.hpp"

namespace ui {

using vocab::Verdict;

using Validator = std::function<Verdict(const std::string& typed)>;

// Stock validators, for the rules that many fields share.
// The typed text must be one of the list's texts; stored as the list shows it.
Validator one_of(const ChoiceList& list, std::string why1 = {}, std::string why2 = {});
// A whole decimal number from lo to hi (blanks around it allowed); stored
// left-aligned as typed digits.
Validator whole_number(long lo, long hi, std::string why1 = {}, std::string why2 = {});
// Exactly digits hexadecimal digits (0-9, A-F); stored as typed.
Validator hex_digits(int digits, std::string why1 = {}, std::string why2 = {});

// Parsers shared by validators and write-back: the whole text (blanks
// around it ignored) as a number, or nothing.
using platform::parse_decimal;
using platform::parse_hex;

}  // namespace ui
