#include "app/settings.hpp"

#include <ini.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/text.hpp"
#include "store/sql.hpp"

namespace app {

namespace {

namespace fs = std::filesystem;

// Without the blanks at its ends (a view of the same text).
std::string_view blanks_off(std::string_view s) {
  const std::size_t from = s.find_first_not_of(" \t");
  if (from == std::string_view::npos) return {};
  return s.substr(from, s.find_last_not_of(" \t") - from + 1);
}

// A section line's bench: [bench "NAME"] or [bench NAME]; nothing when it is another section.
std::optional<std::string> bench_of_section(std::string_view inner) {
  inner = blanks_off(inner);
  if (!inner.starts_with("bench") || inner.size() < 6 || (inner[5] != ' ' && inner[5] != '\t'))
    return std::nullopt;
  std::string_view name = blanks_off(inner.substr(5));
  if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
    name = name.substr(1, name.size() - 2);
  if (blanks_off(name).empty() || name.find_first_of("\"[]") != std::string_view::npos)
    return std::nullopt;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
  return std::string(name);
}

constexpr const char* refused_section = "\x01";  // a section refused: its keys are not taken

// The text read a line at a time for the INI reader.  Each line is looked at first: its
// leading blanks go (an indented line is a line of its own, not a value's continuation), a
// section is one this program knows, a line that is no "key = value", section or comment is
// refused here with its line, and what the INI reader is given is then always well formed.
struct Reader {
  std::string_view text;
  std::size_t at = 0;
  int line = 0;
  std::string given;  // what the reader was given for the line
  SettingsText* out = nullptr;
  std::string bench;  // the section's
  bool in_bench = false;

  void refuse(std::string why) { out->refusals.push_back({line, std::move(why)}); }

  // The next line for a buffer of size bytes; nullptr at the end.
  char* next(char* buffer, int size) {
    if (at >= text.size()) return nullptr;
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(at, end - at);
    at = end + 1;
    ++line;
    if (line == 1 && l.starts_with("\xEF\xBB\xBF")) l.remove_prefix(3);
    if (l.ends_with('\r')) l.remove_suffix(1);
    const std::string_view body = blanks_off(l);
    given = "\n";
    if (body.empty() || body[0] == '#' || body[0] == ';') {
    } else if (body.find('\0') != std::string_view::npos) {
      refuse("a NUL byte is no text");
    } else if (body.size() + 2 > static_cast<std::size_t>(size)) {
      refuse("line too long (at most " + std::to_string(size - 2) + " characters)");
    } else if (body[0] == '[') {
      const std::size_t close = body.rfind(']');
      const std::string_view after =
          close == std::string_view::npos ? "" : blanks_off(body.substr(close + 1));
      const std::optional<std::string> b = close == std::string_view::npos
                                               ? std::nullopt
                                               : bench_of_section(body.substr(1, close - 1));
      if (close == std::string_view::npos || !(after.empty() || after[0] == '#' || after[0] == ';'))
        refuse("a section is [bench \"NAME\"] on a line of its own");
      else if (!b)
        refuse("unknown section " + platform::escape_controls(body.substr(0, close + 1)) +
               " (the only one is [bench \"NAME\"])");
      given = b ? "[b]\n" : std::string("[") + refused_section + "]\n";
      in_bench = true;
      bench = b.value_or("");
    } else if (const std::size_t eq = body.find('='); eq == 0 || eq == std::string_view::npos ||
                                                      body.substr(0, eq).find(':') != body.npos) {
      refuse("not a setting (key = value), a [bench \"NAME\"] section or a comment");
    } else {
      given = std::string(body) + "\n";
    }
    std::memcpy(buffer, given.data(), given.size() + 1);
    return buffer;
  }
};

char* read_line(char* buffer, int size, void* stream) {
  return static_cast<Reader*>(stream)->next(buffer, size);
}

int take_line(void* user, const char* section, const char* key, const char* value) {
  Reader& r = *static_cast<Reader*>(user);
  if (std::string_view(section) == refused_section) return 1;
  const std::string k = key;
  const auto& keys = setting_keys();
  if (std::find(keys.begin(), keys.end(), k) == keys.end()) {
    r.refuse("unknown key '" + platform::escape_controls(k) + "'");
    return 1;
  }
  if (r.in_bench && k == "name") {
    r.refuse("a [bench \"NAME\"] section takes no name: its NAME is the bench's");
    return 1;
  }
  std::string v = value;
  if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
  r.out->lines.push_back({r.line, r.in_bench, r.bench, k, v});
  return 1;
}

using Row = platform::Option<Options>;

const Row* row_of(const std::string& key) {
  for (const Row& row : option_table())
    if (row.doc.name == "--" + key) return &row;
  return nullptr;
}

// A flag's value: true or false (yes/no, on/off, 1/0).
std::optional<bool> flag_value(std::string v) {
  for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* t : {"true", "yes", "on", "1"})
    if (v == t) return true;
  for (const char* f : {"false", "no", "off", "0"})
    if (v == f) return false;
  return std::nullopt;
}

// The bench named on the command line (bench --name NAME); empty when none.
std::string bench_named(const std::vector<std::string>& command) {
  if (command.empty() || command[0] != "bench") return {};
  for (std::size_t i = 1; i + 1 < command.size(); ++i)
    if (command[i] == "--name") return platform::trim(command[i + 1]);
  return {};
}

// Settings taken one at a time, each through its option's row.  Flags are held until all are
// in: a later "false" undoes an earlier "true".
struct Settler {
  Options& o;
  std::map<std::string, Origin>& origins;
  std::vector<std::string>& errors;
  std::map<std::string, bool> flags;

