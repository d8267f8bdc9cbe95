#pragma once
// ui/legends.hpp: the function-key legend sets by name, as numbered in the
// legend file (flines.dta: line 1 the head line, lines 2n - 2 and 2n - 1
// the upper and lower lines of legend n).
namespace ui::legend {

inline constexpr int main_menu = 2;
inline constexpr int setup_first_start = 3;      // the setup screen forced at start-up
inline constexpr int change_view_emergency = 4;  // Change/View with Emergency Options
inline constexpr int trunking_screen = 5;        // the Change/View screens, the volume screen
inline constexpr int alignment_screen = 6;       // keying screens: Key/Dekey, print, exit
inline constexpr int file_name_prompt = 7;       // archive file name prompts
inline constexpr int service_menu = 8;           // the Service menu
inline constexpr int reading_radio = 9;          // "Reading the codeplug from the radio ..."
inline constexpr int notice = 10;                // a warning, a question or a running transfer
inline constexpr int help_menu = 18;
inline constexpr int help_viewer = 19;
inline constexpr int service_menu_v1 = 20;  // the Service menu of software version 1.0
inline constexpr int get_save_program = 21;
inline constexpr int change_view = 22;   // Change/View without Emergency Options
inline constexpr int error_window = 24;  // the communication and file error windows
inline constexpr int printing = 26;      // abort the print
inline constexpr int setup = 27;         // the setup screen from the main menu
inline constexpr int spare_marked = 15;  // no screen shows it, but it keeps its "S" mark

// The last legend the program shows: a legend file must reach its lower
// line (line 2n - 1).
inline constexpr int last_shown = setup;
inline constexpr int file_lines_needed = 2 * last_shown - 1;

}  // namespace ui::legend
