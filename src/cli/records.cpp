// radios and history: the shop's records read back.  The changes of an event are diff's, of the
// image before it (the radio's last known image) and the image after it.
#include "cli/records.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "cli/decoded.hpp"
#include "cli/drift.hpp"
#include "cli/files.hpp"
#include "cli/messages.hpp"
#include "cli/report.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"
#include "transfer/safe_write.hpp"

namespace cli {

namespace {

using json = nlohmann::ordered_json;

void write_json(std::ostream& out, const json& doc) {
  out << doc.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
}

std::string shown(std::string_view s) { return platform::escape_controls(s); }

// A text cut or padded to a column.
std::string column(const std::string& s, std::size_t width) {
  std::string t = shown(s);
  if (t.size() >= width) return t + " ";
  return t + std::string(width - t.size(), ' ');
}

// ---- radios ----------------------------------------------------------------

int radios(App& app, bool as_json, const std::optional<std::string>& fleet, Io& io) {
  auto found = app.recorder.store()->radios();
  if (!found) return failed(io, "radios", found.error());
  auto fleets = app.recorder.store()->fleets();
  if (!fleets) return failed(io, "radios", fleets.error());
  const std::map<std::string, std::string> fleet_of(fleets->begin(), fleets->end());
  const auto fleet_text = [&fleet_of](const std::string& serial) {
    const auto f = fleet_of.find(serial);
    return f == fleet_of.end() ? std::string() : f->second;
  };
  std::vector<store::RadioSummary> all;
  for (store::RadioSummary& r : *found)
    if (!fleet || fleet_text(r.radio.serial) == *fleet) all.push_back(std::move(r));
  if (as_json) {
    json doc = json::array();
    for (const store::RadioSummary& r : all) {
      json o{{"serial", r.radio.serial},
             {"model", r.radio.model},
             {"software", r.radio.software},
             {"first_seen", r.radio.first_seen},
             {"last_seen", r.radio.last_seen}};
      o["last_event"] = r.last ? json(r.last->id) : json(nullptr);
      o["last_kind"] = r.last ? json(store::kind_name(r.last->kind)) : json(nullptr);
      o["last_outcome"] = r.last ? json(r.last->outcome) : json(nullptr);
      o["job"] = r.job ? json(store::state_name(*r.job)) : json(nullptr);
      const std::string f = fleet_text(r.radio.serial);
      o["fleet"] = f.empty() ? json(nullptr) : json(f);
      doc.push_back(std::move(o));
    }
    write_json(io.out, doc);
    return exit_ok;
  }
  io.out << column("SERIAL", 15) << column("MODEL", 13) << column("SOFTWARE", 9)
         << column("LAST SEEN", 21) << column("EVENT", 9) << column("JOB", 8) << column("FLEET", 13)
         << "OUTCOME\n";
  for (const store::RadioSummary& r : all) {
    const std::string f = fleet_text(r.radio.serial);
    io.out << column(r.radio.serial, 15) << column(r.radio.model, 13) << column(r.radio.software, 9)
           << column(r.radio.last_seen, 21)
           << column(r.last ? std::string(store::kind_name(r.last->kind)) : "-", 9)
           << column(r.job ? std::string(store::state_name(*r.job)) : "-", 8)
           << column(f.empty() ? "-" : f, 13) << (r.last ? shown(r.last->outcome) : "-") << "\n";
  }
  return exit_ok;
}

// ---- history -----------------------------------------------------------------

struct HistoryArgs {
  std::string serial, out, svg;
  std::optional<int64_t> event;
  bool json = false;
};

bool parse_history(const std::vector<std::string>& args, HistoryArgs& a, std::string& why) {
  std::vector<std::string> operands;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& w = args[i];
    auto value = [&](std::string& to) {
      if (i + 1 >= args.size()) {
        why = "history: " + w + " needs a value";
        return false;
      }
      to = args[++i];
      return true;
    };
    std::string v;
    if (w == "--json") {
      a.json = true;
    } else if (w == "-o" || w == "--output") {
      if (!value(a.out)) return false;
    } else if (w == "--svg") {
      if (!value(a.svg)) return false;
    } else if (w == "--event") {
      if (!value(v)) return false;
      const std::optional<long> n = platform::parse_decimal(v);
      if (!n || *n <= 0) {
        why = "history: --event wants an event number, not '" + v + "'";
        return false;
      }
      a.event = *n;
    } else if (!w.empty() && w[0] == '-' && w != "-") {
      why = "history: unknown option '" + w + "'";
      return false;
    } else {
      operands.push_back(w);
    }
  }
  if (operands.size() != 1) {
    why = std::string("history: ") +
          (operands.empty() ? "missing serial number" : "too many arguments") +
          " (kvr350 history SERIAL [--json] [--event N -o FILE] [--svg FILE])";
    return false;
  }
  a.serial = operands[0];
  if (a.event.has_value() != !a.out.empty()) {
    why = a.event ? "history: --event N needs -o FILE" : "history: -o FILE needs --event N";
    return false;
  }
  return true;
}

void history_text(std::ostream& out, const std::vector<Step>& all) {
  for (const Step& s : all) {
    const store::Event& e = *s.event;
    out << "event " << e.id << "  " << shown(e.time) << "  " << shown(e.bench) << "  "
        << shown(e.user) << "  " << store::kind_name(e.kind) << "  " << shown(e.outcome);
    if (!e.plan_name.empty()) out << "  plan " << shown(e.plan_name);
    out << "\n";
    if (!s.diff) continue;
    std::ostringstream changes;
    write_diff_text(changes, *s.diff);
    std::istringstream lines(changes.str());
    for (std::string line; std::getline(lines, line);) out << "    " << line << "\n";
  }
}

void history_json(std::ostream& out, const std::vector<Step>& all) {
  json doc = json::array();
  for (const Step& s : all) {
    const store::Event& e = *s.event;
    json changes = json::array();
    if (s.diff)
      for (const Change& c : s.diff->changes)
        changes.push_back(
            {{"where", c.where}, {"screen", c.screen}, {"name", c.name}, {"a", c.a}, {"b", c.b}});
    json o{{"event", e.id},
           {"time", e.time},
           {"bench", e.bench},
           {"user", e.user},
           {"program_version", e.program_version},
           {"kind", store::kind_name(e.kind)},
           {"outcome", e.outcome},
           {"model", e.model},
           {"software", e.software},
           {"image_after", e.after.has_value()},
           {"changes", std::move(changes)}};
    if (!e.plan_name.empty()) {
      o["plan_name"] = e.plan_name;
      o["plan_digest"] = e.plan_digest;
    }
    if (e.roster_row) o["roster_row"] = *e.roster_row;
    doc.push_back(std::move(o));
  }
  write_json(out, doc);
}

int history(App& app, const HistoryArgs& a, Io& io) {
  auto events = app.recorder.store()->events(a.serial);
  if (!events) return failed(io, "history", events.error());
  if (events->empty())
    return failed(io, "history", "no events of the radio with serial number " + a.serial);
  if (a.event) {
    if (const std::string why = unusable_output(a.out); !why.empty())
      return failed(io, "history", "cannot write " + a.out + ": " + why);
    auto image = app.recorder.store()->image_after(a.serial, *a.event);
    if (!image) return failed(io, "history", image.error());
    if (!*image)
      return failed(
          io, "history",
          "no image of radio " + a.serial + " is known after event " + std::to_string(*a.event));
    if (const std::string why = write_output(io, a.out, **image); !why.empty())
      return failed(io, "history", why);
    return exit_ok;
  }
  if (!a.svg.empty()) {
    const std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
                            softpot_chart_svg(a.serial, softpot_points(*events));
    if (const std::string why = unusable_output(a.svg); !why.empty())
      return failed(io, "history", "cannot write " + a.svg + ": " + why);
    const std::string why = write_output(
        io, a.svg,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(svg.data()), svg.size()));
    return why.empty() ? exit_ok : failed(io, "history", why);
  }
  const std::vector<Step> all = steps(app, *events);
  if (a.json)
    history_json(io.out, all);
  else
    history_text(io.out, all);
  return exit_ok;
}

}  // namespace

