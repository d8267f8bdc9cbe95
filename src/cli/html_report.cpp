// The report: static pages of the records, written whole into a new folder and then put in
// the place of the folder named, so that a report never mixes with an older one (of another
// fleet, say).  Everything a page uses is in the folder: no server, no network.
#include "cli/html_report.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "cli/drift.hpp"
#include "cli/files.hpp"
#include "cli/messages.hpp"
#include "cli/records.hpp"
#include "cli/report.hpp"
#include "cli/text.hpp"
#include "codeplug/schema.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"

namespace cli {

namespace fs = std::filesystem;

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string radio_file_stem(const std::string& serial) {
  std::string out = "radio-";
  for (const char c : serial) {
    const auto u = static_cast<unsigned char>(c);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-') {
      out += c;
    } else {
      char b[8];
      std::snprintf(b, sizeof b, "_%02X", u);
      out += b;
    }
  }
  return out;
}

namespace {

// The marker that tells a folder is a report this program wrote, and may be written again.
constexpr const char* marker = ".kvr350-report";

constexpr const char* style_sheet = R"(/* The report's styles: screen and print. */
:root { --ink: #1b2733; --muted: #5a6773; --line: #c9d1d9; --band: #eef2f6; --warn: #8a1c00; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 sans-serif; color: var(--ink); background: #fff; }
header { padding: 12px 20px; border-bottom: 2px solid var(--ink); }
header h1 { margin: 0; font-size: 1.4em; }
header p { margin: 2px 0 0; color: var(--muted); }
nav ul { list-style: none; margin: 8px 0 0; padding: 0; display: flex; gap: 18px; }
nav a { color: var(--ink); font-weight: bold; }
main { padding: 12px 20px 40px; }
h2 { font-size: 1.15em; margin: 22px 0 8px; }
.table-wrap { overflow-x: auto; }
table { border-collapse: collapse; width: 100%; }
caption { text-align: left; font-weight: bold; padding: 4px 0; }
th, td { text-align: left; vertical-align: top; padding: 5px 8px; border-bottom: 1px solid var(--line); }
thead th { background: var(--band); border-bottom: 2px solid var(--ink); white-space: nowrap; }
th button { font: inherit; font-weight: bold; color: inherit; background: none; border: 0;
  padding: 0; cursor: pointer; }
th[aria-sort="ascending"] button::after { content: " \25B2"; }
th[aria-sort="descending"] button::after { content: " \25BC"; }
td.num { text-align: right; font-variant-numeric: tabular-nums; }
tr.drifted td { background: #fff4ef; }
.drift { color: var(--warn); font-weight: bold; }
.drift::before { content: "\26A0  "; }
.none { color: var(--muted); }
.controls { margin: 10px 0; display: flex; gap: 12px; align-items: center; flex-wrap: wrap; }
.controls input { font: inherit; padding: 4px 8px; min-width: 16em; }
.summary { border-left: 4px solid var(--warn); background: #fff4ef; padding: 8px 12px; }
.summary ol { margin: 4px 0 0; padding-left: 1.4em; }
.summary h2 { margin-top: 4px; }
ul.changes { margin: 0; padding-left: 1.1em; }
figure { margin: 10px 0; }
.panels { display: flex; flex-wrap: wrap; gap: 6px 24px; }
.panels svg { max-width: 100%; height: auto; }
figcaption { color: var(--muted); }
.bar { display: flex; height: 16px; min-width: 12em; max-width: 40em; border: 1px solid var(--ink);
  margin-bottom: 10px; }
.bar span { display: block; height: 100%; overflow: hidden; font-size: 11px; line-height: 14px;
  text-align: center; font-weight: bold; }
.bar .done { background: #2f5f8f; color: #fff; }
.bar .failed { background: repeating-linear-gradient(45deg, #8a1c00 0 3px, #b4533a 3px 6px);
  color: #fff; }
.bar .running { background: #9fb3c8; }
.bar .waiting { background: #fff; }
@media (max-width: 700px) {
  body { font-size: 14px; }
  header, main { padding-left: 10px; padding-right: 10px; }
  th, td { padding: 4px 5px; }
  .wide { display: none; }
}
@media print {
  body { font-size: 10pt; }
  nav, .controls { display: none; }
  header { border-bottom: 1px solid #000; }
  a { color: inherit; text-decoration: none; }
  tr, figure { break-inside: avoid; }
  thead { display: table-header-group; }
  tr.drifted td, .summary { background: none; }
  .bar { border-color: #000; }
}
)";

constexpr const char* script =
    R"(// The fleet table sorted by a column and filtered by words, in the page itself.
(function () {
  'use strict';
  var table = document.getElementById('fleet');
  if (!table) { return; }
  var body = table.tBodies[0];
  var filter = document.getElementById('filter');
  var shown = document.getElementById('shown');
  var controls = document.getElementById('controls');
  if (controls) { controls.hidden = false; }
  function update() {
    var words = filter.value.toLowerCase().trim();
    var n = 0;
    Array.prototype.forEach.call(body.rows, function (row) {
      var show = words === '' || row.textContent.toLowerCase().indexOf(words) >= 0;
      row.hidden = !show;
      if (show) { n += 1; }
    });
    shown.textContent = n + ' of ' + body.rows.length + ' radios shown';
  }
  filter.addEventListener('input', update);
  // index.html#filter=WORDS opens the page filtered, so a filtered view can be linked.
  var asked = /^#filter=(.*)$/.exec(window.location.hash);
  if (asked) { filter.value = decodeURIComponent(asked[1]); }
  var heads = table.tHead.rows[0].cells;
  Array.prototype.forEach.call(heads, function (th, col) {
    var button = th.querySelector('button');
    if (!button) { return; }
    button.addEventListener('click', function () {
      var up = th.getAttribute('aria-sort') !== 'ascending';
      Array.prototype.forEach.call(heads, function (h) { h.setAttribute('aria-sort', 'none'); });
      th.setAttribute('aria-sort', up ? 'ascending' : 'descending');
      var key = function (row) {
        var cell = row.cells[col];
        return cell.getAttribute('data-key') || cell.textContent;
      };
      var rows = Array.prototype.slice.call(body.rows);
      rows.sort(function (a, b) {
        var x = key(a), y = key(b);
        return (x < y ? -1 : (x > y ? 1 : 0)) * (up ? 1 : -1);
      });
      rows.forEach(function (r) { body.appendChild(r); });
    });
  });
  update();
}());
)";

std::string h(std::string_view s) { return xml_text(s); }

// What became of a radio: its summary, fleet and drift.
struct RadioLine {
  store::RadioSummary summary;
  std::string fleet;
  RadioDrift drift;
};

std::string drift_text(const RadioDrift& d) {
  std::string out;
  for (const std::string& r : d.reasons) out += (out.empty() ? "" : "; ") + r;
  return out;
}

// The drift as the fleet table's mark: the VCO spread near its limit, the largest move.
std::string drift_mark(const RadioDrift& d) {
  if (!d.drifted) return "";
  std::string out;
  if (d.vco_spread >= vco_spread_warning())
    out = "VCO spread " + std::to_string(d.vco_spread) + "/" +
          std::to_string(codeplug::schema::max_vco_spread);
  if (d.largest_move != 0)
    out += (out.empty() ? "" : ", ") + d.largest_name + " " + (d.largest_move > 0 ? "+" : "") +
           std::to_string(d.largest_move);
  return out;
}

// The fleet table's columns, the same in the page and in the CSV (whose drift is in full).
std::vector<std::string> columns(const RadioLine& r, bool full) {
  const store::RadioSummary& s = r.summary;
  return {s.radio.serial,
          full ? drift_text(r.drift) : drift_mark(r.drift),
          r.fleet,
          s.radio.model,
          s.radio.software,
          s.radio.last_seen,
          s.last ? std::string(store::kind_name(s.last->kind)) : "",
          s.last ? s.last->outcome : "",
          s.job ? std::string(store::state_name(*s.job)) : ""};
}
const std::vector<std::string> column_names = {
    "serial", "drift", "fleet", "model", "software", "last_seen", "last_event", "outcome", "job"};
const std::vector<std::string> column_heads = {"Serial",     "Drift",    "Fleet",
                                               "Model",      "Software", "Last seen (UTC)",
                                               "Last event", "Outcome",  "Job"};
// Columns a narrow screen leaves out.
bool wide_only(std::size_t i) { return i == 3 || i == 4 || i == 5; }

std::string csv_of(const std::vector<RadioLine>& lines) {
  std::string out;
  auto record = [&out](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + csv_field(fields[i]);
    out += "\r\n";
  };
  record(column_names);
  for (const RadioLine& r : lines) record(columns(r, true));
  return out;
}

std::string page(const std::string& title, const std::string& subtitle, const std::string& body,
                 bool with_script) {
  std::ostringstream o;
  o << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    << "<title>" << h(title) << "</title>\n"
    << "<link rel=\"stylesheet\" href=\"report.css\">\n</head>\n<body>\n"
    << "<header>\n<h1>" << h(title) << "</h1>\n<p>" << h(subtitle) << "</p>\n"
    << "<nav aria-label=\"Report\"><ul><li><a href=\"index.html\">Fleet</a></li>"
    << "<li><a href=\"jobs.html\">Jobs by plan</a></li></ul></nav>\n</header>\n<main>\n"
    << body << "</main>\n";
  if (with_script) o << "<script src=\"report.js\"></script>\n";
  o << "</body>\n</html>\n";
  return o.str();
}

std::string index_body(const std::vector<RadioLine>& lines) {
  std::ostringstream b;
  std::vector<const RadioLine*> drifted;
  for (const RadioLine& r : lines)
    if (r.drift.drifted) drifted.push_back(&r);
  if (!drifted.empty()) {
    b << "<section class=\"summary\" aria-labelledby=\"drift-head\">\n"
      << "<h2 id=\"drift-head\">Alignment drift: " << drifted.size()
      << (drifted.size() == 1 ? " radio" : " radios") << ", worst first</h2>\n<ol>\n";
    for (const RadioLine* r : drifted)
      b << "<li><a href=\"" << radio_file_stem(r->summary.radio.serial) << ".html\">"
        << h(r->summary.radio.serial) << "</a>: " << h(drift_text(r->drift)) << "</li>\n";
    b << "</ol>\n</section>\n";
  } else {
    b << "<p>No radio's alignment has drifted.</p>\n";
  }
  b << "<h2 id=\"fleet-head\">Radios</h2>\n"
    << "<div class=\"controls\" id=\"controls\" hidden>\n"
    << "<label for=\"filter\">Filter the radios</label>\n"
    << "<input id=\"filter\" type=\"search\" placeholder=\"serial, model, outcome, drift...\">\n"
    << "<span id=\"shown\" role=\"status\"></span>\n</div>\n"
    << "<div class=\"table-wrap\">\n<table id=\"fleet\" aria-labelledby=\"fleet-head\">\n"
    << "<thead><tr>";
  for (std::size_t i = 0; i < column_heads.size(); ++i)
    b << "<th scope=\"col\" aria-sort=\"none\"" << (wide_only(i) ? " class=\"wide\"" : "")
      << "><button type=\"button\">" << h(column_heads[i]) << "</button></th>";
  b << "</tr></thead>\n<tbody>\n";
  int rank = 0;
  for (const RadioLine& r : lines) {
    const std::vector<std::string> c = columns(r, false);
    char key[16];
    std::snprintf(key, sizeof key, "%06d", r.drift.drifted ? rank++ : 999999);
    b << "<tr" << (r.drift.drifted ? " class=\"drifted\"" : "") << "><th scope=\"row\"><a href=\""
      << radio_file_stem(r.summary.radio.serial) << ".html\">" << h(c[0]) << "</a></th>";
    for (std::size_t i = 1; i < c.size(); ++i) {
      const bool wide = wide_only(i);
      if (i == 1)
        b << "<td data-key=\"" << key << "\">"
          << (c[i].empty() ? "<span class=\"none\">none</span>"
                           : "<span class=\"drift\">" + h(c[i]) + "</span>")
          << "</td>";
      else
        b << "<td" << (wide ? " class=\"wide\"" : "") << ">" << (c[i].empty() ? "-" : h(c[i]))
          << "</td>";
    }
    b << "</tr>\n";
  }
  b << "</tbody>\n</table>\n</div>\n";
  if (lines.empty()) b << "<p>No radio is in the records.</p>\n";
  return b.str();
}

std::string jobs_table(const std::vector<const store::Job*>& jobs, bool with_serial) {
  std::ostringstream b;
  b << "<div class=\"table-wrap\">\n<table>\n<thead><tr><th scope=\"col\">Job</th>"
    << (with_serial ? "<th scope=\"col\">Radio</th>" : "<th scope=\"col\">Plan</th>")
    << "<th scope=\"col\">State</th><th scope=\"col\">Bench</th>"
    << "<th scope=\"col\">Started (UTC)</th><th scope=\"col\">Finished (UTC)</th>"
    << "<th scope=\"col\">Outcome</th></tr></thead>\n<tbody>\n";
  for (const store::Job* j : jobs) {
    b << "<tr><td class=\"num\">" << j->id << "</td><td>";
    if (with_serial)
      b << "<a href=\"" << radio_file_stem(j->serial) << ".html\">" << h(j->serial) << "</a>";
    else
      b << h(j->plan_name);
    b << "</td><td>" << store::state_name(j->state) << "</td><td>" << h(j->bench) << "</td><td>"
      << h(j->started) << "</td><td>" << h(j->finished) << "</td><td>" << h(j->outcome)
      << "</td></tr>\n";
  }
  b << "</tbody>\n</table>\n</div>\n";
  return b.str();
}

// A radio's page; its archive files are written beside it by `put`.
std::string radio_body(App& app, const RadioLine& r, const std::vector<store::Event>& events,
                       const std::vector<SoftpotPoint>& points,
                       const std::vector<const store::Job*>& jobs) {
  const store::Radio& radio = r.summary.radio;
  const std::string stem = radio_file_stem(radio.serial);
  std::ostringstream b;
  b << "<p>Model " << h(radio.model) << ", software " << h(radio.software) << ", fleet "
    << (r.fleet.empty() ? "none" : h(r.fleet)) << ". First seen " << h(radio.first_seen)
    << ", last seen " << h(radio.last_seen) << ".</p>\n";
  // The drift, then the chart.
  if (r.drift.drifted)
    b << "<p class=\"summary\"><span class=\"drift\">Alignment drift:</span> "
      << h(drift_text(r.drift)) << ".</p>\n";
  const std::vector<SoftpotRange>& ranges = softpot_ranges();
  b << "<h2 id=\"softpots-head\">Softpots</h2>\n";
  if (r.drift.softpots.empty()) {
    b << "<p>No event of this radio left a known codeplug.</p>\n";
  } else {
    b << "<p>VCO spread " << r.drift.vco_spread << " of the limit "
      << codeplug::schema::max_vco_spread << " (Program Softpots refuses more).</p>\n"
      << "<figure>\n"
      << softpot_chart_svg(radio.serial, points, true)
      << "<figcaption>One panel per softpot, each on its allowed range (shaded), over the "
         "dates of the events (UTC); a dashed line and a triangle mark an event that changed "
         "the alignment, a dark frame a softpot that moved. The table below gives the same "
         "values.</figcaption>\n"
         "</figure>\n"
      << "<div class=\"table-wrap\">\n<table aria-labelledby=\"softpots-head\">\n"
      << "<thead><tr><th scope=\"col\">Softpot</th><th scope=\"col\">Allowed</th>"
      << "<th scope=\"col\">First</th><th scope=\"col\">Last</th>"
      << "<th scope=\"col\">Since first</th><th scope=\"col\">Since last alignment</th>"
      << "</tr></thead>\n<tbody>\n";
    for (std::size_t k = 0; k < ranges.size(); ++k) {
      const SoftpotDrift& s = r.drift.softpots[k];
      auto steps_text = [](int n) { return (n > 0 ? "+" : "") + std::to_string(n); };
      b << "<tr><th scope=\"row\">" << h(ranges[k].name) << "</th><td>" << ranges[k].lo << " to "
        << ranges[k].hi << "</td><td class=\"num\">" << s.first << "</td><td class=\"num\">"
        << s.last << "</td><td class=\"num\">" << steps_text(s.since_first)
        << "</td><td class=\"num\">"
        << (s.since_alignment ? steps_text(*s.since_alignment) : std::string("no alignment"))
        << "</td></tr>\n";
    }
    b << "</tbody>\n</table>\n</div>\n";
  }
  // The events.
  const std::vector<Step> all = steps(app, events);
  b << "<h2 id=\"events-head\">Events</h2>\n<div class=\"table-wrap\">\n"
    << "<table aria-labelledby=\"events-head\">\n<thead><tr><th scope=\"col\">Event</th>"
    << "<th scope=\"col\">Time (UTC)</th><th scope=\"col\">Kind</th>"
    << "<th scope=\"col\" class=\"wide\">Bench</th><th scope=\"col\" class=\"wide\">User</th>"
    << "<th scope=\"col\">Outcome</th><th scope=\"col\">What changed</th>"
    << "<th scope=\"col\">Archive</th></tr></thead>\n<tbody>\n";
  for (const Step& s : all) {
    const store::Event& e = *s.event;
    b << "<tr><td class=\"num\">" << e.id << "</td><td>" << h(e.time) << "</td><td>"
      << store::kind_name(e.kind) << "</td><td class=\"wide\">" << h(e.bench)
      << "</td><td class=\"wide\">" << h(e.user) << "</td><td>" << h(e.outcome);
    if (!e.plan_name.empty()) b << " (plan " << h(e.plan_name) << ")";
    b << "</td><td>";
    if (!s.diff) {
      b << "<span class=\"none\">not known</span>";
    } else if (s.diff->equal()) {
      b << "<span class=\"none\">nothing</span>";
    } else {
      std::ostringstream text;
      write_diff_text(text, *s.diff);
      std::istringstream lines(text.str());
      b << "<ul class=\"changes\">";
      for (std::string line; std::getline(lines, line);) b << "<li>" << h(line) << "</li>";
      b << "</ul>";
    }
    b << "</td><td>";
    if (e.after)
      b << "<a href=\"" << stem << "-event-" << e.id << ".cpl\" download>codeplug after</a>";
    else
      b << "<span class=\"none\">none</span>";
    b << "</td></tr>\n";
  }
  b << "</tbody>\n</table>\n</div>\n<h2>Jobs</h2>\n";
  if (jobs.empty())
    b << "<p>No job of this radio.</p>\n";
  else
    b << jobs_table(jobs, false);
  return b.str();
}

std::string jobs_body(const std::vector<const store::Job*>& jobs) {
  struct Plan {
    std::string digest, name;
    std::vector<const store::Job*> jobs;
    std::map<store::JobState, int> count;
  };
  std::vector<Plan> plans;
  std::map<std::string, std::size_t> at;
  for (const store::Job* j : jobs) {
    const std::string digest = plan_digest(j->plan_text);
    auto [it, made] = at.emplace(digest, plans.size());
    if (made) plans.push_back({digest, j->plan_name, {}, {}});
    Plan& p = plans[it->second];
    p.jobs.push_back(j);
    ++p.count[j->state];
  }
  std::ostringstream b;
  if (plans.empty()) b << "<p>No job is in the records.</p>\n";
  int n = 0;
  for (const Plan& p : plans) {
    const int total = static_cast<int>(p.jobs.size());
    auto of = [&p](store::JobState s) {
      const auto f = p.count.find(s);
      return f == p.count.end() ? 0 : f->second;
    };
    const int done = of(store::JobState::done), failed_ = of(store::JobState::failed),
              running = of(store::JobState::running), waiting = of(store::JobState::waiting);
    const std::string counts = std::to_string(done) + " done, " + std::to_string(failed_) +
                               " failed, " + std::to_string(running) + " running, " +
                               std::to_string(waiting) + " waiting, of " + std::to_string(total);
    const std::string id = "plan-" + std::to_string(++n);
    b << "<section aria-labelledby=\"" << id << "\">\n<h2 id=\"" << id << "\">Plan " << h(p.name)
      << "</h2>\n<p>Digest <code>" << h(p.digest.substr(0, 16)) << "</code>: " << counts
      << ".</p>\n<div class=\"bar\" role=\"img\" aria-label=\"" << h(counts) << "\">";
    for (const auto& [state, count] :
         {std::pair{"done", done}, {"failed", failed_}, {"running", running}, {"waiting", waiting}})
      if (count > 0)
        b << "<span class=\"" << state << "\" style=\"width:" << (100.0 * count / total)
          << "%\" title=\"" << count << " " << state << "\">" << count << "</span>";
    b << "</div>\n" << jobs_table(p.jobs, true) << "</section>\n";
  }
  return b.str();
}

// One file of the report; false with the reason.
bool put(const fs::path& file, std::string_view bytes, std::string& why) {
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) why = "cannot write " + file.string();
  return static_cast<bool>(f);
}

struct ReportArgs {
  std::string dir, csv;
  std::optional<std::string> fleet;
};

int report(App& app, const ReportArgs& a, Io& io) {
  store::Store* records = app.recorder.store();
  auto radios = records->radios();
  if (!radios) return failed(io, "report", radios.error());
  auto fleets = records->fleets();
  if (!fleets) return failed(io, "report", fleets.error());
  auto all_jobs = records->jobs();
  if (!all_jobs) return failed(io, "report", all_jobs.error());
  const std::map<std::string, std::string> fleet_of(fleets->begin(), fleets->end());
  const auto fleet_text = [&fleet_of](const std::string& serial) {
    const auto f = fleet_of.find(serial);
    return f == fleet_of.end() ? std::string() : f->second;
  };
  const auto in_report = [&](const std::string& serial) {
    return !a.fleet || fleet_text(serial) == *a.fleet;
  };
  if (a.fleet && std::none_of(fleets->begin(), fleets->end(),
                              [&](const auto& f) { return f.second == *a.fleet; }))
    return failed(io, "report", "no radio was given the fleet '" + *a.fleet + "'; nothing written");
  std::map<std::string, std::vector<const store::Job*>> jobs_of;
  std::vector<const store::Job*> jobs;
  for (const store::Job& j : *all_jobs)
    if (in_report(j.serial)) {
      jobs.push_back(&j);
      jobs_of[j.serial].push_back(&j);
    }

  // The folder: a new one beside the one named, put in its place at the end.
  fs::path dir, work;
  std::error_code ec;
  if (!a.dir.empty()) {
    // "out/" is the folder out: the new one is made beside it, not in it.
    dir = fs::path(a.dir).lexically_normal();
    if (dir.filename().empty()) dir = dir.parent_path();
    if (fs::exists(dir, ec)) {
      if (!fs::is_directory(dir, ec))
        return failed(io, "report", a.dir + " is not a folder; nothing written");
      if (!fs::is_empty(dir, ec) && !fs::exists(dir / marker, ec))
        return failed(io, "report",
                      a.dir +
                          " holds other files than a report; nothing written (name a new or "
                          "empty folder)");
    }
    work = dir;
    work += ".new-" + std::to_string(::getpid());
    fs::remove_all(work, ec);
    if (!fs::create_directories(work, ec))
      return failed(io, "report", "cannot make " + work.string() + ": " + ec.message());
  }
  if (!a.csv.empty())
    if (const std::string why = unusable_output(a.csv); !why.empty())
      return failed(io, "report", "cannot write " + a.csv + ": " + why);
  const auto abandon = [&](const std::string& why) {
    if (!work.empty()) fs::remove_all(work, ec);
    return failed(io, "report", why + "; nothing written");
  };

  std::vector<RadioLine> lines;
  std::string why;
  for (store::RadioSummary& s : *radios) {
    if (!in_report(s.radio.serial)) continue;
    auto events = records->events(s.radio.serial);
    if (!events) return abandon(events.error());
    RadioLine line;
    line.fleet = fleet_text(s.radio.serial);
    const std::vector<SoftpotPoint> points = softpot_points(*events);
    line.drift = drift_of(s.radio.serial, points, default_drift_threshold);
    line.summary = std::move(s);
    if (!work.empty()) {
      const std::string stem = radio_file_stem(line.summary.radio.serial);
      for (const store::Event& e : *events)
        if (e.after &&
            !put(work / (stem + "-event-" + std::to_string(e.id) + ".cpl"),
                 std::string_view(reinterpret_cast<const char*>(e.after->data()), e.after->size()),
                 why))
          return abandon(why);
      const std::string body =
          radio_body(app, line, *events, points, jobs_of[line.summary.radio.serial]);
      if (!put(work / (stem + ".html"),
               page("Radio " + line.summary.radio.serial, line.summary.radio.model, body, false),
               why))
        return abandon(why);
    }
    lines.push_back(std::move(line));
  }
  // Drifted radios on top, worst first; then the others by serial number.
  std::stable_sort(lines.begin(), lines.end(), [](const RadioLine& x, const RadioLine& y) {
    if (x.drift.drifted != y.drift.drifted) return x.drift.drifted;
    return x.drift.drifted && worse(x.drift, y.drift);
  });

  const std::string made = text::record_time(app.recorder);
  const std::string whose = a.fleet ? "Fleet " + *a.fleet : std::string("All radios");
  const std::string subtitle = whose + ": " + std::to_string(lines.size()) +
                               (lines.size() == 1 ? " radio" : " radios") + ", made " + made +
                               " from " + records->place();
  if (!work.empty()) {
    if (!put(work / "index.html", page("Fleet report", subtitle, index_body(lines), true), why) ||
        !put(work / "jobs.html", page("Jobs by plan", subtitle, jobs_body(jobs), false), why) ||
        !put(work / "report.css", style_sheet, why) || !put(work / "report.js", script, why) ||
        !put(work / marker, "made by kvr350 report\n", why))
      return abandon(why);
    fs::path old = dir;
    old += ".old-" + std::to_string(::getpid());
    const bool had = fs::exists(dir, ec);
    if (had) fs::rename(dir, old, ec);
    if (!ec) fs::rename(work, dir, ec);
    if (ec) {
      if (had && !fs::exists(dir)) fs::rename(old, dir, ec);
      return abandon("cannot put the report in " + a.dir);
    }
    if (had) fs::remove_all(old, ec);
  }
  if (!a.csv.empty()) {
    const std::string csv = csv_of(lines);
    if (const std::string w =
            write_output(io, a.csv, {reinterpret_cast<const uint8_t*>(csv.data()), csv.size()});
        !w.empty())
      return failed(io, "report", w);
  }
  if (!work.empty())
    io.err << "kvr350 report: " << platform::escape_controls(a.dir)
           << "/index.html: " << lines.size() << (lines.size() == 1 ? " radio" : " radios") << "\n";
  return exit_ok;
}

}  // namespace

int run_report(App& app, const Words& args, Io& io) {
  ReportArgs a;
  if (std::string why; !fleet_name(args, a.fleet, why)) return usage_error(io, "report: " + why);
  if (args.has("--csv")) {
    a.csv = args.value("--csv");
    if (a.csv.empty()) return usage_error(io, "report: --csv needs a file name");
  }
  if (args.operands.empty() && a.csv.empty())
    return usage_error(io,
                       "report: a folder is needed (kvr350 report DIR [--fleet NAME] "
                       "[--csv FILE])");
  if (!args.operands.empty()) a.dir = args.operands[0];
  return report(app, a, io);
}

}  // namespace cli
