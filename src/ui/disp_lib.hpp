#pragma once
// Helpers shared by the form screens.
#include <string_view>

#include "ui/state.hpp"

namespace ui {

// Family name at column 1 and "Model: " and the model number at column 20 of
// the header window; leaves the whole screen selected.
void model_header(Ui& u, std::string_view family, std::string_view model);

}  // namespace ui
