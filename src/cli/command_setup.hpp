#pragma once
// cli/command_setup.hpp: what a command gets before its handler runs and after: the settings of
// this computer, the shop's records opened for it, and its output checked.
#include <string_view>

#include "cli/cli.hpp"

struct App;
class Recorder;

namespace cli {

struct Command;

// Settings of this computer: the installation file when it can be read
// (the RIB port, the data drive for backups), the defaults otherwise.
void load_settings(App& app);

// Output that did not reach its place is a failure, not a result.
int output_checked(Io& io, std::string_view command, int status);

// The store opened for a command that uses it, and its failures told on standard error while
// the command runs; false, told, when it cannot be opened.
struct StoreForCommand {
  Recorder& recorder;
  bool opened = true;
  StoreForCommand(Recorder& r, const Command& c, Io& io);
  ~StoreForCommand();
  StoreForCommand(const StoreForCommand&) = delete;
  StoreForCommand& operator=(const StoreForCommand&) = delete;
};

}  // namespace cli
