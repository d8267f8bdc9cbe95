#pragma once
// codeplug/fleetmap.hpp: the fleet map rule: whether a size code, a fleet and an individual ID fit
// together.  Used by the general and emergency screens and by the checks
// before a codeplug is saved or programmed.
#include <string>
#include <string_view>

namespace codeplug {

enum class FleetMap {
  consistent,
  inconsistent,       // the values do not fit the size code
  invalid_size_code,  // a letter with no row (L, N, P, "?", anything else)
};

// fleet: the three characters of the fleet text; indiv_id: the individual
// ID's value.  A fleet text that is not three hexadecimal digits never fits.
FleetMap check_fleet_map(std::string_view fleet, char size_letter, int indiv_id);

// The forms the database values take for the rule: the fleet ID as three
// upper-case hexadecimal digits, the size code index 0 to 16 as A to Q
// ("?" outside).
std::string fleet_text(int fleet_id);

// What the row of a size letter allows, in words: the fleet's digits
// ("1st 0 .. 7, 2nd 0, 3rd 0 .. F") and the individual IDs ("000 .. 03F");
// empty for a letter with no row.
std::string fleet_digits_text(char size_letter);
std::string indiv_range_text(char size_letter);
char size_code_letter(int size_code);

}  // namespace codeplug
