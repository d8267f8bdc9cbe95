// The codeplug text read back with yaml-cpp (a JSON text is YAML too), so that every refusal
// can name its line, onto a codeplug with the screens' rules.
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "cli/codeplug_text.hpp"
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
}  // namespace

std::string Refusal::text() const {
  if (path.empty() && line <= 0) return why;
  std::string s = path;
  if (line > 0)
    s += (s.empty() ? "line " : " (line ") + std::to_string(line) + (s.empty() ? "" : ")");
  return s + ": " + why;
}

namespace {

int line_of(const YAML::Node& n) {
  const YAML::Mark m = n.Mark();
  return m.line >= 0 ? m.line + 1 : 0;
}

// What the text is as YAML, before a node is built: one document, a
// depth and a number of nodes a codeplug text can have, no merge keys.
struct Shape : YAML::EventHandler {
  struct Bad {
    YAML::Mark mark;
    std::string why;
  };
  struct Open {
    bool map;
    bool at_key;
  };
  std::vector<Open> open;
  std::size_t nodes = 0;

  void node(const YAML::Mark& m) {
    if (++nodes > max_text_nodes)
      throw Bad{m, "more than " + std::to_string(max_text_nodes) +
                       " values: no codeplug text has as many"};
    if (!open.empty() && open.back().map) open.back().at_key = !open.back().at_key;
  }
  bool at_key() const { return !open.empty() && open.back().map && open.back().at_key; }
  void start(const YAML::Mark& m, bool map) {
    node(m);
    if (open.size() >= max_text_depth)
      throw Bad{m, "nested deeper than " + std::to_string(max_text_depth) +
                       " levels: a codeplug text has 4"};
    open.push_back({map, false});
  }
  YAML::Mark document;  // where the last one began
  void OnDocumentStart(const YAML::Mark& m) override { document = m; }
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark& m, YAML::anchor_t) override { node(m); }
  void OnAlias(const YAML::Mark& m, YAML::anchor_t) override { node(m); }
  void OnScalar(const YAML::Mark& m, const std::string& tag, YAML::anchor_t,
                const std::string& value) override {
    node(m);
    if (at_key() && value == "<<" && tag == "?")
      throw Bad{m, "a YAML merge key (<<) is not taken: write the values out"};
  }
  void OnSequenceStart(const YAML::Mark& m, const std::string&, YAML::anchor_t,
                       YAML::EmitterStyle::value) override {
    start(m, false);
  }
  void OnMapStart(const YAML::Mark& m, const std::string&, YAML::anchor_t,
                  YAML::EmitterStyle::value) override {
    start(m, true);
  }
  void OnSequenceEnd() override { open.pop_back(); }
  void OnMapEnd() override { open.pop_back(); }
};

std::string joined(const Verdict& v) {
  const std::string a = platform::trim(v.why1), b = platform::trim(v.why2);
  return b.empty() ? a : a + " " + b;
}

// The rule of a section's screen, left on the texts it would hold: those
// named (by key, as accepted) over those of loaded, the codeplug as the
// screen found it.
std::optional<cs::Inconsistency> leaving(const codeplug::State& loaded, int n, cs::Section section,
                                         const std::map<std::string, std::string>& named) {
  if (!cs::section_present(section, loaded)) return std::nullopt;
  return cs::leaving_rule(section, [&](std::string_view key) {
    if (const auto it = named.find(std::string(key)); it != named.end()) return it->second;
    return platform::trim(cs::row(key).text(ref(loaded, n)));
  });
}

// The walk over one text, gathering refusals.
class Reader {
 public:
  Reader(codeplug::State& cp, const Identity& base, const ImportRules& rules)
      : cp_(cp), base_(base), rules_(rules), base_cp_(cp) {}

  void document(const YAML::Node& root) {
    if (!root.IsMap()) {
      refuse("", root,
             std::string("not a codeplug text: a map of format, identity, systems and "
                         "softpots, as kvr350 export writes it"));
      return;
    }
    bool format_seen = false;
    for (const auto& [key, value] : members("", root)) {
      if (key == "format") {
        format_seen = true;
        if (!value.IsScalar() || value.Scalar() != format_name)
          refuse("format", value, std::string("this program reads ") + format_name);
      } else if (key == "identity") {
        identity(value);
      } else if (key == "systems") {
        systems(value);
      } else if (key == "softpots") {
        softpots(value);
      } else {
        unknown(key, value);
      }
    }
    if (!format_seen)
      refuse("format", root, std::string("missing: the text begins with format: ") + format_name);
    if (!refusals.empty()) return;
    fleet_maps();
  }

