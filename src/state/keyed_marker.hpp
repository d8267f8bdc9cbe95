#pragma once
// state/keyed_marker.hpp: while the radio may be transmitting, a marker file in the home says so:
// a run after one that was ended outright (killed, the computer's power
// cut) finds it, says so and dekeys the radio before anything else.
#include "platform/machine.hpp"
#include "radio/tx_guard.hpp"
#include "ui/state.hpp"

namespace alignment {

inline constexpr const char* keyed_marker_name = "TXKEYED.DTA";

// Keeps the marker with the transmitter's guard from now on.  True when an earlier run
// left one: the radio is to be dekeyed as soon as its port is open.
bool keep_keyed_marker(radio::TxGuard& tx_guard, platform::Machine& m);

// The dekey of the radio an earlier run left keyed, the port open: true when the radio took
// it (the marker is gone, the status lines say so); false when it did not (the marker stays,
// the status lines say the radio may still be transmitting, and the guard tries again).
bool dekey_left_keyed(radio::TxGuard& tx_guard, ui::Ui& u);

inline constexpr const char* dekeyed_line1 = "An earlier run left the radio keyed;";
inline constexpr const char* dekeyed_line2 = "it is dekeyed now.";

}  // namespace alignment
