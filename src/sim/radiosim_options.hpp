#pragma once
// sim/radiosim_options.hpp: the command line of kvr350-radiosim, one row per option.
#include <string>
#include <vector>

#include "platform/args.hpp"
#include "sim/setup.hpp"

namespace sim {

struct RadiosimOptions {
  Setup setup;
  std::string link;  // also a symbolic link to the terminal here
  double turnaround_ms = 5;
  bool quiet = false;
  bool help = false, version = false;
};

const std::vector<platform::Option<RadiosimOptions>>& radiosim_option_table();
std::string radiosim_usage();

}  // namespace sim
