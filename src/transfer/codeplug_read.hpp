#pragma once
// transfer/codeplug_read.hpp: reading the codeplug from the radio into the work image.
#include "state/app.hpp"

namespace transfer {
void read_radio_codeplug(App& app, int legend);
}
