#pragma once
// cli/cli.hpp: the program's subcommands: read, program, check, show and compare codeplugs from a
// shell, on the same bus driver, codeplug model, checks and archive files as
// the screens.  Results go to out, progress and messages to err.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/args.hpp"
#include "platform/keyboard.hpp"

struct App;
namespace platform {
class SerialPort;
}

namespace cli {

inline constexpr int exit_ok = 0;
inline constexpr int exit_failed = 1;  // the radio, a file or a check failed; diff: they differ
inline constexpr int exit_usage = 2;
// The line after every usage error.
inline constexpr const char* try_help = "Try 'kvr350 --help'.";
// Why a binary codeplug is not written to standard output on a terminal.
inline constexpr const char* binary_to_terminal =
    "refusing to write a binary codeplug to the terminal; name a file or redirect the output";

// A setting in force as `config` shows it.
struct SettingShown {
  std::string key, value;
  std::string origin;  // "default", "file", "variable" or "option"
  std::string where;   // the file, the variable or the option
  int line = 0;        // of the file
};

struct Io {
  std::ostream& out;
  std::ostream& err;
  std::istream* in = nullptr;     // where a confirmation is answered
  bool in_terminal = false;       // a confirmation may be asked
  bool err_terminal = false;      // a progress bar is drawn
  bool out_terminal = false;      // no binary codeplug is written to it
  bool port2_named = false;       // a device was named for port 2: a bench serves it too
  std::string program_help = {};  // what kvr350 --help prints, for the help command
  const std::vector<SettingShown>* settings = nullptr;  // the settings in force, for config
  // A serial port on the device named (a bench's --port); unset: no device can be named.
  std::function<std::unique_ptr<platform::SerialPort>(const std::string& device)> open_port = {};
  int err_rows = 0;  // the terminal's rows, when standard error is one (0: not known)
  // Where a pass's progress goes instead of a bar of its own (a bench's port line); unset: a bar.
  std::function<void(const char* label, int done, int total)> progress = {};
};

bool is_command(std::string_view word);

// A command as --help, the manual page and the shell completions tell it.
struct CommandDoc {
  std::string name;
  std::string synopsis;                           // "program FILE [--yes]"
  std::string what;                               // its line in --help
  std::string man;                                // its text in the manual page: *bold*, {italic}
  std::vector<platform::OptionDoc> options = {};  // its own options, after it
  // What its operands are, for the completions: files unless said otherwise; a command of
  // verbs (jobs add|cancel|retry) completes the verbs first, then each verb's operand.
  platform::Completion operand = platform::Completion::file;
  struct Verb {
    std::string name;
    platform::Completion operand;
  };
  std::vector<Verb> verbs = {};
  std::string example = {};  // a command line that uses it, for its help
};

// A command's words as its option rows read them: the one reader of every command's options.
struct Words {
  std::string command;                // its name
  std::vector<std::string> operands;  // in order; "-" is one, and every word after "--"
  // Each option given, by its row's name ("--output" for "-o"), with its value ("" for a flag),
  // in the order given.
  std::vector<std::pair<std::string, std::string>> given;
  bool help = false;  // --help or -h: the command's help instead of the command
  bool has(std::string_view option) const;
  // The value given last, or `otherwise`.
  std::string value(std::string_view option, std::string otherwise = {}) const;
};
// Reads the words after a command's name by its option rows; false with the usage error (the
// command's name first).
bool read_words(const CommandDoc& doc, const std::vector<std::string>& words, Words& out,
                std::string& why);
// `kvr350 COMMAND --help`: the synopsis, what it does, its options and an example.
std::string command_help(const CommandDoc& doc);
// The commands, one row each, in the order --help lists them.
std::vector<CommandDoc> command_docs();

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
