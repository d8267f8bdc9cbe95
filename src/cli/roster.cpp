// A roster read with libcsv and checked with the codeplug text's own rules.
#include "cli/roster.hpp"

#include <csv.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "codeplug/layout.hpp"
#include "codeplug/packer.hpp"
#include "platform/text.hpp"

namespace cli::text {

namespace {

constexpr const char* keys_hint =
    "a roster's columns are serial, then keys systems.N.GROUP.KEY as kvr350 export writes them";

// The file's records as libcsv gives them: fields of rows, the header first.
struct Records {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> open;  // the row being read
  static void field(void* s, std::size_t len, void* data) {
    static_cast<Records*>(data)->open.emplace_back(static_cast<const char*>(s), len);
  }
  static void end(int, void* data) {
    auto* r = static_cast<Records*>(data);
    r->rows.push_back(std::move(r->open));
    r->open.clear();
  }
};

// false with a refusal naming where the CSV breaks.
bool parse_csv(const std::string& bytes, Records& rec, RosterRefusal& bad) {
  csv_parser p;
  if (csv_init(&p, CSV_STRICT | CSV_STRICT_FINI) != 0) {
    bad = {1, 0, "", "no memory to read it"};
    return false;
  }
  // A spreadsheet's byte order mark is no part of the first column's name.
  const std::size_t from = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  const std::size_t len = bytes.size() - from;
  const bool read =
      csv_parse(&p, bytes.data() + from, len, Records::field, Records::end, &rec) == len &&
      csv_fini(&p, Records::field, Records::end, &rec) == 0;
  if (!read)
    bad = {static_cast<int>(rec.rows.size()) + 1, static_cast<int>(rec.open.size()) + 1, "",
           std::string("not CSV: ") + csv_strerror(csv_error(&p)) +
               " (a quote belongs only around a whole field, and a quote inside one is doubled)"};
  csv_free(&p);
  return read;
}

// The column a refusal of the text path belongs to: its own key, else the row's first value of
// the same group or system, else the row's first value.
int column_of(const Roster& roster, const RosterRow& row, const std::string& path) {
  const auto column = [&](const std::string& key) {
    const auto it = std::find(roster.keys.begin(), roster.keys.end(), key);
    return static_cast<int>(it - roster.keys.begin()) + 2;
  };
  for (const auto& [key, text] : row.values)
    if (key == path) return column(key);
  for (const auto& [key, text] : row.values)
    if (!path.empty() && key.starts_with(path + ".")) return column(key);
  return row.values.empty() ? 1 : column(row.values.front().first);
}

// The plan on a codeplug of no model: what can be told of the rows without a radio.
codeplug::State plan_without_radio(const std::string& plan) {
  codeplug::State cp;
  ImportRules rules;
  rules.keep_radio_own = true;
  // Values a model decides are refused here and checked on each radio.
  (void)apply_text(plan, cp, identity_of(cp), rules);
  return cp;
}

std::string value_text(const codeplug::State& cp, int n, const std::string& key) {
  return cli::text::value_text(codeplug::schema::row(key), cp, n);
}

// A refusal of the text path as a roster's refusal tells it: the key path, unless it is the
// column's own, then the reason.
std::string told(const Refusal& r, const std::string& column) {
  return (r.path.empty() || r.path == column ? "" : r.path + ": ") + r.why;
}

// The systems whose fleet map the plan decides for every radio: it names the system out of use,
// or in use with its system ID, size code and fleet.  In any other system those come from each
// radio, so a row's values there are checked, before a radio, only each by its own form.
std::set<int> systems_the_plan_decides(const std::string& plan) {
  std::set<int> decided;
  try {
    const YAML::Node systems = YAML::Load(plan)["systems"];
    if (!systems.IsMap()) return decided;
    for (int n = 1; n <= codeplug::layout::system_count; ++n) {
      const YAML::Node system = systems[std::to_string(n)];
      if (!system.IsMap()) continue;
      const YAML::Node in_use = system["in_use"], general = system["general"];
      if (!in_use.IsScalar()) continue;
      if (in_use.as<std::string>() != "true" ||
          (general.IsMap() && general["system_id"].IsScalar() && general["size_code"].IsScalar() &&
           general["fleet"].IsScalar()))
        decided.insert(n);
    }
  } catch (const YAML::Exception&) {
    // A plan that does not read decides nothing; its own refusal is told elsewhere.
  }
  return decided;
}

// The system number of a key path systems.N...., or 0.
int system_of(const std::string& path) {
  const std::string prefix = "systems.";
  if (!path.starts_with(prefix) || path.size() <= prefix.size()) return 0;
  const char n = path[prefix.size()];
  return n >= '1' && n <= '0' + codeplug::layout::system_count ? n - '0' : 0;
}

RosterRefusal as_roster_refusal(const Roster& roster, const RosterRow& row, const Refusal& r) {
  const int column = column_of(roster, row, r.path);
  const std::string name = column == 1 ? "serial" : roster.keys[column - 2];
  return {row.row, column, name, told(r, name)};
}

}  // namespace

const RosterRow* Roster::find(std::string_view serial) const {
  const std::string s = platform::trim(serial);
  const auto it =
      std::find_if(rows.begin(), rows.end(), [&s](const RosterRow& r) { return r.serial == s; });
  return it == rows.end() ? nullptr : &*it;
}

std::string RosterRefusal::text() const {
  std::string s = "row " + std::to_string(row);
  if (column > 0) s += ", column " + std::to_string(column);
  if (!name.empty()) s += " (" + name + ")";
  return s + ": " + why;
}

std::vector<RosterRefusal> read_roster(const std::string& bytes, Roster& out) {
  out.keys.clear();
  out.rows.clear();
  if (bytes.size() > max_text_bytes)
    return {{1, 0, "",
             "larger than " + std::to_string(max_text_bytes >> 20) +
                 " MiB: no roster of a shop is as large"}};
  Records rec;
  RosterRefusal bad;
  if (!parse_csv(bytes, rec, bad)) return {bad};
  if (rec.rows.empty())
    return {{1, 1, "", std::string("empty: the header is missing; ") + keys_hint}};

  std::vector<RosterRefusal> found;
  const std::vector<std::string>& header = rec.rows.front();
  std::vector<std::string> names;
  for (const std::string& h : header) names.push_back(platform::trim(h));
  if (names.front() != "serial")
    found.push_back(
        {1, 1, names.front(),
         "the first column is serial, the radio's serial number; " + std::string(keys_hint)});
  std::map<std::string, int> seen;
  for (std::size_t c = 1; c < names.size(); ++c) {
    const int column = static_cast<int>(c) + 1;
    const std::string& key = names[c];
    if (const auto [it, fresh] = seen.emplace(key, column); !fresh)
      found.push_back({1, column, key, "given twice (column " + std::to_string(it->second) + ")"});
    else if (!row_of_path(key))
      found.push_back({1, column, key, std::string("unknown key: ") + keys_hint});
    out.keys.push_back(key);
  }
  if (!found.empty()) return found;

  std::map<std::string, int> serials;
  for (std::size_t r = 1; r < rec.rows.size(); ++r) {
    const int row = static_cast<int>(r) + 1;
    const std::vector<std::string>& fields = rec.rows[r];
    if (fields.size() != names.size()) {
      const std::size_t c = std::min(fields.size(), names.size());
      found.push_back({row, static_cast<int>(c) + 1, c < names.size() ? names[c] : std::string(),
                       std::to_string(fields.size()) + " columns where the header has " +
                           std::to_string(names.size())});
      continue;
    }
    // A cell the records could not keep as it is (a NUL, bytes that are no UTF-8 text).
    bool stored = true;
    for (std::size_t c = 0; c < fields.size() && stored; ++c) {
      const std::string& f = fields[c];
      if (f.find('\0') == std::string::npos && platform::is_utf8(f)) continue;
      found.push_back({row, static_cast<int>(c) + 1, names[c],
                       f.find('\0') != std::string::npos
                           ? "holds a NUL character, which no value has"
                           : "is not UTF-8 text (save the roster as UTF-8)"});
      stored = false;
    }
    if (!stored) continue;
    RosterRow line;
    line.row = row;
    line.serial = platform::trim(fields[0]);
    if (line.serial.empty()) {
      found.push_back({row, 1, "serial", "empty: each row names its radio's serial number"});
      continue;
    }
    if (!platform::is_serial_number(line.serial)) {
      found.push_back({row, 1, "serial",
                       line.serial + " is no serial number a radio holds: at most " +
                           std::to_string(platform::max_serial_length) +
                           " letters, digits or ASCII signs, no blank"});
      continue;
    }
    if (const auto [it, fresh] = serials.emplace(line.serial, row); !fresh) {
      found.push_back({row, 1, "serial",
                       line.serial + " given twice (row " + std::to_string(it->second) + ")"});
      continue;
    }
    for (std::size_t c = 1; c < fields.size(); ++c)
      if (std::string v = platform::trim(fields[c]); !v.empty())
        line.values.emplace_back(names[c], std::move(v));
    out.rows.push_back(std::move(line));
  }
  return found;
}

std::vector<RosterRefusal> apply_roster_row(const Roster& roster, const RosterRow& row,
                                            codeplug::State& cp, const Identity& base,
                                            const ImportRules& rules) {
  std::vector<RosterRefusal> found;
  for (const Refusal& r : apply_values(row.values, cp, base, rules))
    found.push_back(as_roster_refusal(roster, row, r));
  return found;
}

std::vector<RosterRefusal> check_roster(const Roster& roster, const std::string& plan) {
  const codeplug::State planned = plan_without_radio(plan);
  const std::set<int> decided = systems_the_plan_decides(plan);
  ImportRules rules;
  rules.keep_radio_own = true;
  const Identity base = identity_of(planned);
  // What the plan alone leaves refused on no model is no fault of a row.
  std::set<std::string> plan_own;
  {
    codeplug::State cp = planned;
    for (const Refusal& r : apply_values({}, cp, base, rules))
      plan_own.insert(r.path + ": " + r.why);
  }

  struct Holder {
    int row;
    std::string path;
  };
  std::map<std::string, Holder> ids;  // the system and individual ID: the first row
  std::vector<RosterRefusal> found;
  for (const RosterRow& row : roster.rows) {
    RosterRow neutral = row;
    std::erase_if(neutral.values,
                  [&](const auto& kv) { return !row_of_path(kv.first)->on_model(planned); });
    codeplug::State cp = planned;
    std::vector<RosterRefusal> own;
    for (const Refusal& r : apply_values(neutral.values, cp, base, rules)) {
      // In a system each radio decides, only a value's own form is known before the radio.
      const int n = system_of(r.path);
      if (n != 0 && !decided.count(n) &&
          std::none_of(neutral.values.begin(), neutral.values.end(),
                       [&r](const auto& kv) { return kv.first == r.path; }))
        continue;
      RosterRefusal told_so = as_roster_refusal(roster, neutral, r);
      if (plan_own.count(told_so.why) == 0 &&
          plan_own.count(told_so.name + ": " + told_so.why) == 0)
        own.push_back(std::move(told_so));
    }
    if (!own.empty()) {
      found.insert(found.end(), own.begin(), own.end());
      continue;
    }
    for (int n = 1; n <= codeplug::layout::system_count; ++n) {
      const std::string path = "systems." + std::to_string(n) + ".general.individ_id";
      std::string where, individ;  // the system as the message names it, and the ID
      if (decided.count(n)) {
        if (!codeplug::system_in_use(cp, n)) continue;
        where =
            "system ID " + value_text(cp, n, "system_id") + ", fleet " + value_text(cp, n, "fleet");
        individ = value_text(cp, n, "individ_id");
      } else {
        // The system ID and fleet are each radio's own: two rows giving one ID in this system
        // clash on radios of one fleet, as a shop's radios of one system are.
        const auto given = std::find_if(row.values.begin(), row.values.end(),
                                        [&path](const auto& kv) { return kv.first == path; });
        if (given == row.values.end()) continue;
        std::string upper = given->second;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        const std::optional<long> id = platform::parse_hex(upper);
        if (!id) continue;
        where = "system " + std::to_string(n);
        individ = platform::hex_text(*id, 3);
      }
      const auto [it, fresh] = ids.emplace(where + "/" + individ, Holder{row.row, path});
      if (fresh || it->second.row == row.row) continue;
      const auto key = std::find(roster.keys.begin(), roster.keys.end(), path);
      found.push_back(
          {row.row, key == roster.keys.end() ? 0 : static_cast<int>(key - roster.keys.begin()) + 2,
           path,
           "individual ID " + individ + " in " + where + " is row " +
               std::to_string(it->second.row) + "'s too" +
               (it->second.path == path ? std::string() : " (" + it->second.path + ")") +
               (key == roster.keys.end() ? "; give each radio its own in a column " + path
                                         : std::string())});
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const RosterRefusal& a, const RosterRefusal& b) { return a.row < b.row; });
  return found;
}

}  // namespace cli::text
