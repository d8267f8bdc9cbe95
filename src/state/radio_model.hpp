#pragma once
// state/radio_model.hpp: the model number of the radio on the bus, read by
// its model code and named by the codeplug's model table.
#include <string>

#include "radio/link.hpp"

namespace radio {

// 12 characters: the model number, or "????????????" for an unknown code.
// The result of the read is in link.radio_result.
std::string read_model(Radio r);

}  // namespace radio
