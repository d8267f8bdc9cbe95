#pragma once
// app/options.hpp: the command line of the program.
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/args.hpp"
#include "platform/posix/printer_posix.hpp"
#include "sim/setup.hpp"

namespace app {

struct Options {
  std::string home;  // --home; main() puts the resolved home here (app/home.hpp)
  std::array<std::optional<std::string>, 5> drives;  // --drive X=DIR, A to E
  bool no_beep = false;
  bool mono = false;
  bool help = false;
  bool version = false;

  // The radio link.
  std::string port1 = "/dev/ttyS0";
  std::string port2 = "/dev/ttyS1";
  bool port1_given = false, port2_given = false;  // named on the command line
  bool sim = false;                               // the built-in simulated radio on port 1
  sim::Setup sim_radio;                           // its model, version, serial, files
  std::optional<double> bus_latency_ms;  // extra echo and gap allowance; the line's own when empty
  std::string trace;                     // log of every bus frame

  std::optional<std::string> db;  // --db: the shop's records (store::store_url)

  platform::PrinterChoice printer;  // --printer; files in PRINT/ of the home by default
  bool printer_given = false;

  std::optional<std::string> bench_name;  // the name setting: a bench's, when bench has no --name

  // The options named on the command line, by name without dashes ("db"), with their values
  // as given ("" for a flag).
  std::map<std::string, std::string> named;

  // A subcommand and its own arguments, in order: the first word that is
  // not an option, and every word after it that is not one of the options
  // above.
  std::vector<std::string> command;
};

// Parses argv; on a bad option returns false with a message in error.
bool parse_options(const std::vector<std::string>& args, Options& o, std::string& error);
// The options, one row each: --help, the manual page and the shell
// completions are made from them.
const std::vector<platform::Option<Options>>& option_table();
std::string usage();
// The line that follows an error message.
std::string try_help();
// Relative paths of the command line (home, drives, trace, codeplug file, a
// printer directory, a SQLite store) are taken from start, the directory the
// program was started in.
void resolve_paths(Options& o, const std::filesystem::path& start);

}  // namespace app
