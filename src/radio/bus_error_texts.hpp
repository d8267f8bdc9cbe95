#pragma once
// radio/bus_error_texts.hpp: the communication error reports: the texts of the window of each
// result code, and what the link tells its Reporter when a command failed or the port cannot be
// used.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "radio/link.hpp"

namespace radio {

// The lines of the error window of code (1 to 9; any other is unrecognised).
std::vector<const char*> error_lines(int code);
// What the window of code tells the technician to do, its lines joined into one.
std::string advice(int code);

// Tells the link's reporter that a command failed with code: the window of the code, up until
// F10.  When the port itself could not be opened, the status lines name the device and the
// reason while it is up.
void show_bus_error(const Link& link, int code);

// The device and the reason, each fit to a status line, when the link's port cannot be used.
std::optional<std::pair<std::string, std::string>> port_trouble(const Link& link);

// When the link's port cannot be used, tells its reporter (the status lines); false when the
// port is fine.
bool show_port_trouble(const Link& link);

// For the status lines after a transfer: how many attempts were repeated
// since `since` (a value of link.retries); empty when none were.
std::string retries_note(const Link& link, long since);

}  // namespace radio
