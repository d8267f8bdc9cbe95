#pragma once
// transfer/get_save_program_menu.hpp: the Get/Save/Program menu: where a codeplug comes in from the
// radio or a file and goes out to a file or the radio.
#include "state/app.hpp"

namespace transfer {

// Returns to the caller's title and legend.
void get_save_program_menu(App& app, int legend);

}  // namespace transfer
