#pragma once
// The frames the display showed (pc.display.recording), read like the
// screen itself: texts at 1-based places, the status lines, the scale.
#include <string>
#include <string_view>

#include "harness.hpp"

namespace testing_support {

inline std::string text(const platform::Screen& s, int col, int row, int len) {
  return s.text(col - 1, row - 1, len);
}
// The first recorded frame whose text at (col, row) starts with want.
inline const platform::Screen* frame_with(const VirtualPc& pc, int col, int row,
                                          std::string_view want) {
  for (const auto& f : pc.display.frames)
    if (text(f, col, row, static_cast<int>(want.size())) == want) return &f;
  return nullptr;
}
// Status line 1 is screen row 4 from column 42, line 2 row 5.
inline const platform::Screen* status_frame(const VirtualPc& pc, std::string_view line1) {
  return frame_with(pc, 42, 4, line1);
}
// Filled cells of the progress scale (screen row 20, columns 10 to 70).
inline int scale_cells(const platform::Screen& s) {
  int n = 0;
  for (int col = 10; col <= 70; ++col) n += s.at(col - 1, 19).ch == 0xB1;
  return n;
}

}  // namespace testing_support
