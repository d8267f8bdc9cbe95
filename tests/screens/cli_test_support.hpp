#pragma once
// What the command tests share: the program with a simulated radio run with a command line, the
// files of a directory, an output's lines, and an archive the radio does not hold yet.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.hpp"
#include "codeplug/state.hpp"

namespace cli_test {

using cli_fixture::Outcome;
// A program with a simulated radio on port 1, run with a command line.
using CliPc = cli_fixture::CommandPc;
using cli_fixture::edited;

inline std::vector<std::string> files_in(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

inline int lines(const std::string& s) {
  return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

// The radio's codeplug with system 1's timeout changed: an archive that
// programming writes into it (one the radio holds already is not written).
inline codeplug::Image retimed(const codeplug::Image& img) {
  return edited(img, [](codeplug::State& cp) { cp.rdb[1].timeout_timer = 90; });
}

}  // namespace cli_test
