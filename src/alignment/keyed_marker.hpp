#pragma once
// While the radio may be transmitting, a marker file in the home says so:
// a run after one that was ended outright (killed, the computer's power
// cut) finds it, says so and dekeys the radio before anything else.
#include "state/app.hpp"

namespace alignment {

inline constexpr const char* keyed_marker_name = "TXKEYED.DTA";

// Keeps the marker with app.tx_guard from now on.  True when an earlier run
// left one: the dekey then goes before this run's first radio command, and
// the status lines tell when it went through.
bool keep_keyed_marker(App& app);

}  // namespace alignment
