#pragma once
// cli/cli.hpp: the program's subcommands: read, program, check, show and compare codeplugs from a
// shell, on the same bus driver, codeplug model, checks and archive files as
// the screens.  Results go to out, progress and messages to err.
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.hpp"

struct App;

namespace cli {

inline constexpr int exit_ok = 0;
inline constexpr int exit_failed = 1;  // the radio, a file or a check failed; diff: they differ
inline constexpr int exit_usage = 2;
// The line after every usage error.
inline constexpr const char* try_help = "Try 'kvr350 --help'.";

struct Io {
  std::ostream& out;
  std::ostream& err;
  std::istream* in = nullptr;  // where a confirmation is answered
  bool in_terminal = false;    // a confirmation may be asked
  bool err_terminal = false;   // a progress bar is drawn
};

bool is_command(std::string_view word);
// The command keeps files in the home (backups, FLEET.LOG) or reads its
// settings (the RIB port); the others work without one.
bool uses_home(std::string_view command);
// The subcommand lines of the program's usage text.
std::string usage();

// Runs args[0] with the rest of args.  app's machine has its serial ports
// attached and its disk on the working directory (none, an empty path, for
// a command that needs no home); settings come from the installation file
// there when it can be read.  Returns the exit status.
int run(App& app, const std::vector<std::string>& args, Io& io);

// The keyboard of a program without a screen: no key ever comes, and
// waiting for one is a fault of the program, not a hang.
class NoKeyboard : public platform::Keyboard {
 protected:
  void poll_input() override {}
  void wait_input(std::optional<int64_t>) override;
  int64_t now_us() override { return 0; }
};

}  // namespace cli
