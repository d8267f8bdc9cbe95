// The codeplug text's view of the schema's rows, shared by the text written and the text read.
#include "cli/codeplug_text_rows.hpp"

#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/rules.hpp"
#include "platform/text.hpp"

namespace cli::text {

namespace rows {

bool all_of(const std::string& s, const char* set) {
  return !s.empty() && s.find_first_not_of(set) == std::string::npos;
}

// The rows read the system through a SysRef, which points at a state the
// text form only reads.
cs::SysRef ref(const codeplug::State& cp, int n) { return {const_cast<codeplug::State*>(&cp), n}; }

// The screen shows the value of system n as the other values now stand (a
// failsoft channel only with failsoft BY FLEET, ...).
bool shown(const cs::Row& r, const codeplug::State& cp, int n) {
  return !r.shown || r.shown(ref(cp, n));
}

// Every value the model has is written: one its screen hides as the other
// values stand with a comment saying when it applies.
bool written(const cs::Row& r, const codeplug::State& cp, int n) {
  return r.on_model(cp) && (!r.shown_when.empty() || shown(r, cp, n));
}

// The text's rows of a section, in the schema's order.
std::vector<const cs::Row*> rows_of(cs::Section section) {
  std::vector<const cs::Row*> out;
  for (const cs::Row& r : cs::system_rows())
    if (r.section == section && in_text(r)) out.push_back(&r);
  return out;
}

std::vector<const cs::RadioRow*> softpot_rows() {
  std::vector<const cs::RadioRow*> out;
  for (const cs::RadioRow& r : cs::radio_rows())
    if (r.section == cs::RadioSection::softpots) out.push_back(&r);
  return out;
}

// The comment beside a value: its values or range for system n.
std::string allowed(const cs::Row& r, const codeplug::State& cp, int n) {
  return r.allowed(ref(cp, n));
}
std::string allowed(const cs::RadioRow& r, const codeplug::State&, int) {
  return std::to_string(r.lo) + " .. " + std::to_string(r.hi);
}

std::string text_of(const cs::Row& r, const codeplug::State& cp, int n) {
  return value_text(r, cp, n);
}
std::string text_of(const cs::RadioRow& r, const codeplug::State& cp, int) {
  return platform::trim(r.text(cp));
}

// A new text for system n, checked with the screen's rules and stored.
Verdict put(const cs::Row& r, codeplug::State& cp, int n, const std::string& t) {
  const cs::SysRef s = ref(cp, n);
  if (r.codec == cs::Codec::derived) {
    // Taken only as the value it is derived as.
    const Verdict ok = cs::check_call_alert(cp.rdb[n], t);
    if (ok.accepted) r.store(s, t);
    return ok;
  }
  const Verdict ok = r.take(s, t);
  if (!ok.accepted) return ok;
  r.store(s, ok.text);
  return Verdict::accept(platform::trim(ok.text));
}
Verdict put(const cs::RadioRow& r, codeplug::State& cp, int, const std::string& t) {
  const Verdict ok = r.check(t);
  if (!ok.accepted) return ok;
  r.store(cp, ok.text);
  return Verdict::accept(ok.text);
}

bool in_model_systems(const codeplug::State& cp, int n) {
  const codeplug::Model* m = codeplug::find_model(cp.model_text);
  return !m || n <= m->systems;
}

}  // namespace rows

using namespace rows;
namespace L = codeplug::layout;

bool in_text(const cs::Row& r) { return !r.label.empty() && r.key != "valid_system"; }

const cs::Row* row_of_path(const std::string& path) {
  const std::string prefix = "systems.";
  if (!path.starts_with(prefix) || path.size() < prefix.size() + 2) return nullptr;
  const char n = path[prefix.size()];
  if (n < '1' || n > '0' + L::system_count || path[prefix.size() + 1] != '.') return nullptr;
  const std::string rest = path.substr(prefix.size() + 2);
  for (cs::Section section : cs::sections) {
    const std::string key(cs::section_key(section));
    if (!rest.starts_with(key + ".")) continue;
    for (const cs::Row* r : rows_of(section))
      if (rest.substr(key.size() + 1) == r->key) return r;
  }
  return nullptr;
}

std::string value_text(const cs::Row& r, const codeplug::State& cp, int n) {
  return platform::trim(r.text(ref(cp, n)));
}

}  // namespace cli::text
