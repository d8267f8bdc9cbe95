#pragma once
// transfer/progcp.hpp: checks before programming and programming the codeplug into the radio.
#include "state/app.hpp"

namespace transfer {
bool consistency_check(App& app);
bool radio_match_check(App& app);
void program_codeplug(App& app, int legend);
}  // namespace transfer
