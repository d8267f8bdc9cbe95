// The function-key legend file: the only system file the program insists on.
#include <string>

#include "shell/shell.hpp"
#include "state/app.hpp"
#include "ui/ui.hpp"

namespace shell {

namespace {
constexpr std::string_view legend_file = "flines.dta";
constexpr std::string_view legend_file_a = "A:flines.dta";

// False only when the read fails, and then the legends in memory stay untouched; a short or empty
// file still counts as read.
bool read_file(App& app, std::string_view name) {
  std::string text;
  if (app.m.disk.read_all(name, text) != platform::io::ok) return false;
  read_legend_text(app, text);
  return true;
}

// The answer is left in u.menu_key, F2 or F10, for load_legends to test.
void missing_files_warning(App& app) {
  ui::Ui& u = app.ui;
  ui::clrwin(u);
  ui::pop(u, 9, 7, 70, 18);
  ui::gotoxy(u, 2, 1);
  ui::wrstr(u, "                      WARNING");
  ui::gotoxy(u, 2, 4);
  ui::wrstr(u, "           ZARN System Files are missing !!!");
  ui::gotoxy(u, 2, 5);
  ui::wrstr(u, "           Insert ZARN System Files Diskette in Drive A");
  ui::gotoxy(u, 12, 10);
  ui::wrstr(u, " PRESS <F2> TO RETRY, <F10> TO ABORT ");
  // Cleared first, because an F2 or F10 left from earlier would end the loop without a key press.
  u.menu_key = ui::k_none;
  while (u.menu_key != ui::k_f2 && u.menu_key != ui::k_f10)
    ui::keyin(u, u.menu_key, ui::key_mode::function_keys);
  ui::closepop(u);
}
}  // namespace

void read_legend_text(App& app, std::string_view text) {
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
  auto& u = app.ui;
  for (auto& l : u.legend) l = {};
  u.legend_head.clear();
  next_line(u.legend_head);
  for (int k = 2; k < 30; ++k) {
    auto& l = u.legend[static_cast<std::size_t>(k)];
    if (!next_line(l.upper)) break;
    next_line(l.lower);
  }
}

// Returns once a file is read or the user presses F10, which then remains in menu_key. Retries
// look on drive A only.
void load_legends(App& app) {
  if (ui::exist(app.ui, legend_file) && read_file(app, legend_file)) return;
  for (;;) {
    missing_files_warning(app);
    if (app.ui.menu_key == ui::k_f10) return;
    if (ui::exist(app.ui, legend_file_a) && read_file(app, legend_file_a)) return;
  }
}

}  // namespace shell
