/*
 * Writes an error to the error stream, with control characters in its reason escaped, and returns
 * the exit code for the caller to pass on.
 */
#include "cli/messages.hpp"

#include <ostream>

#include "platform/text.hpp"

namespace cli {

int usage_error(Io& io, const std::string& why) {
  io.err << "kvr350: " << platform::escape_controls(why) << "\n" << try_help << "\n";
  return exit_usage;
}

int failed(Io& io, std::string_view command, const std::string& why) {
  io.err << "kvr350 " << command << ": " << platform::escape_controls(why) << "\n";
  return exit_failed;
}

}  // namespace cli
