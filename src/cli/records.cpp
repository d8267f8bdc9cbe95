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

// The events waiting in the outbox for this store, told after what a command shows.
void tell_waiting(App& app, std::ostream& out) {
  const std::size_t n = app.recorder.waiting();
  if (n == 0) return;
  out << n << (n == 1 ? " event waits" : " events wait") << " in " << shown(app.recorder.outbox_dir)
      << " to be recorded in this store\n";
}

int radios(App& app, bool as_json, Io& io) {
  auto all = app.recorder.store()->radios();
  if (!all) return failed(io, "radios", all.error());
  if (as_json) {
    json doc = json::array();
    for (const store::RadioSummary& r : *all) {
      json o{{"serial", r.radio.serial},
             {"model", r.radio.model},
             {"software", r.radio.software},
             {"first_seen", r.radio.first_seen},
             {"last_seen", r.radio.last_seen}};
      o["last_event"] = r.last ? json(r.last->id) : json(nullptr);
      o["last_kind"] = r.last ? json(store::kind_name(r.last->kind)) : json(nullptr);
      o["last_outcome"] = r.last ? json(r.last->outcome) : json(nullptr);
      o["interrupted"] = r.last && r.last->interrupted();
      o["job"] = r.job ? json(store::state_name(*r.job)) : json(nullptr);
      doc.push_back(std::move(o));
    }
    write_json(io.out, doc);
    tell_waiting(app, io.err);
    return exit_ok;
  }
  io.out << column("SERIAL", 15) << column("MODEL", 13) << column("SOFTWARE", 9)
         << column("LAST SEEN", 21) << column("EVENT", 9) << column("JOB", 8) << "OUTCOME\n";
  for (const store::RadioSummary& r : *all)
    io.out << column(r.radio.serial, 15) << column(r.radio.model, 13) << column(r.radio.software, 9)
           << column(r.radio.last_seen, 21)
           << column(r.last ? std::string(store::kind_name(r.last->kind)) : "-", 9)
           << column(r.job ? std::string(store::state_name(*r.job)) : "-", 8)
           << (r.last ? shown(outcome_text(*r.last)) : "-") << "\n";
  tell_waiting(app, io.out);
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

// Each event with what its image after changed from the radio's image before it.
struct Step {
  const store::Event* event;
  std::optional<Difference> diff;  // none when no image before or after is known
};

std::vector<Step> steps(App& app, const std::vector<store::Event>& events) {
  std::vector<Step> out;
  std::optional<codeplug::Image> known;
  for (const store::Event& e : events) {
    Step s{&e, std::nullopt};
    const std::optional<codeplug::Image>& before = known ? known : e.before;
    if (before && e.after) s.diff = compare(app, *before, *e.after);
    if (e.after) known = e.after;
    out.push_back(std::move(s));
  }
  return out;
}

void history_text(std::ostream& out, const std::vector<Step>& all) {
  for (const Step& s : all) {
    const store::Event& e = *s.event;
    out << "event " << e.id << "  " << shown(e.time) << "  " << shown(e.bench) << "  "
        << shown(e.user) << "  " << store::kind_name(e.kind) << "  " << shown(outcome_text(e));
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
           {"interrupted", e.interrupted()},
           {"model", e.model},
           {"software", e.software},
           {"image_after", e.after.has_value()},
           {"changes", std::move(changes)}};
    if (!e.plan_name.empty()) {
      o["plan_name"] = e.plan_name;
      o["plan_digest"] = e.plan_digest;
    }
    if (e.roster_row) o["roster_row"] = *e.roster_row;
    if (!e.writing_blocks.empty()) o["writing_blocks"] = e.writing_blocks;
    if (!e.backup_file.empty()) o["backup_file"] = e.backup_file;
    doc.push_back(std::move(o));
  }
  write_json(out, doc);
}

// ---- the softpots chart ----------------------------------------------------

