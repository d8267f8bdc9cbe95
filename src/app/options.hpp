#pragma once
// The command line of the program.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace app {

struct Options {
  std::string home;                                   // work in this directory
  std::array<std::optional<std::string>, 5> drives;   // --drive X=DIR, A to E
  bool no_beep = false;
  bool mono = false;
  bool help = false;
  bool version = false;
};

// Parses argv; on a bad option returns false with a message in error.
bool parse_options(const std::vector<std::string>& args, Options& o, std::string& error);
std::string usage();

}  // namespace app