  std::vector<Refusal> refusals;

 private:
  struct Member {
    std::string key;
    YAML::Node value;
  };

  void refuse(const std::string& path, const YAML::Node& at, const std::string& why) {
    refusals.push_back({path, line_of(at), why});
  }
  void unknown(const std::string& path, const YAML::Node& at) { refuse(path, at, "unknown key"); }

  // The members of a map in the order written; a key given twice is
  // refused.
  std::vector<Member> members(const std::string& path, const YAML::Node& map) {
    std::vector<Member> out;
    std::set<std::string> seen;
    for (auto it = map.begin(); it != map.end(); ++it) {
      const std::string key = it->first.IsScalar() ? it->first.Scalar() : std::string("?");
      const std::string full = path.empty() ? key : path + "." + key;
      if (!seen.insert(key).second) {
        refuse(full, it->first, "given twice");
        continue;
      }
      out.push_back({key, it->second});
    }
    return out;
  }

  bool is_map(const std::string& path, const YAML::Node& n) {
    if (n.IsMap()) return true;
    refuse(path, n, "should be a map of keys and values");
    return false;
  }

  // The scalar text of a value, or a refusal.
  bool value_text(const std::string& path, const YAML::Node& n, std::string& out) {
    if (!n.IsScalar()) {
      refuse(path, n, "should be a single value");
      return false;
    }
    out = platform::trim(n.Scalar());
    return true;
  }

  void identity(const YAML::Node& node) {
    if (!is_map("identity", node)) return;
    for (const auto& [key, value] : members("identity", node)) {
      const std::string path = "identity." + key;
      const std::string* ours = key == "model"              ? &base_.model
                                : key == "serial"           ? &base_.serial
                                : key == "software_version" ? &base_.software_version
                                                            : nullptr;
      if (!ours) {
        unknown(path, value);
        continue;
      }
      // A radio of the fleet keeps its own serial number and version.
      if (rules_.keep_radio_own && key != "model") continue;
      std::string t;
      if (value.IsNull()) continue;
      if (!value_text(path, value, t)) continue;
      if (t == *ours) continue;
      refuse(path, value,
             ours->empty()
                 ? "read-only: the codeplug keeps none; leave it out"
                 : "read-only: the codeplug's is " + *ours + "; leave it out or give " + *ours);
    }
  }

  void systems(const YAML::Node& node) {
    if (!is_map("systems", node)) return;
    for (const auto& [key, value] : members("systems", node)) {
      const bool number = key.size() == 1 && key[0] >= '1' && key[0] <= '0' + L::system_count;
      if (!number) {
        unknown("systems." + key, value);
        continue;
      }
      system(key[0] - '0', value);
    }
  }

  void system(int n, const YAML::Node& node) {
    const std::string path = "systems." + std::to_string(n);
    if (!is_map(path, node)) return;
    lines_[path] = line_of(node);
    std::map<std::string, YAML::Node> groups;
    for (const Member& m : members(path, node)) {
      if (m.key == "in_use") {
        in_use(n, path + ".in_use", m.value);
        continue;
      }
      const auto g = std::find_if(std::begin(cs::sections), std::end(cs::sections),
                                  [&m](cs::Section x) { return cs::section_key(x) == m.key; });
      if (g == std::end(cs::sections))
        unknown(path + "." + m.key, m.value);
      else
        groups[m.key] = m.value;
    }
    // In the schema's order: a value that decides what another one means
    // (channel type, failsoft type, size code) goes first.
    const codeplug::sys_rec before = cp_.rdb[n];
    for (cs::Section section : cs::sections) {
      const std::string key(cs::section_key(section));
      const auto it = groups.find(key);
      if (it == groups.end()) continue;
      const std::string gpath = path + "." + key;
      if (!codeplug::system_in_use(cp_, n)) {
        // A whole export with only in_use: false edited still holds the system's values.
        if (!as_exported(rows_of(section), n, it->second))
          refuse(gpath, it->second, "THIS SYSTEM IS INVALID! (in_use: true puts it into use)");
        continue;
      }
      lines_[gpath] = line_of(it->second);
      if (!is_map(gpath, it->second)) continue;
      // As the group's screen: loaded, edited, then its rule when it is left.
      const codeplug::State loaded = cp_;
      const std::size_t refused_before = refusals.size();
      const std::map<std::string, std::string> named =
          values(gpath, rows_of(section), n, it->second, false);
      if (refusals.size() != refused_before || named.empty()) continue;
      if (const auto bad = leaving(loaded, n, section, named)) {
        std::string at = gpath + "." + bad->key;
        auto line = lines_.find(at);
        if (line == lines_.end()) line = lines_.find(at = gpath);
        refusals.push_back({at, line == lines_.end() ? 0 : line->second,
                            joined(Verdict::reject(bad->why1, bad->why2))});
      }
    }
    if (codeplug::system_in_use(cp_, n)) cs::settle_call_alert(cp_, n, before);
  }

