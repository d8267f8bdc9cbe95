// Arbitrary bytes as a settings file.  Nothing may crash; every refusal names a line of the
// text; a text taken gives only known keys, one a line, and the options it settles hold only
// values their own options take (the settings go nowhere the command line could not).
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/settings.hpp"
#include "fuzz_target.hpp"
#include "platform/text.hpp"

namespace {

const char* no_variable(const char*) { return nullptr; }

// The value an option's row takes again, on fresh options.
bool taken_again(const std::string& key, const std::string& value) {
  if (key == "name") return !platform::trim(value).empty();
  for (const auto& row : app::option_table()) {
    if (row.doc.name != "--" + key) continue;
    if (row.doc.value.empty()) return true;  // a flag: true or false, held as such
    app::Options fresh;
    std::string error;
    return row.set(fresh, key, value, error);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  const app::SettingsText t = app::read_settings_text(text);
  const auto& keys = app::setting_keys();
  for (const app::SettingRefusal& r : t.refusals) {
    fuzz_require(r.line >= 1 && r.line <= lines);
    fuzz_require(!r.text.empty());
  }
  int last = 0;
  for (const app::SettingLine& l : t.lines) {
    fuzz_require(l.line > last && l.line <= lines);
    last = l.line;
    fuzz_require(std::find(keys.begin(), keys.end(), l.key) != keys.end());
    fuzz_require(l.value.find('\n') == std::string::npos);
    fuzz_require(!l.in_bench || (!l.bench.empty() && l.key != "name"));
  }

  const std::string path = "/etc/kvr350/kvr350.conf";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"bench", "--name", "east"}}) {
    app::Options o;
    std::map<std::string, app::Origin> origins;
    std::vector<std::string> errors;
    const bool ok = app::settle_options(args, {{path, text}}, no_variable, o, origins, errors);
    fuzz_require(ok == errors.empty());
    if (!t.refusals.empty()) fuzz_require(!ok);
    for (const std::string& e : errors) fuzz_require(e.starts_with(path + ":"));
    if (!ok) continue;
    for (const auto& [key, from] : origins) {
      fuzz_require(from.kind == app::Origin::Kind::file && from.where == path);
      fuzz_require(from.line >= 1 && from.line <= lines);
      fuzz_require(taken_again(key, from.value));
    }
    if (o.bus_latency_ms) fuzz_require(*o.bus_latency_ms >= 0 && *o.bus_latency_ms <= 1000);
    fuzz_require(!o.port1.empty() && !o.port2.empty());
    if (o.db) fuzz_require(!o.db->empty());
    if (o.bench_name)
      fuzz_require(!o.bench_name->empty() && *o.bench_name == platform::trim(*o.bench_name));
    fuzz_require(o.command.empty() || o.command == args);
  }
  return 0;
}
