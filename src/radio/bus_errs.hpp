#pragma once
// radio/bus_errs.hpp: the communication error windows: one modal window per result code, closed
// only by F10.  Used by every screen after a radio command fails.
#include <string>

#include "radio/link.hpp"

namespace ui {
struct Ui;
}

namespace radio {

// Shows the window of code, waits for F10 and puts back what it covered.
// When the port itself could not be opened, the status lines name the
// device and the reason while the window is up.  Legend 24 stays up; the
// caller redraws its own.
void bus_errs(ui::Ui& u, const Link& link, int code);

// When the link's port cannot be used, puts the device and the reason on
// the status lines and shows them; false when the port is fine.
bool show_port_trouble(ui::Ui& u, const Link& link);

// For the status lines after a transfer: how many attempts were repeated
// since `since` (a value of link.retries); empty when none were.
std::string retries_note(const Link& link, long since);

}  // namespace radio
