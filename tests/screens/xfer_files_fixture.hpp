#pragma once
// What the archive file and Get/Save/Program menu scenarios share: the whole
// program started with chosen drives, a codeplug put in memory, file names
// typed into the name field, the frames shown during pauses and the files on
// the drives.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "codeplug_fixture.hpp"
#include "frames.hpp"
#include "harness.hpp"

namespace xfer_files {

using testing_support::VirtualPc;

// The installation file with the program, data and backup drives given
// (three letters, as the file holds them).
inline void set_drives(VirtualPc& pc, std::string_view drives) {
  std::string s = testing_support::default_install_file();
  s.replace(s.find("CBB"), 3, drives);
  pc.write_file(pc.home() / "INSTALL.DTA", s);
}

// Past the title screen and into the Get/Save/Program menu from the main
// menu.
inline platform::ScriptKeyboard& to_menu(VirtualPc& pc) { return pc.keys.keys(" ").fn(3); }

// The same with a codeplug in memory as a read leaves it, put there while
// the main menu waits for its key.
inline platform::ScriptKeyboard& to_menu_with(VirtualPc& pc, const codeplug::Image& img,
                                              codeplug_fixture::Source s = {}) {
  return pc.keys.keys(" ")
      .checkpoint([&pc, img, s] { codeplug_fixture::load(pc.app->cp, img, s); })
      .fn(3);
}

// The name typed over the whole 30-character field, then Enter.
inline platform::ScriptKeyboard& type_name(VirtualPc& pc, std::string_view name) {
  std::string s(name);
  s.resize(30, ' ');
  return pc.keys.keys(s).enter();
}

inline std::string as_bytes(const codeplug::Image& img) {
  return std::string(reinterpret_cast<const char*>(img.data()), img.size());
}

// Every file on the drives, by path below drives/.
inline std::vector<std::string> files_on_drives(const VirtualPc& pc) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(pc.home() / "drives"))
    if (e.is_regular_file())
      out.push_back(std::filesystem::relative(e.path(), pc.home() / "drives").generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

using testing_support::frame_with;
using testing_support::scale_cells;
using testing_support::status_frame;
using testing_support::text;

inline int scale_cells(const VirtualPc& pc) { return scale_cells(pc.machine.screen); }

// The text stands at col, row of the screen.
inline void expect_at(const VirtualPc& pc, int col, int row, std::string_view want) {
  EXPECT_EQ(pc.text(col, row, static_cast<int>(want.size())), want) << "at " << col << ", " << row;
}

// Function-key legend n is the one shown.
inline bool legend_shown(const VirtualPc& pc, int n) {
  const std::string& upper = pc.app->ui.legend[static_cast<std::size_t>(n)].upper;
  return pc.text(1, 24, static_cast<int>(upper.size())) == upper;
}

// The Get/Save/Program menu as it stands between two choices.
inline void expect_menu(const VirtualPc& pc) {
  EXPECT_EQ(pc.text(2, 5, 14), "GET/SAVE/PROG ") << pc.dump();
  EXPECT_EQ(pc.text(42, 2, 36), "Press Function Key F1-F10 to Select ");
  EXPECT_EQ(pc.text(10, 9, 10), "F1  - Help");
  EXPECT_EQ(pc.text(10, 18, 23), "F10 - Exit to Main Menu");
  EXPECT_TRUE(legend_shown(pc, 21));
}

inline void expect_main_menu(const VirtualPc& pc) {
  EXPECT_EQ(pc.text(2, 5, 10), "MAIN MENU ") << pc.dump();
  EXPECT_EQ(pc.text(10, 11, 36), "F3  - Get/Save/Program Codeplug Data");
}

}  // namespace xfer_files
