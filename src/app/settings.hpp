#pragma once
// app/settings.hpp: the settings files.  They hold what the options say, one "key = value" a
// line, each key a long option's name without its dashes (and "name", a bench's name); a
// [bench "NAME"] section holds the settings of the bench of that name only.  The files are read
// in order, each over the one before; the environment (KVR350_DB, ...) is over them and the
// command line over everything.  A setting goes through the option's own row, so it is checked
// as the option is.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/home.hpp"
#include "app/options.hpp"
#include "cli/cli.hpp"

namespace app {

// Where a setting in force came from, and its value as given there.
struct Origin {
  enum class Kind { default_value, file, variable, option };
  Kind kind = Kind::default_value;
  std::string where;  // the file, the variable ("KVR350_DB") or the option ("--db")
  int line = 0;       // of the file
  std::string value;
};

// The keys of a settings file, in the order `config` shows them: the option rows marked as
// settings (`platform::OptionDoc::setting`), then "name".
const std::vector<std::string>& setting_keys();
// The variable of a key: KVR350_ and the key in capitals, '-' as '_' (KVR350_BUS_LATENCY).
std::string setting_variable(const std::string& key);

// One line of a settings file.
struct SettingLine {
  int line = 0;
  bool in_bench = false;  // under a [bench "NAME"] section
  std::string bench;      // its NAME
  std::string key, value;
};
struct SettingRefusal {
  int line = 0;
  std::string text;
};
struct SettingsText {
  std::vector<SettingLine> lines;
  std::vector<SettingRefusal> refusals;  // in the order of the lines
};
// The settings of a file's text, each known key with its line; a line that is no setting, no
// section and no comment, an unknown section or key, is refused with its line.  The values are
// not checked here (the options' rows check them).
SettingsText read_settings_text(std::string_view text);

// The settings files in the order they are read: /etc/kvr350/kvr350.conf, then the user's
// ($XDG_CONFIG_HOME/kvr350/kvr350.conf, else ~/.config/kvr350/kvr350.conf).
std::vector<std::string> settings_paths(const Getenv& env);

struct SettingsFile {
  std::string path;
  std::string text;
};
// The files of paths that are there, read whole; false with the reason for one there that
// cannot be read.
bool read_settings_files(const std::vector<std::string>& paths, std::vector<SettingsFile>& files,
                         std::string& error);

// The options in force: the files' settings, then the environment's, then the command line
// args over them, into o (a fresh one); origins gets each key set and where it came from.  The
// [bench "NAME"] sections of the bench named (bench --name on the command line, else the name
// setting) are over the files' other lines.  Relative paths of a file are taken from its
// directory.  False with every refusal, each naming its file and line or its variable.
bool settle_options(const std::vector<std::string>& args, const std::vector<SettingsFile>& files,
                    const Getenv& env, Options& o, std::map<std::string, Origin>& origins,
                    std::vector<std::string>& errors);

// What `kvr350 config` shows: each key's value in force and its origin.  home and store_url
// are the home and the store as the program settled them; bench the bench's name without a
// setting (the host name).
std::vector<cli::SettingShown> settings_shown(const Options& o,
                                              const std::map<std::string, Origin>& origins,
                                              const std::string& home, const std::string& store_url,
                                              const std::string& bench);

}  // namespace app
