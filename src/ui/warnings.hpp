#pragma once
// ui/warnings.hpp: failure and warning screens: the six numbered warning windows, the
// critical-error screen for disk and printer failures, the I/O error texts
// and the fatal run-time error screen.
#include <string>
#include <string_view>

#include "platform/disk.hpp"
#include "ui/state.hpp"

namespace ui {

// Warning window n (1 to 6); version is shown by window 3 only.
void warning_window(Ui& u, int n, std::string_view version = "     ");

// The critical-error handler; abort ends the program through the machine.
platform::CriticalAnswer critical_error(Ui& u, const platform::CriticalError& e);
void install_critical_handler(Ui& u);

std::string io_error_text(int code);
// Failed: io_error is not 0; then status_line2 gets its text (clear = 1
// also clears the work window).  The caller redraws the status lines.
[[nodiscard]] bool iochk(Ui& u, int clear);

// The run-time error screen; ends the program.
void runerror(Ui& u, std::string_view message, int code);

}  // namespace ui
