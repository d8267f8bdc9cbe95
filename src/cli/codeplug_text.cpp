// The codeplug text: written from the schema's values in the schema's
// order, read back with yaml-cpp (a JSON text is YAML too) so that every
// refusal can name its line.
#include "cli/codeplug_text.hpp"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli/codeplug_text_rows.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/rules.hpp"
#include "codeplug/schema.hpp"
#include "platform/text.hpp"
#include "transfer/passes.hpp"

namespace cli::text {

using namespace rows;

namespace {

namespace L = codeplug::layout;

// A text another YAML reader could take for a truth value or a number that
// is not one is quoted: Y and N, digits with leading zeros.
bool needs_quotes(const std::string& v) {
  static const std::set<std::string> words = {"Y",  "N",   "y",    "n",     "yes",
                                              "no", "YES", "NO",   "on",    "off",
                                              "ON", "OFF", "true", "false", "null"};
  // The size test leaves a lone "0" plain. "0451" is quoted, because a reader could drop the zero
  // or read it as octal, while "451" and "0.5" stay as they are.
  return words.count(v) || (v.size() > 1 && v[0] == '0' && all_of(v, "0123456789"));
}

// Must follow YAML::Value, since it emits just the value. quoted forces the quotes where
// needs_quotes would not ask for them.
void scalar(YAML::Emitter& out, const std::string& v, bool quoted = false) {
  if (quoted || needs_quotes(v))
    out << YAML::DoubleQuoted << v;
  else
    out << v;
}

}  // namespace

// Trimmed because the import trims the text's values before comparing them with these, so padding
// in the stored fields is no difference.
Identity identity_of(const codeplug::State& cp) {
  Identity id;
  id.model = platform::trim(cp.model_text);
  id.serial = platform::trim(cp.codeplug_serial);
  // Left empty for a codeplug from disk; both writers then omit the key.
  if (!cp.from_disk) id.software_version = platform::trim(cp.radio_sw_version);
  return id;
}

// Only reads cp. Values come from text_of, the same function the import uses to work out the
// base's texts, so a line left unedited counts as no change. The emitter keeps state: each
// BeginMap needs its EndMap, and a comment goes out right after the value it explains.
std::string to_yaml(const codeplug::State& cp, const Identity& id, const std::string& source) {
  YAML::Emitter out;
  out.SetIndent(2);
  // A file name is any bytes; in a comment it must not end the line.
  std::string from = source;
  // The cast matters: iscntrl is undefined for a negative char, which a byte above 0x7F can be. A
  // name "a\nb" becomes "a?b".
  for (char& c : from)
    if (std::iscntrl(static_cast<unsigned char>(c))) c = '?';
  out << YAML::Comment("kvr350 codeplug of " + id.model + " serial " + id.serial +
                       (from.empty() ? std::string() : ", from " + from))
      << YAML::Newline;
  out << YAML::Comment(
             "The values are the texts of the screens; \"?\" keeps a stored code outside a list.")
      << YAML::Newline;
  out << YAML::BeginMap;
  out << YAML::Key << "format" << YAML::Value << format_name;
  out << YAML::Key << "identity" << YAML::Value << YAML::BeginMap;
  out << YAML::Key << "model" << YAML::Value << id.model
      << YAML::Comment("read-only: the codeplug's own, or left out");
  out << YAML::Key << "serial" << YAML::Value;
  // Quotes are forced because needs_quotes passes digits without a leading zero, such as 12345,
  // which another reader would take for a number.
  scalar(out, id.serial, true);
  out << YAML::Comment("read-only");
  if (!id.software_version.empty()) {
    out << YAML::Key << "software_version" << YAML::Value;
    scalar(out, id.software_version);
    out << YAML::Comment("read-only");
  }
  out << YAML::EndMap;

  out << YAML::Key << "systems" << YAML::Value << YAML::BeginMap;
  for (int n = 1; n <= L::system_count; ++n) {
    out << YAML::Key << n << YAML::Value << YAML::BeginMap;
    const bool in_use = codeplug::system_in_use(cp, n);
    out << YAML::Key << "in_use" << YAML::Value << in_use;
    if (n == 1) out << YAML::Comment("true or false");
    for (cs::Section section : cs::sections) {
      // A system out of use is written as in_use: false alone; the map opened for it is still
      // closed below.
      if (!in_use) break;
      if (!cs::section_present(section, cp)) continue;
      out << YAML::Key << std::string(cs::section_key(section)) << YAML::Value << YAML::BeginMap;
      for (const cs::Row* v : rows_of(section)) {
        if (!written(*v, cp, n)) continue;
        out << YAML::Key << v->key << YAML::Value;
        // Hexadecimal digits in quotes, so that no reader takes them for a number.
        scalar(out, text_of(*v, cp, n), v->codec == cs::Codec::hex);
        std::string a = allowed(*v, cp, n);
        // With allowed values "1 to 8" and a condition "when X", the comment reads "1 to 8;
        // applies when X"; without allowed values the separator is dropped.
        if (!v->shown_when.empty()) a += (a.empty() ? "" : "; ") + ("applies " + v->shown_when);
        if (!a.empty()) out << YAML::Comment(a);
      }
      out << YAML::EndMap;
    }
    out << YAML::EndMap;
  }
  out << YAML::EndMap;

  out << YAML::Key << "softpots" << YAML::Value << YAML::BeginMap;
  for (const cs::RadioRow* v : softpot_rows()) {
    // The import refuses a softpot the model lacks, so none is written. The 0 passed below stands
    // in for a system number, as softpots belong to the whole radio.
    if (!v->on_model(cp)) continue;
    out << YAML::Key << v->key << YAML::Value;
    scalar(out, text_of(*v, cp, 0));
    const std::string a = allowed(*v, cp, 0);
    out << YAML::Comment(a + (a.empty() ? "" : "; ") + "changed only with --softpots");
  }
  out << YAML::EndMap;
  out << YAML::EndMap;
  return std::string(out.c_str()) + "\n";
}

// Uses the same row filters as to_yaml, so both forms carry the same values, here without the
// comments. ordered_json keeps the order of insertion, where plain json would sort the keys.
std::string to_json(const codeplug::State& cp, const Identity& id) {
  using json = nlohmann::ordered_json;
  json doc;
  doc["format"] = format_name;
  doc["identity"]["model"] = id.model;
  doc["identity"]["serial"] = id.serial;
  if (!id.software_version.empty()) doc["identity"]["software_version"] = id.software_version;
  json systems = json::object();
  for (int n = 1; n <= L::system_count; ++n) {
    json s;
    s["in_use"] = codeplug::system_in_use(cp, n);
    if (s["in_use"])
      for (cs::Section section : cs::sections) {
        if (!cs::section_present(section, cp)) continue;
        // Made an object explicitly: a default json is null, and a section with no written rows
        // would then be refused on import as not a map.
        json values = json::object();
        for (const cs::Row* v : rows_of(section))
          if (written(*v, cp, n)) values[v->key] = text_of(*v, cp, n);
        s[std::string(cs::section_key(section))] = std::move(values);
      }
    systems[std::to_string(n)] = std::move(s);
  }
  doc["systems"] = std::move(systems);
  json pots = json::object();
  for (const cs::RadioRow* v : softpot_rows())
    if (v->on_model(cp)) pots[v->key] = text_of(*v, cp, 0);
  doc["softpots"] = std::move(pots);
  // With replace, bytes that are not valid UTF-8 come out as the replacement character; the
  // default handler would throw.
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace cli::text
