// Arbitrary bytes as the legend file: reading keeps the head line and the
// legend lines to one line of at most 80 characters each and counts the
// lines it took, and showing any legend writes only the three legend rows,
// the head line standing first.
#include <algorithm>
#include <string>

#include "fuzz_pc.hpp"
#include "fuzz_target.hpp"
#include "shell/shell.hpp"
#include "ui/ui.hpp"

namespace {

bool one_line(const std::string& s) { return s.size() <= 80 && s.find('\n') == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static FuzzPc pc;
  App& app = pc.app;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int taken = shell::read_legend_text(app.ui, text);
  const ui::Ui& u = app.ui;

  fuzz_require(one_line(u.legend_head));
  fuzz_require(u.legend_head == std::string(reinterpret_cast<const char*>(data),
                                            std::min<std::size_t>(u.legend_head.size(), size)));
  for (const ui::Legend& l : u.legend) fuzz_require(one_line(l.upper) && one_line(l.lower));
  // Legends whose lines lie past the end of the file stay empty, and the
  // lines taken are the file's, up to the 57 of a full file.
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                            (!text.empty() && text.back() != '\n' ? 1 : 0);
  fuzz_require(static_cast<std::size_t>(taken) == std::min<std::size_t>(lines, 57));
  for (std::size_t k = 0; k < u.legend.size(); ++k)
    if (k < 2 || 2 * k - 2 > lines)
      fuzz_require(u.legend[k].upper.empty() && u.legend[k].lower.empty());

  platform::Screen& screen = pc.m.screen;
  for (int r = 0; r < platform::Screen::rows; ++r)
    for (int col = 0; col < platform::Screen::cols; ++col) screen.put(col, r, {'.', 0x07});
  for (int n = -1; n <= ui::legend_count; ++n) {
    ui::funkey(app.ui, n);
    const std::string head =
        screen.text(0, 22, static_cast<int>(std::min<std::size_t>(u.legend_head.size(), 80)));
    fuzz_require(head == u.legend_head.substr(0, head.size()));
  }
  // Nothing above the legend rows was written or scrolled.
  for (int r = 0; r < 22; ++r) fuzz_require(screen.row_text(r) == std::string(80, '.'));
  return 0;
}
