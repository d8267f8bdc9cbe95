#pragma once
// cli/text.hpp: the commands of codeplugs as text: export an archive as a text, import a text onto
// an archive, and apply a text to the radios of a fleet one after another.
#include <string>
#include <vector>

#include "cli/cli.hpp"

struct App;

namespace cli::text {

// The commands with their words (args[0] is the command); app's settings
// are loaded.
int run_export(App& app, const std::vector<std::string>& args, Io& io);
int run_import(App& app, const std::vector<std::string>& args, Io& io);
int run_apply(App& app, const std::vector<std::string>& args, Io& io);

// apply (fleet.cpp): TEXT's name and contents, the options.
struct ApplyArgs {
  std::string text_file, text;
  // The roster's name and bytes; no name: every radio gets the plan alone.
  std::string roster_file, roster;
  bool yes = false, next = false;
};
int apply(App& app, const ApplyArgs& a, Io& io);

}  // namespace cli::text
