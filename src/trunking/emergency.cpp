// EMERGENCY OPTIONS: not yet.
#include "app/app.hpp"
#include "trunking/screens.hpp"
#include "ui/screen_io.hpp"

namespace trunking {
void sys_emg(App& app, int) { ui::beep(app.ui); }
}  // namespace trunking
