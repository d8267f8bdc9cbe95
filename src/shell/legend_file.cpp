// The function-key legend file: the only system file the program insists on.
#include <string>

#include "shell/shell.hpp"
#include "ui/notice.hpp"
#include "ui/ui.hpp"

namespace shell {

namespace {
constexpr std::string_view legend_file = "flines.dta";
constexpr std::string_view legend_file_a = "A:flines.dta";

// Reads the legend file of that name.  Empty when it holds every line the
// program shows; otherwise what is wrong with it, for the status lines.
std::string read_file(ui::Ui& u, platform::Disk& disk, std::string_view name) {
  std::string text;
  const std::string file(legend_file);
  if (!ui::exist(u, name) || disk.read_all(name, text) != platform::io::ok)
    return file + " not found in";
  const int lines = read_legend_text(u, text);
  if (lines >= ui::legend::file_lines_needed) return {};
  if (lines == 0) return file + " is empty in";
  const std::string last = std::to_string(ui::legend::file_lines_needed);
  if (lines + 1 == ui::legend::file_lines_needed) return file + " lacks line " + last + " in";
  return file + " lacks lines " + std::to_string(lines + 1) + " to " + last + " in";
}

// At most 37 characters: a long path keeps its end, which names it.
std::string fit(const std::string& s) {
  constexpr std::size_t width = ui::status_width;
  return s.size() <= width ? s : "..." + s.substr(s.size() - (width - 3));
}

// The status lines say which file was looked for, where, and what is wrong
// with it.
void missing_files_warning(ui::Ui& u, const std::string& why, const std::string& where) {
  ui::clrwin(u);
  const auto win = u.win;
  u.status_line1 = why;
  u.status_line2 = fit(where);
  ui::status(u);
  u.win = win;
  u.menu_key =
      ui::show_notice(
          u, ui::warning({.body = {"           ZARN System Files are missing !!!",
                                   "           Insert ZARN System Files Diskette in Drive A"},
                          .footer_col = 12,
                          .footer = " PRESS <F2> TO RETRY, <F10> TO ABORT ",
                          .end_keys = {ui::k_f2, ui::k_f10}}))
          .key;
}
}  // namespace

int read_legend_text(ui::Ui& u, std::string_view text) {
  // Lines end in CR LF (a lone LF is taken too); only 80 characters count.
  std::size_t pos = 0;
  auto next_line = [&](std::string& out) {
    if (pos >= text.size()) return false;
    std::size_t end = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, end == std::string_view::npos ? text.size() - pos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out = std::string(line.substr(0, 80));
    return true;
  };
  for (auto& l : u.legend) l = {};
  u.legend_head.clear();
  int lines = 0;
  if (!next_line(u.legend_head)) return lines;
  ++lines;
  for (int k = 2; k < 30; ++k) {
    auto& l = u.legend[static_cast<std::size_t>(k)];
    if (!next_line(l.upper)) break;
    ++lines;
    if (!next_line(l.lower)) break;
    ++lines;
  }
  return lines;
}

void load_legends(ui::Ui& u, platform::Disk& disk) {
  std::string why = read_file(u, disk, legend_file);
  if (why.empty()) return;
  std::string where = disk.current_dir().string();
  for (;;) {
    missing_files_warning(u, why, where);
    if (u.menu_key == ui::k_f10) break;
    why = read_file(u, disk, legend_file_a);
    if (why.empty()) break;
    where = "A: " + disk.drive_dir('A').string();
  }
  u.status_line1.clear();
  u.status_line2.clear();
}

}  // namespace shell
