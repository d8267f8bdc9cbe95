#pragma once
// state/installation_file.hpp: the installation file "INSTALL.DTA" (colours, drives, serial
// ports), below the screens: the full-screen program, its setup screen and the commands read it.
#include <string_view>

#include "radio/link.hpp"
#include "state/settings.hpp"
#include "ui/state.hpp"

struct App;

namespace shell {

inline constexpr std::string_view install_file = "INSTALL.DTA";

inline constexpr ui::Colours monochrome_colours{7, 12, 7, 15, 15, 15, 15, 0};
inline constexpr ui::Colours full_colours{15, 12, 14, 11, 15, 15, 15, 1};

// Every setting to its default (monochrome), settings_loaded := true.
void install_defaults(Settings& s, ui::Colours& colours);
// Reads the installation file.  io_error tells how it went; on an error no
// setting changes and the status lines (kept for the setup screen) say why.
void read_install(App& app);
// Writes the current settings to the installation file; a failure leaves
// the old file as it was and the reason in the status lines.
void save_install(App& app);

// The radio link follows a change of the RIB port at once.
void reinit_rib_port(radio::Radio r, const Settings& s);

}  // namespace shell
