#pragma once
// report/help.hpp: the help menu and the help viewer.  F1 on every menu
// and screen calls help_menu with the screen's item title, help file and
// page count; the caller's legend set comes back when it closes.  Esc
// inside sets exit_to_main, and the caller unwinds to the main menu.
#include <string>
#include <string_view>
#include <vector>

struct App;

namespace report {

void help_menu(App& app, int legend, std::string_view title, std::string_view file, int pages);
// The viewer: one help file from HELP\ a page at a time.
void view_help(App& app, int legend, int pages, std::string_view file);

// The pages of a help file's lines (the header first), by the page rule.
std::vector<std::vector<std::string>> help_pages(const std::vector<std::string>& lines);

}  // namespace report