  // The group's map says what the export of the base says of a system the base has in use:
  // each member a value of the group, "?" or the base's text.
  bool as_exported(const std::vector<const cs::Row*>& rows, int n, const YAML::Node& map) const {
    if (!codeplug::system_in_use(base_cp_, n) || !map.IsMap()) return false;
    for (auto it = map.begin(); it != map.end(); ++it) {
      if (!it->first.IsScalar() || !it->second.IsScalar()) return false;
      const auto row = std::find_if(rows.begin(), rows.end(), [&it](const cs::Row* r) {
        return r->key == it->first.Scalar();
      });
      if (row == rows.end()) return false;
      const std::string t = platform::trim(it->second.Scalar());
      if (!all_of(t, "?") && cs::typed_text(t) != text_of(**row, base_cp_, n)) return false;
    }
    return true;
  }

  void in_use(int n, const std::string& path, const YAML::Node& value) {
    bool want = false;
    if (!value.IsScalar() || !YAML::convert<bool>::decode(value, want)) {
      refuse(path, value, "should be true or false");
      return;
    }
    if (want == codeplug::system_in_use(cp_, n)) return;
    if (!want) {
      cs::put_out_of_use(cp_, n);
      return;
    }
    if (!in_model_systems(cp_, n)) {
      const codeplug::Model* m = codeplug::find_model(cp_.model_text);
      refuse(path, value,
             "You cannot make this system valid. Number of systems supported is " +
                 std::to_string(m ? m->systems : 6));
      return;
    }
    cs::put_in_use(cp_, n);
    // What the text then gives is compared with the new system's values.
    base_cp_.rdb[n] = cp_.rdb[n];
    codeplug::mark_in_use(base_cp_, n);
  }

  // The named values of one map, in the order of the schema's rows; those
  // that change something, as accepted.  A value equal to what the export
  // of the base says is taken as not named, so that a whole export edited
  // in one place is that one edit.
  template <class Row>
  std::map<std::string, std::string> values(const std::string& path,
                                            const std::vector<const Row*>& rows, int n,
                                            const YAML::Node& map, bool softpots) {
    std::map<std::string, std::string> named;
    const std::vector<Member> given = members(path, map);
    for (const Row* r : rows) {
      const Row& row = *r;
      const auto it = std::find_if(given.begin(), given.end(),
                                   [&row](const Member& m) { return m.key == row.key; });
      if (it == given.end()) continue;
      const std::string vpath = path + "." + row.key;
      lines_[vpath] = line_of(it->value);
      std::string t;
      if (!value_text(vpath, it->value, t)) continue;
      if (!row.on_model(cp_)) {
        refuse(vpath, it->value, "the " + base_.model + " has no such value");
        continue;
      }
      // "?" keeps a code outside the list; the base's text is no change.
      if (all_of(t, "?") || cs::typed_text(t) == text_of(row, base_cp_, n)) continue;
      if (softpots && !rules_.softpots) {
        refuse(vpath, it->value,
               "the softpots change only with --softpots (the radio's alignment)");
        continue;
      }
      if (!softpots && !shown_now(row, n)) {
        refuse(vpath, it->value, "not on the screen with the values above" + shown_when_of(row));
        continue;
      }
      const Verdict v = put(row, cp_, n, t);
      if (!v.accepted)
        refuse(vpath, it->value, joined(v));
      else
        named[row.key] = v.text;
    }
    for (const Member& m : given)
      if (std::none_of(rows.begin(), rows.end(), [&m](const Row* r) { return r->key == m.key; }))
        unknown(path + "." + m.key, m.value);
    return named;
  }

  void softpots(const YAML::Node& node) {
    if (!is_map("softpots", node)) return;
    // A radio of the fleet keeps its own alignment.
    if (rules_.keep_radio_own) return;
    const std::size_t before = refusals.size();
    values("softpots", softpot_rows(), 0, node, true);
    if (refusals.size() != before) return;
    if (const Verdict v = cs::softpots_rule(cp_.cur_rab); !v.accepted)
      refuse("softpots", node, joined(v));
  }

