// The text's values are the schema's rows: a system's rows by screen, the
// softpots of the radio's rows.  Only the screens' own furniture stays out:
// VALID SYSTEM (the text's in_use) and the tone shown beside the connect
// tone.
#include "cli/text_schema.hpp"

#include <algorithm>

#include "codeplug/layout.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/rules.hpp"
#include "codeplug/schema.hpp"
#include "platform/text.hpp"

namespace cli::text {

namespace {

namespace cs = codeplug::schema;

// The rows read the system through a SysRef, which points at a state the
// text form only reads.
cs::SysRef ref(const codeplug::State& cp, int n) { return {const_cast<codeplug::State*>(&cp), n}; }

bool left_out(const cs::Row& r) { return r.label.empty() || r.key == "valid_system"; }

Value system_value(const cs::Row& r) {
  Value v;
  v.key = r.key;
  v.quoted = r.codec == cs::Codec::hex;
  v.shown_when = r.shown_when;
  v.allowed = [&r](const codeplug::State& cp, int n) { return r.allowed(ref(cp, n)); };
  v.on_model = [&r](const codeplug::State& cp) { return r.on_model(cp); };
  v.shown = [&r](const codeplug::State& cp, int n) { return !r.shown || r.shown(ref(cp, n)); };
  v.text = [&r](const codeplug::State& cp, int n) { return platform::trim(r.text(ref(cp, n))); };
  if (r.codec == cs::Codec::derived) {
    // Taken only as the value it is derived as.
    v.put = [&r](codeplug::State& cp, int n, const std::string& t) {
      const Verdict ok = cs::check_call_alert(cp.rdb[n], t);
      if (ok.accepted) r.store(ref(cp, n), t);
      return ok;
    };
    return v;
  }
  v.put = [&r](codeplug::State& cp, int n, const std::string& t) {
    const cs::SysRef s = ref(cp, n);
    const Verdict ok = r.take(s, t);
    if (!ok.accepted) return ok;
    r.store(s, ok.text);
    return Verdict::accept(platform::trim(ok.text));
  };
  return v;
}

Value softpot_value(const cs::RadioRow& r) {
  Value v;
  v.key = r.key;
  v.allowed = [&r](const codeplug::State&, int) {
    return std::to_string(r.lo) + " .. " + std::to_string(r.hi);
  };
  v.on_model = [&r](const codeplug::State& cp) { return r.on_model(cp); };
  v.shown = [](const codeplug::State&, int) { return true; };
  v.text = [&r](const codeplug::State& cp, int) { return platform::trim(r.text(cp)); };
  v.put = [&r](codeplug::State& cp, int, const std::string& t) {
    const Verdict ok = r.check(t);
    if (!ok.accepted) return ok;
    r.store(cp, ok.text);
    return Verdict::accept(ok.text);
  };
  return v;
}

// The rule of the group's screen on the texts it would hold.
std::optional<Schema::Broken> leaving(const codeplug::State& loaded, int n, const Group& g,
                                      const std::map<std::string, std::string>& named) {
  const auto section = std::find_if(std::begin(cs::sections), std::end(cs::sections),
                                    [&g](cs::Section s) { return cs::section_key(s) == g.key; });
  if (section == std::end(cs::sections) || !cs::section_present(*section, loaded))
    return std::nullopt;
  const auto bad = cs::leaving_rule(*section, [&](std::string_view key) {
    if (const auto it = named.find(std::string(key)); it != named.end()) return it->second;
    return platform::trim(cs::row(key).text(ref(loaded, n)));
  });
  if (!bad) return std::nullopt;
  return Schema::Broken{bad->key, Verdict::reject(bad->why1, bad->why2)};
}

}  // namespace

const Schema& codeplug_schema() {
  static const Schema schema = [] {
    Schema s;
    for (cs::Section section : cs::sections) {
      Group g{std::string(cs::section_key(section)), {}, [section](const codeplug::State& cp) {
                return cs::section_present(section, cp);
              }};
      for (const cs::Row& r : cs::system_rows())
        if (r.section == section && !left_out(r)) g.values.push_back(system_value(r));
      s.system.push_back(std::move(g));
    }
    for (const cs::RadioRow& r : cs::radio_rows())
      if (r.section == cs::RadioSection::softpots) s.softpots.push_back(softpot_value(r));
    s.put_in_use = [](codeplug::State& cp, int n) {
      cs::put_in_use(cp, n);
      return Verdict::accept();
    };
    s.put_out_of_use = cs::put_out_of_use;
    s.settle = cs::settle_call_alert;
    s.leaving = leaving;
    s.softpots_rule = [](const codeplug::State& cp) { return cs::softpots_rule(cp.cur_rab); };
    return s;
  }();
  return schema;
}

}  // namespace cli::text
