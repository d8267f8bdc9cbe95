#pragma once
// sim/setup.hpp: how a simulated radio is set up from the command line of either program.
#include <optional>
#include <string>

#include "sim/radio.hpp"

namespace sim {

struct Setup {
  int model_code = default_model_code;
  std::string sw_version{default_sw_version};
  std::optional<std::string> serial;    // the default codeplug's when not given
  std::optional<std::string> codeplug;  // a 512-byte archive file to start from
  std::optional<int> fault;             // a fault on every frame, 1 to 11
};

// Model code from "5" or a model number "R40TSE2260_V"; 0 when neither.
int parse_model(const std::string& s);
// A decimal number from lo to hi, the whole text (no "nan", no "5ms").
bool parse_number(const std::string& s, double lo, double hi, double& out);
// Applies the setup; false with a reason (unreadable codeplug file...).
bool apply(Radio& radio, const Setup& s, std::string& error);

}  // namespace sim
