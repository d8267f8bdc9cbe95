#pragma once
// ui/fields.hpp: on-screen field records and the field table of a form.  Fields are
// numbered from 1; table[0] is field 1.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ui {

enum field_access : uint8_t { selectable = 0, display_only = 1, hidden = 2 };
enum field_layout : uint8_t { inline_layout = 0, heading_layout = 1 };

struct fld_rec {
  std::string label;  // at most 31 characters
  int col = 1, row = 1;
  std::string value;  // its length is the editing width
  uint8_t access = selectable;
  bool upper = true;
  uint8_t layout = inline_layout;
  int msgno = 0;  // first of two message lines, 0 for none
};

using fld_table = std::vector<fld_rec>;

// Guidance lines of a form; a field with msgno m shows lines m and m + 1 in
// the message area (line 1 is [0]).
using msg_table = std::vector<std::string>;

// Move idx (1-based) to the next or previous selectable field, wrapping.
void next_field(std::span<const fld_rec> table, int& idx, int count);
void prev_field(std::span<const fld_rec> table, int& idx, int count);

}  // namespace ui