  // where: "FILE:LINE" or the variable, for a refusal.
  void take(const std::string& key, const std::string& value, const Origin& from,
            const std::string& where) {
    std::string error;
    const auto refuse = [&](const std::string& why) {
      errors.push_back(platform::escape_controls(where + ": " + key + ": " + why));
    };
    if (key == "name") {
      if (platform::trim(value).empty()) return refuse("a bench's name is not blank");
      o.bench_name = platform::trim(value);
    } else if (const Row* row = row_of(key); !row) {
      return refuse("not a setting");
    } else if (row->doc.value.empty()) {
      const std::optional<bool> f = flag_value(value);
      if (!f) return refuse("true or false, not '" + value + "'");
      flags[key] = *f;
    } else if (!row->set(o, key, value, error)) {
      return refuse(error);
    }
    origins[key] = from;
  }

  void settle_flags() {
    for (const auto& [key, on] : flags) {
      std::string error;
      if (on) (void)row_of(key)->set(o, key, "", error);
    }
  }
};

}  // namespace

const std::vector<std::string>& setting_keys() {
  // The options' rows that are settings, and the bench's name (an option of bench's own).
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (const Row& row : option_table())
      if (row.doc.setting) k.push_back(row.doc.name.substr(2));
    k.push_back("name");
    return k;
  }();
  return keys;
}

std::string setting_variable(const std::string& key) {
  std::string v = "KVR350_";
  for (const char c : key)
    v += c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return v;
}

SettingsText read_settings_text(std::string_view text) {
  SettingsText out;
  Reader r;
  r.text = text;
  r.out = &out;
  const int status = ini_parse_stream(read_line, &r, take_line, &r);
  // Every line the INI reader would refuse was refused above; one it still refuses is told too.
  if (status > 0 && std::none_of(out.refusals.begin(), out.refusals.end(),
                                 [status](const SettingRefusal& f) { return f.line == status; })) {
    out.refusals.push_back({status, "not a setting (key = value)"});
    std::stable_sort(
        out.refusals.begin(), out.refusals.end(),
        [](const SettingRefusal& a, const SettingRefusal& b) { return a.line < b.line; });
  } else if (status < 0) {
    out.refusals.push_back({0, "cannot be read"});
  }
  return out;
}

std::vector<std::string> settings_paths(const Getenv& env) {
  std::vector<std::string> paths = {"/etc/kvr350/kvr350.conf"};
  const char* x = env("XDG_CONFIG_HOME");
  const char* h = env("HOME");
  // As the base directory rules say: a relative XDG_CONFIG_HOME is ignored.
  if (x && *x == '/')
    paths.push_back((fs::path(x) / "kvr350" / "kvr350.conf").string());
  else if (h && *h)
    paths.push_back((fs::path(h) / ".config" / "kvr350" / "kvr350.conf").string());
  return paths;
}

