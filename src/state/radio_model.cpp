/*
 * Chains two steps: the code read from the radio selects its model text.
 */
#include "state/radio_model.hpp"

#include "codeplug/models.hpp"
#include "radio/radio_commands.hpp"

namespace radio {

std::string read_model(Radio r) { return codeplug::model_text_of_code(read_model_code(r)); }

}  // namespace radio
