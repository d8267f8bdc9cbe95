#pragma once
// shell/setup_screen.hpp: the SETUP CONFIGURATION screen that changes the installation file.
struct App;

namespace shell {

// The setup screen; n is the legend to restore on leaving.
void setup_screen(App& app, int n);

}  // namespace shell