bool read_settings_files(const std::vector<std::string>& paths, std::vector<SettingsFile>& files,
                         std::string& error) {
  for (const std::string& p : paths) {
    std::error_code ec;
    if (!fs::exists(p, ec)) continue;
    errno = 0;
    std::ifstream in(p, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad() || fs::is_directory(p, ec)) {
      error = "cannot read the settings file " + p + ": " +
              (fs::is_directory(p, ec) ? "a directory" : std::strerror(errno ? errno : EIO));
      return false;
    }
    files.push_back({p, text.str()});
  }
  return true;
}

bool settle_options(const std::vector<std::string>& args, const std::vector<SettingsFile>& files,
                    const Getenv& env, Options& o, std::map<std::string, Origin>& origins,
                    std::vector<std::string>& errors) {
  std::vector<SettingsText> texts;
  for (const SettingsFile& f : files) {
    texts.push_back(read_settings_text(f.text));
    for (const SettingRefusal& r : texts.back().refusals)
      errors.push_back(
          platform::escape_controls(f.path + ":" + std::to_string(r.line) + ": " + r.text));
  }
  if (!errors.empty()) return false;

  // Whose [bench "NAME"] sections count: the bench's named on the command line, else the name
  // setting's.
  Options given;
  std::string error;
  (void)parse_options(args, given, error);
  std::string bench = bench_named(given.command);
  if (bench.empty()) {
    for (const SettingsText& t : texts)
      for (const SettingLine& l : t.lines)
        if (!l.in_bench && l.key == "name") bench = platform::trim(l.value);
    if (const char* v = env(setting_variable("name").c_str()); v && *v) bench = platform::trim(v);
  }

  Settler settler{o, origins, errors, {}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (const SettingLine& l : texts[i].lines) {
      if (l.in_bench && l.bench != bench) continue;
      settler.take(l.key, l.value, {Origin::Kind::file, files[i].path, l.line, l.value},
                   files[i].path + ":" + std::to_string(l.line));
    }
    // A file's relative paths are its directory's: the settings mean the same from wherever
    // the program is started.
    resolve_paths(o, fs::path(files[i].path).parent_path());
  }
  for (const std::string& key : setting_keys()) {
    const std::string var = setting_variable(key);
    if (const char* v = env(var.c_str()); v && *v)
      settler.take(key, v, {Origin::Kind::variable, var, 0, v}, var);
  }
  if (!errors.empty()) return false;
  settler.settle_flags();
  // The command line over everything (it was read once already, so it is good).
  if (!parse_options(args, o, error)) {
    errors.push_back(error);
    return false;
  }
  for (const auto& [key, value] : o.named)
    origins[key] = {Origin::Kind::option, "--" + key, 0, value};
  return true;
}

std::vector<cli::SettingShown> settings_shown(const Options& o,
                                              const std::map<std::string, Origin>& origins,
                                              const std::string& home, const std::string& store_url,
                                              const std::string& bench) {
  static const char* kinds[] = {"default", "file", "variable", "option"};
  std::vector<cli::SettingShown> shown;
  for (const std::string& key : setting_keys()) {
    const auto it = origins.find(key);
    const Origin from = it == origins.end() ? Origin{} : it->second;
    std::string value = from.value;
    if (key == "home") {
      value = home;
    } else if (key == "db") {
      value = store::sql::shown_url(store_url);
    } else if (key == "port1") {
      value = o.port1;
    } else if (key == "port2") {
      value = o.port2;
    } else if (key == "name") {
      value = o.bench_name.value_or(bench);
    } else if (key == "no-beep" || key == "mono") {
      value = (key == "mono" ? o.mono : o.no_beep) ? "true" : "false";
    } else if (key == "printer" && it == origins.end()) {
      value = "dir:PRINT";
    }
    shown.push_back({key, value, kinds[static_cast<int>(from.kind)], from.where, from.line});
  }
  return shown;
}

}  // namespace app