std::vector<Step> steps(App& app, const std::vector<store::Event>& events) {
  std::vector<Step> out;
  std::optional<codeplug::Image> known;
  for (const store::Event& e : events) {
    Step s{&e, std::nullopt};
    const std::optional<codeplug::Image>& before = known ? known : e.before;
    // The same image twice changed nothing: no need to decode it.
    if (before && e.after)
      s.diff = *before == *e.after ? Difference{} : compare(app, *before, *e.after);
    if (e.after) known = e.after;
    out.push_back(std::move(s));
  }
  return out;
}

int run_radios(App& app, const std::vector<std::string>& args, Io& io) {
  bool as_json = false;
  std::optional<std::string> fleet;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--json") {
      as_json = true;
    } else if (args[i] == "--fleet") {
      std::string why;
      if (!(fleet = fleet_name(args, i, "radios", why))) return usage_error(io, why);
    } else {
      return usage_error(io, "radios: unknown argument '" + args[i] + "'");
    }
  }
  return radios(app, as_json, fleet, io);
}

int run_history(App& app, const std::vector<std::string>& args, Io& io) {
  HistoryArgs a;
  std::string why;
  if (!parse_history(args, a, why)) return usage_error(io, why);
  return history(app, a, io);
}

std::optional<std::string> fleet_name(const std::vector<std::string>& args, std::size_t& i,
                                      const std::string& command, std::string& why) {
  const std::string name = i + 1 < args.size() ? platform::trim(args[i + 1]) : std::string();
  const bool plain = std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  if (name.empty() || !plain || name.size() > max_fleet_name) {
    why = command + ": --fleet needs a name (at most " + std::to_string(max_fleet_name) +
          " characters, no control characters)";
    return std::nullopt;
  }
  ++i;
  return name;
}

