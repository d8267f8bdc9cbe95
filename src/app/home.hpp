#pragma once
// app/home.hpp: where the program's files are.  The user's own files (the
// installation file, the drives, PRINT, BACKUP, ALIGN) live in one home; the
// shipped, read-only ones (the legend file, HELP) in the data directory
// installed beside the program.
#include <filesystem>
#include <functional>
#include <string>

namespace app {

// The home: given (--home), else $KVR350_HOME, else $XDG_DATA_HOME/kvr350,
// else $HOME/.local/share/kvr350; a relative one is taken from start.
// Empty when none can be told (no variable set at all).
using Getenv = std::function<const char*(const char*)>;
std::filesystem::path user_home(const std::string& given, const std::filesystem::path& start,
                                const Getenv& env);

// Makes a home that is not there yet, with its drive directories A to E;
// false with the reason when it cannot.  An existing home is left as it is.
bool make_home(const std::filesystem::path& home, std::string& why);

// The shipped data: share/kvr350 beside the program's bin directory (exe is
// the program's own path), else the source tree's data directory when the
// program runs from its build tree.  Empty when neither is there.
std::filesystem::path data_dir(const std::filesystem::path& exe);

}  // namespace app
