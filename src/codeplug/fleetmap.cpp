/*
 * Judges a fleet text and individual ID against the limits of a size letter, and puts the same
 * limits into words. Both jobs read one table, so a changed row alters the check and the text
 * together. The helpers at the end turn stored numbers into the characters that the check takes.
 */
#include "codeplug/fleetmap.hpp"

#include <array>
#include <cstdio>

namespace codeplug {

namespace {

// What one fleet character may be: at most a digit, or one of a set.
struct Char {
  char at_most;         // '\0' when a set applies
  std::string_view of;  // allowed characters
  bool allows(char c) const {
    // Compares character codes, in which the digits come before A to F. Characters such as ':' lie
    // between them and would pass up_to('F'), so check_fleet_map tests for hexadecimal digits
    // first.
    return at_most ? c <= at_most : of.find(c) != std::string_view::npos;
  }
};
constexpr Char up_to(char c) { return {c, {}}; }
constexpr Char one_of(std::string_view s) { return {'\0', s}; }
constexpr Char any = up_to('F');

struct Row {
  char letter;
  Char f1, f2, f3;
  int indiv_max;
};

// The array size must follow the number of rows. M and O list their first digits because these go
// in steps, which an upper limit cannot express.
constexpr std::array<Row, 14> rules = {{
    {'A', up_to('7'), up_to('7'), any, 0x00F},
    {'B', up_to('7'), up_to('0'), any, 0x03F},
    {'C', up_to('7'), up_to('0'), up_to('7'), 0x07F},
    {'D', up_to('7'), up_to('0'), up_to('0'), 0x1FF},
    {'E', up_to('7'), up_to('3'), any, 0x01F},
    {'F', up_to('7'), up_to('1'), any, 0x01F},
    {'G', up_to('7'), up_to('1'), any, 0x03F},
    {'H', up_to('7'), up_to('0'), any, 0x07F},
    {'I', up_to('7'), up_to('0'), up_to('7'), 0x0FF},
    {'J', up_to('7'), up_to('0'), up_to('3'), 0x0FF},
    {'K', up_to('7'), up_to('0'), up_to('1'), 0x0FF},
    {'M', one_of("0246"), up_to('0'), up_to('0'), 0x3FF},
    {'O', one_of("04"), up_to('0'), up_to('0'), 0x7FF},
    {'Q', up_to('0'), up_to('0'), up_to('0'), 0xFFF},
}};

// Upper case only: "00f" is refused where "00F" may fit.
bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

FleetMap check_fleet_map(std::string_view fleet, char size_letter, int indiv_id) {
  const Row* row = nullptr;
  for (const Row& r : rules)
    if (r.letter == size_letter) row = &r;
  // The letter is judged before the fleet, so a letter with no row gives invalid_size_code even
  // when the fleet text is bad too.
  if (!row) return FleetMap::invalid_size_code;
  // The length test comes first and keeps the three index reads in range.
  if (fleet.size() != 3 || !hex_digit(fleet[0]) || !hex_digit(fleet[1]) || !hex_digit(fleet[2]))
    return FleetMap::inconsistent;
  // With B, "70F" and ID 0x03F fit; "710" fails on its second digit, and ID 0x040 is one too high.
  const bool fits = row->f1.allows(fleet[0]) && row->f2.allows(fleet[1]) &&
                    row->f3.allows(fleet[2]) && indiv_id >= 0 && indiv_id <= row->indiv_max;
  return fits ? FleetMap::consistent : FleetMap::inconsistent;
}

namespace {

const Row* row_of(char size_letter) {
  for (const Row& r : rules)
    if (r.letter == size_letter) return &r;
  return nullptr;
}

// M's first digit gives "0, 2, 4, 6", a limit of '7' gives "0 .. 7", and a limit of '0' just "0".
std::string char_text(const Char& c) {
  if (!c.at_most) {
    std::string out;
    for (char x : c.of) out += (out.empty() ? "" : ", ") + std::string(1, x);
    return out;
  }
  return c.at_most == '0' ? std::string("0") : std::string("0 .. ") + c.at_most;
}

}  // namespace

std::string fleet_digits_text(char size_letter) {
  const Row* r = row_of(size_letter);
  if (!r) return {};
  return "1st " + char_text(r->f1) + ", 2nd " + char_text(r->f2) + ", 3rd " + char_text(r->f3);
}

std::string indiv_range_text(char size_letter) {
  const Row* r = row_of(size_letter);
  if (!r) return {};
  char buf[16];
  std::snprintf(buf, sizeof buf, "000 .. %03X", static_cast<unsigned>(r->indiv_max));
  return buf;
}

std::string fleet_text(int fleet_id) {
  char buf[8];
  // Three digits are a minimum: 0x1F gives "01F", but 0x1000 gives "1000", which check_fleet_map
  // then refuses for its length. The mask holds a negative ID to four digits, so the buffer
  // suffices.
  std::snprintf(buf, sizeof buf, "%03X", static_cast<unsigned>(fleet_id) & 0xFFFFu);
  return buf;
}

char size_code_letter(int size_code) {
  // Indexes 11, 13 and 15 give L, N and P, letters without a row in the rules.
  return size_code >= 0 && size_code <= 16 ? static_cast<char>('A' + size_code) : '?';
}

}  // namespace codeplug