std::string xml_text(std::string_view s) {
  std::string out;
  for (const char c : platform::escape_controls(s)) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// The ten softpots of each image after an event, one line per softpot over the events' dates.
std::string softpot_chart(App& app, const std::string& serial,
                          const std::vector<store::Event>& events) {
  struct Point {
    std::string time;
    std::vector<Softpot> softpots;
  };
  std::vector<Point> points;
  for (const store::Event& e : events)
    if (e.after) points.push_back({e.time, decode(app, *e.after, "", false).softpots});
  constexpr double width = 900, height = 480, left = 60, right = 220, top = 50, bottom = 70;
  constexpr double plot_w = width - left - right, plot_h = height - top - bottom;
  // The scale from 0 to the largest value, in at most ten steps of 5, 10, 20, 25 or 50.
  int largest = 1;
  for (const Point& p : points)
    for (const Softpot& sp : p.softpots) largest = std::max(largest, sp.current);
  int step = 5;
  for (int s : {5, 10, 20, 25, 50}) {
    step = s;
    if ((largest + s - 1) / s <= 10) break;
  }
  const int max_value = (largest + step - 1) / step * step;
  const char* colours[] = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                           "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
  const std::size_t n = points.size();
  auto x_of = [&](std::size_t i) { return left + (n > 1 ? plot_w * i / (n - 1) : plot_w / 2); };
  auto y_of = [&](int v) {
    return top + plot_h - plot_h * std::clamp(v, 0, max_value) / max_value;
  };

  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"sans-serif\" "
      << "font-size=\"12\">\n"
      << "<title>Softpots of radio " << xml_text(serial) << "</title>\n"
      << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
      << "<text x=\"" << left << "\" y=\"25\" font-size=\"16\">Softpots of radio "
      << xml_text(serial) << "</text>\n";
  // The axes, the value scale and the dates.
  svg << "<g stroke=\"black\" fill=\"none\"><path d=\"M" << left << " " << top << " V"
      << top + plot_h << " H" << left + plot_w << "\"/></g>\n";
  for (int v = 0; v <= max_value; v += step)
    svg << "<text x=\"" << left - 8 << "\" y=\"" << number(y_of(v) + 4) << "\" text-anchor=\"end\">"
        << v << "</text>\n";
  // A date under its first event, where it does not run into the one before.
  std::string dated;
  double dated_at = -1e9;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string day = points[i].time.substr(0, 10);
    if (day == dated || x_of(i) - dated_at < 70) continue;
    dated = day;
    dated_at = x_of(i);
    svg << "<text x=\"" << number(x_of(i)) << "\" y=\"" << top + plot_h + 18
        << "\" text-anchor=\"middle\" font-size=\"10\">" << xml_text(day) << "</text>\n";
  }
  svg << "<text x=\"" << left + plot_w / 2 << "\" y=\"" << height - 15
      << "\" text-anchor=\"middle\">date of the event</text>\n";
  // One line per softpot, labelled at its right end.
  const std::size_t lines = n ? points.front().softpots.size() : 0;
  for (std::size_t k = 0; k < lines; ++k) {
    const char* colour = colours[k % std::size(colours)];
    svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\" points=\"";
    for (std::size_t i = 0; i < n; ++i)
      svg << (i ? " " : "") << number(x_of(i)) << ","
          << number(y_of(points[i].softpots[k].current));
    svg << "\"/>\n";
    // A mark at each event: one event alone is a point, not an empty line.
    for (std::size_t i = 0; i < n; ++i)
      svg << "<circle r=\"3\" fill=\"" << colour << "\" cx=\"" << number(x_of(i)) << "\" cy=\""
          << number(y_of(points[i].softpots[k].current)) << "\"/>\n";
    const Softpot& last = points.back().softpots[k];
    svg << "<text x=\"" << left + plot_w + 10 << "\" y=\"" << number(top + 14 + 16.0 * k)
        << "\" fill=\"" << colour << "\">" << xml_text(last.name) << ": " << last.current
        << "</text>\n";
  }
  svg << "</svg>\n";
  return svg.str();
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
    const std::string svg = softpot_chart(app, a.serial, *events);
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
  tell_waiting(app, io.err);
  return exit_ok;
}

}  // namespace

int run_radios(App& app, const std::vector<std::string>& args, Io& io) {
  bool as_json = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--json")
      as_json = true;
    else
      return usage_error(io, "radios: unknown argument '" + args[i] + "'");
  }
  return radios(app, as_json, io);
}

int run_history(App& app, const std::vector<std::string>& args, Io& io) {
  HistoryArgs a;
  std::string why;
  if (!parse_history(args, a, why)) return usage_error(io, why);
  return history(app, a, io);
}

std::string outcome_text(const store::Event& e) {
  if (!e.interrupted()) return e.outcome;
  std::string s = "interrupted while writing: " +
                  (e.writing_blocks.empty() ? std::string("blocks") : e.writing_blocks) +
                  " may have been written";
  if (!e.backup_file.empty()) s += "; backup " + e.backup_file;
  return s;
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