  // Whatever F7 and F8 would still refuse, one refusal per window they show, in its words, at
  // the value the screen's cursor goes to (the size code of the address).
  void fleet_maps() {
    using Fault = transfer::ConsistencyFault;
    for (const transfer::ConsistencyProblem& p : transfer::consistency_problems(cp_)) {
      const bool general = p.fault == Fault::general || p.fault == Fault::general_size_code;
      const std::string system = "systems." + std::to_string(p.system);
      const std::string group = system + (general ? ".general" : ".emergency");
      const std::string path = group + (general ? ".size_code" : ".emrg_default_size_code");
      int line = 0;
      for (const std::string& at : {path, group, system})
        if (const auto it = lines_.find(at); it != lines_.end()) {
          line = it->second;
          break;
        }
      std::string why, word;
      for (const std::string& l : transfer::consistency_window_text(p.fault, p.system).lines)
        for (std::istringstream words(l); words >> word;) why += (why.empty() ? "" : " ") + word;
      refusals.push_back({path, line, why});
    }
  }

  // Whether the screen shows a system's value now; the softpots are always shown.
  bool shown_now(const cs::Row& r, int n) const { return shown(r, cp_, n); }
  bool shown_now(const cs::RadioRow&, int) const { return true; }
  static std::string shown_when_of(const cs::Row& r) {
    return r.shown_when.empty() ? std::string() : ": it applies " + r.shown_when;
  }
  static std::string shown_when_of(const cs::RadioRow&) { return {}; }

  codeplug::State& cp_;
  const Identity& base_;
  const ImportRules& rules_;
  codeplug::State base_cp_;           // what the export of the base says
  std::map<std::string, int> lines_;  // of the keys the text names
};

// The walk over a document's nodes; the refusals in the order of their lines.
std::vector<Refusal> read_document(const YAML::Node& root, codeplug::State& cp,
                                   const Identity& base, const ImportRules& rules) {
  Reader r(cp, base, rules);
  try {
    r.document(root);
  } catch (const YAML::Exception& e) {
    r.refusals.push_back({"", e.mark.line >= 0 ? e.mark.line + 1 : 0, e.msg});
  }
  std::stable_sort(r.refusals.begin(), r.refusals.end(),
                   [](const Refusal& a, const Refusal& b) { return a.line < b.line; });
  return r.refusals;
}

}  // namespace

std::vector<Refusal> apply_text(const std::string& text, codeplug::State& cp, const Identity& base,
                                const ImportRules& rules) {
  if (text.size() > max_text_bytes)
    return {{"", 0,
             "larger than " + std::to_string(max_text_bytes >> 20) +
                 " MiB: no codeplug text is as large"}};
  YAML::Node root;
  try {
    std::istringstream in(text);
    YAML::Parser parser(in);
    Shape shape;
    parser.HandleNextDocument(shape);
    if (parser.HandleNextDocument(shape))
      return {{"", shape.document.line >= 0 ? shape.document.line + 1 : 0,
               "a second YAML document: a codeplug text is one document"}};
  } catch (const Shape::Bad& b) {
    return {{"", b.mark.line >= 0 ? b.mark.line + 1 : 0, b.why}};
  } catch (const YAML::ParserException& e) {
    return {{"", e.mark.line >= 0 ? e.mark.line + 1 : 0, "not YAML: " + e.msg}};
  }
  try {
    root = YAML::Load(text);
  } catch (const YAML::ParserException& e) {
    return {{"", e.mark.line >= 0 ? e.mark.line + 1 : 0, "not YAML: " + e.msg}};
  }
  return read_document(root, cp, base, rules);
}

std::vector<Refusal> apply_values(const KeyedValues& values, codeplug::State& cp,
                                  const Identity& base, const ImportRules& rules) {
  // The document such a text would be, built as nodes: no text to quote or parse.
  YAML::Node root(YAML::NodeType::Map);
  root["format"] = format_name;
  for (const auto& [path, text] : values) {
    std::vector<std::string> keys;
    for (std::size_t from = 0;;) {
      const std::size_t dot = path.find('.', from);
      keys.push_back(path.substr(from, dot - from));
      if (dot == std::string::npos) break;
      from = dot + 1;
    }
    // Each step a map made on first use; the last key takes the text.
    std::vector<YAML::Node> chain{root};
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) chain.push_back(chain.back()[keys[i]]);
    chain.back()[keys.back()] = text;
  }
  return read_document(root, cp, base, rules);
}

}  // namespace cli::text
