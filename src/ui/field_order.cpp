/*
 * Moves a 1-based field index to a neighbouring selectable field, wrapping, with count cut to the
 * table's size.
 */
#include <algorithm>

#include "ui/fields.hpp"

namespace ui {

void next_field(std::span<const fld_rec> table, int& idx, int count) {
  count = std::min(count, static_cast<int>(table.size()));
  if (count < 1) return;
  int i = idx;
  // With nothing selectable the loop still ends, after count + 1 steps, leaving idx one place on.
  for (int guard = 0; guard <= count; ++guard) {
    ++i;
    if (i > count) i = 1;
    if (table[static_cast<std::size_t>(i - 1)].access == selectable) break;
  }
  idx = i;
}

void prev_field(std::span<const fld_rec> table, int& idx, int count) {
  count = std::min(count, static_cast<int>(table.size()));
  if (count < 1) return;
  int i = idx;
  for (int guard = 0; guard <= count; ++guard) {
    --i;
    // The second test catches a start beyond the shortened count.
    if (i < 1 || i > count) i = count;
    if (table[static_cast<std::size_t>(i - 1)].access == selectable) break;
  }
  idx = i;
}

}  // namespace ui
