#pragma once
// state/settings.hpp: the installation settings of this computer (colours live in the ui state).
#include <string>

namespace shell {

struct Settings {
  int install_tag = 257;  // carried through the file unchanged
  std::string program_drive = "B";
  std::string data_drive = "B";    // codeplug archive files
  std::string backup_drive = "B";  // backup copies of them
  int rib_port = 1;                // 2: the second serial port, anything else the first
  int modem_port = 2;              // shown and saved only
  std::string monitor_type = "MONOCHROME";
  bool settings_loaded = false;

  // A read or write error of the installation file, kept for the setup
  // screen to show when it opens or after F8 and F9.
  std::string saved_status1, saved_status2;
};

}  // namespace shell
