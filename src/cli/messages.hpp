#pragma once
// cli/messages.hpp: the two error lines every command writes to its error stream, with the text
// from outside made safe to show.
#include <string>
#include <string_view>

#include "cli/cli.hpp"

namespace cli {

// "kvr350: WHY" and the line that points to --help; exit_usage.
int usage_error(Io& io, const std::string& why);

// "kvr350 COMMAND: WHY"; exit_failed.
int failed(Io& io, std::string_view command, const std::string& why);

}  // namespace cli
