#pragma once
// ui/display_texts.hpp: helpers shared by the form screens: the field-selection prompt, the model
// header, the frequency normalisers and the channel-raster test.
#include <string_view>

#include "ui/state.hpp"

namespace ui {

// "PRESS TAB, ENTER, OR shift TAB TO SELECT FIELDS" at column 2, row 15 of
// the current window.
void prompt_line(Ui& u);

// Family name at column 1 and "Model: " and the model number at column 20 of
// the header window; leaves the whole screen selected.
void model_header(Ui& u, std::string_view family, std::string_view model);

// Move a typed frequency (MHz) into the band its field expects; true when
// the result is acceptable, and a refusal beeps.
[[nodiscard]] bool norm_tx_freq(Ui& u, double& freq);        // transmit 806.0125 to 824.9875
[[nodiscard]] bool norm_rx_freq(Ui& u, double& freq);        // receive 851.0125 to 869.9875
[[nodiscard]] bool norm_splinter_freq(Ui& u, double& freq);  // receive 851.000 to 869.975

// The frequency is 806.0125 MHz plus a whole number of 25 kHz steps.
[[nodiscard]] bool on_raster(double freq);

}  // namespace ui
