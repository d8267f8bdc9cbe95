#pragma once
// cli/config.hpp: `config`, the settings in force and where each came from.
#include <string>
#include <vector>

#include "cli/cli.hpp"

struct App;

namespace cli {

int run_config(App& app, const Words& args, Io& io);

}  // namespace cli
