#pragma once
// app/docs.hpp: the manual page's options and commands and the shell completions, made from the
// option and command tables of kvr350 and kvr350-radiosim at build time (kvr350-docs).
#include <string>

namespace app::docs {

// The page with its lines "@OPTIONS@" and "@COMMANDS@" replaced by the
// entries of the options and the commands.
std::string manual(const std::string& page);
// kvr350-radiosim's page, its "@OPTIONS@" line replaced by its options.
std::string radiosim_manual(const std::string& page);
std::string bash_completion();
std::string zsh_completion();
std::string fish_completion();

}  // namespace app::docs
