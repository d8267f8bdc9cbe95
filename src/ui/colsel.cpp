/*
 * Steps a 1-based field index forward or back, wrapping at the ends and passing over fields that
 * are not selectable.
 */
#include "ui/fields.hpp"

namespace ui {

void next_field(std::span<const fld_rec> table, int& idx, int count) {
  int i = idx;
  // The guard ends the search when no field is selectable.
  for (int guard = 0; guard <= count; ++guard) {
    ++i;
    if (i > count) i = 1;
    if (table[static_cast<std::size_t>(i - 1)].access == selectable) break;
  }
  idx = i;
}

void prev_field(std::span<const fld_rec> table, int& idx, int count) {
  int i = idx;
  for (int guard = 0; guard <= count; ++guard) {
    --i;
    if (i < 1) i = count;
    if (table[static_cast<std::size_t>(i - 1)].access == selectable) break;
  }
  idx = i;
}

}  // namespace ui
