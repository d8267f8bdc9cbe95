#pragma once
// The installation settings of this computer (colours live in the ui state).
#include <cstdint>
#include <string>

namespace shell {

struct Settings {
  int install_tag = 257;
  std::string program_drive = "B";
  std::string data_drive = "B";
  std::string backup_drive = "B";
  int rib_port = 1;
  int modem_port = 2;
  std::string monitor_type = "MONOCHROME";
  bool settings_loaded = false;
};

}  // namespace shell
