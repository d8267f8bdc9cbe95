#pragma once
// cli/command_table.hpp: a row of the command table (its texts, its operands, its handler and
// what it needs before it runs), the table's rows, and the help command that reads them.
#include <span>
#include <string_view>

#include "cli/cli.hpp"

struct App;

namespace cli {

// One row per command: what --help, the manual page and the completions say of it, how many
// operands it takes, and its handler, run on its words as its option rows read them.
struct Command {
  CommandDoc doc;
  int min_operands = 1, max_operands = 1;  // max -1: any number
  int (*run)(App&, const Words&, Io&) = nullptr;
  // Keeps files in the home (backups, FLEET.LOG) or reads its settings (the
  // RIB port); the others work without a home and make none.
  bool uses_home = false;
  // Records its events in the shop's records or reads them: the store is opened before
  // anything else, and one that cannot be opened stops the command.
  bool uses_store = false;
  // Keeps FLEET.LOG and its backups on the setup's data drive, as the screens do; the others
  // keep their backups in BACKUP of the home.
  bool data_drive = false;
  // Records the radio's events: a store it cannot write to refuses it before the radio is
  // touched.
  bool records_events = false;
  // Takes and finishes the shop's jobs too.
  bool takes_jobs = false;
};

// The rows, in the order --help lists them.
std::span<const Command> command_table();
// The row of the command named word, or null.
const Command* find_command(std::string_view word);

// `kvr350 help [COMMAND]`.
int cmd_help(App&, const Words& a, Io& io);

}  // namespace cli
