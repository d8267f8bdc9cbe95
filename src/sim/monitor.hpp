#pragma once
// What the simulated radio went through, in the words a test set beside the
// radio would show: one line per change, for a trainee watching the program
// align the radio ("TX ON 815.5125 MHz, VCO 11", "TX OFF", ...).
#include <string>

#include "sim/radio.hpp"

namespace sim {

// The line for one event; empty when nothing the line tells has changed
// (a softpot frame that only moved the control byte).
std::string describe(const Event& e);

// "815.5125": four decimals, more when the word is off the 25 kHz raster.
std::string mhz_text(FrequencyWord f);

}  // namespace sim