std::string plan_digest(const std::string& text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
  std::ostringstream hex;
  for (unsigned int i = 0; i < len; ++i)
    hex << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(md[i]);
  return hex.str();
}

std::optional<int64_t> roster_record(App& app, const std::string& roster_file,
                                     const text::RosterRow& row) {
  store::Store* s = app.recorder.store();
  if (!s) return std::nullopt;
  store::RosterRow r;
  r.roster = roster_file;
  r.serial = row.serial;
  r.values = row.values;
  auto id = s->add_roster_row(r);
  if (!id) {
    if (app.recorder.tell) app.recorder.tell(id.error());
    return std::nullopt;
  }
  return *id;
}

void give_fleet(App& app, const std::string& serial, const std::string& fleet) {
  store::Store* s = app.recorder.store();
  if (!s) return;
  if (const store::Status done = s->set_fleet(serial, fleet); !done && app.recorder.tell)
    app.recorder.tell(done.error);
}

void record_apply(App& app, const std::string& serial, const std::string& outcome,
                  const std::optional<transfer::ProgramOutcome>& pass, const std::string& plan_name,
                  const std::string& plan_text, store::EventKind kind,
                  std::optional<int64_t> roster_row) {
  if (platform::trim(serial).empty()) return;
  store::Event e = radio_event(app, kind, outcome);
  e.serial = platform::trim(serial);
  if (pass) {
    e.before = pass->before;
    e.after = pass->after;
  }
  e.plan_name = plan_name;
  e.plan_digest = plan_digest(plan_text);
  e.roster_row = roster_row;
  app.recorder.record(std::move(e));
}

}  // namespace cli
