// The general help read from the command table: the commands' lines of the program's usage
// text, and `kvr350 help [COMMAND]`.
#include <ostream>

#include "cli/command_table.hpp"
#include "cli/messages.hpp"

namespace cli {

std::string usage() {
  std::string s = "Commands (without one, the full-screen program starts):\n";
  for (const Command& c : command_table()) {
    // A synopsis too long for its column puts the words on a line of their own.
    std::string line = "  kvr350 " + c.doc.synopsis;
    line = line.size() < 32 ? line + std::string(32 - line.size(), ' ')
                            : line + "\n" + std::string(32, ' ');
    s += line + c.doc.what + "\n";
  }
  s += "  Exit status: 0 done (diff: equal), 1 the radio, a file or a check failed\n"
       "  (diff: they differ), 2 a usage error, 3 an internal error, 128+N ended by\n"
       "  signal N (130 Ctrl-C).\n";
  return s;
}

int cmd_help(App&, const Words& a, Io& io) {
  if (a.operands.empty()) {
    io.out << io.program_help;
    return exit_ok;
  }
  const Command* c = find_command(a.operands[0]);
  if (!c) return usage_error(io, "help: unknown command '" + a.operands[0] + "'");
  io.out << command_help(c->doc);
  return exit_ok;
}

}  // namespace cli
