/*
 * Prints each setting in force with its value and the place it came from, as a JSON array or as
 * one tab-separated line per setting, in the order the Io lists them.
 */
#include "cli/config.hpp"

#include <nlohmann/json.hpp>
#include <ostream>

#include "cli/messages.hpp"
#include "platform/text.hpp"

namespace cli {

namespace {

using json = nlohmann::ordered_json;

// Where a setting came from: "file:PATH:LINE", "variable:NAME", "option:--NAME" or "default".
std::string origin_text(const SettingShown& s) {
  if (s.origin == "file") return "file:" + s.where + ":" + std::to_string(s.line);
  if (s.origin == "default") return s.origin;
  return s.origin + ":" + s.where;
}

}  // namespace

int run_config(App&, const Words& args, Io& io) {
  const bool as_json = args.has("--json");
  const std::vector<SettingShown> none;
  // Without a list in the Io, --json still prints an empty array and the plain form prints
  // nothing.
  const std::vector<SettingShown>& settings = io.settings ? *io.settings : none;
  if (as_json) {
    json all = json::array();
    for (const SettingShown& s : settings) {
      json j = {{"key", s.key}, {"value", s.value}, {"origin", s.origin}};
      // An empty bus-latency means the value depends on the device; null keeps a reader from
      // taking it for an empty text.
      if (s.key == "bus-latency" && s.value.empty()) j["value"] = nullptr;
      if (s.origin == "file") {
        j["file"] = s.where;
        j["line"] = s.line;
      } else if (s.origin != "default") {
        // The origin's own word becomes the key, so a setting from an option carries "option" with
        // the option's name.
        j[s.origin] = s.where;
      }
      all.push_back(std::move(j));
    }
    // Text from outside (a file's value, a name) is not always UTF-8: replaced, not thrown.
    io.out << all.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    return exit_ok;
  }
  for (const SettingShown& s : settings) {
    const std::string value = s.key == "bus-latency" && s.value.empty()
                                  ? "(20 on USB serial adapters and pseudo-terminals, else 0)"
                                  : s.value;
    io.out << platform::escape_controls(origin_text(s)) << "\t" << s.key << " = "
           << platform::escape_controls(value) << "\n";
  }
  return exit_ok;
}

}  // namespace cli
