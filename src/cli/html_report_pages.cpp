// The report's pages: the fleet table (and its CSV), a radio's page with its softpots, events and
// jobs, and the jobs by plan; every text of the records escaped for HTML.
#include "cli/html_report_pages.hpp"

#include <cstdio>
#include <map>
#include <sstream>

#include "cli/html_report.hpp"
#include "cli/records.hpp"
#include "cli/report.hpp"
#include "codeplug/schema.hpp"

namespace cli {

// Quotes a field only when it holds a comma, a quote or a line break, and doubles each quote
// inside it: a"b becomes "a""b". An empty field is returned bare.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// Letters, digits and '-' stay; any other byte becomes '_' and two hex digits, so 12/A gives
// radio-12_2FA. As '_' is itself written _5F, two different serials never give the same stem. The
// result needs no escaping in a link or a file name. The links to a radio's page and to its
// archives are built from this stem, so the files must be named with it too.
std::string radio_file_stem(const std::string& serial) {
  std::string out = "radio-";
  for (const char c : serial) {
    // Without the cast a byte above 0x7F could be negative as a char, and would print as FFFFFFxx,
    // cut short by the buffer, instead of two digits.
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

namespace html {

namespace {

std::string h(std::string_view s) { return xml_text(s); }

// Joins the reasons with "; ", and is empty when there are none.
std::string drift_text(const RadioDrift& d) {
  std::string out;
  for (const std::string& r : d.reasons) out += (out.empty() ? "" : "; ") + r;
  return out;
}

// The drift as the fleet table's mark: the VCO spread near its limit, the largest move.
std::string drift_mark(const RadioDrift& d) {
  // An empty mark is what index_body shows as "none".
  if (!d.drifted) return "";
  std::string out;
  if (d.vco_spread >= vco_spread_warning())
    out = "VCO spread " + std::to_string(d.vco_spread) + "/" +
          std::to_string(codeplug::schema::max_vco_spread);
  // Only the plus is added by hand, as to_string writes the minus itself: a move of 5 reads "+5",
  // one of -3 reads "-3". The comma comes only after a VCO part.
  if (d.largest_move != 0)
    out += (out.empty() ? "" : ", ") + d.largest_name + " " + (d.largest_move > 0 ? "+" : "") +
           std::to_string(d.largest_move);
  return out;
}

// The fleet table's columns, the same in the page and in the CSV (whose drift is in full).
std::vector<std::string> columns(const RadioLine& r, bool full) {
  // The order of these fields is shared by column_names, column_heads and wide_only, and
  // index_body takes field 0 as the serial and field 1 as the drift by position; a column added or
  // moved here must be changed in all of them. A radio with no last event or no job gives empty
  // texts.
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
// The CSV's header record, one name per field of columns().
const std::vector<std::string> column_names = {
    "serial", "drift", "fleet", "model", "software", "last_seen", "last_event", "outcome", "job"};
// The page's headings, in the same order; index_body passes their indexes to wide_only.
const std::vector<std::string> column_heads = {"Serial",     "Drift",    "Fleet",
                                               "Model",      "Software", "Last seen (UTC)",
                                               "Last event", "Outcome",  "Job"};
// Columns a narrow screen leaves out.
bool wide_only(std::size_t i) { return i == 3 || i == 4 || i == 5; }

// Serves two pages: with_serial gives the second column to the radio, linked to its page, for a
// plan's jobs; without it that column is the plan's name, for a radio's own page. The pointers
// must not be null.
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

}  // namespace

std::string csv_of(const std::vector<RadioLine>& lines) {
  std::string out;
  // A comma goes before every field but the first, and each record, the last one too, ends in
  // CRLF. The fields are quoted for CSV and not escaped for HTML.
  auto record = [&out](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + csv_field(fields[i]);
    out += "\r\n";
  };
  record(column_names);
  for (const RadioLine& r : lines) record(columns(r, true));
  return out;
}

// The title and subtitle are escaped here, but the body goes in as it is: it must be finished
// markup, with its texts already escaped by whoever built it.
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
  // Placed after the main part, so the table is already parsed when the script runs.
  if (with_script) o << "<script src=\"report.js\"></script>\n";
  o << "</body>\n</html>\n";
  return o.str();
}

std::string index_body(const std::vector<RadioLine>& lines) {
  std::ostringstream b;
  // Pointers into `lines`, kept in its order. Nothing here sorts, so the caller must give the
  // drifted radios worst first for the heading and the ranks below to hold.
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
  // Counts the drifted radios alone, as the ++ below runs only for them.
  int rank = 0;
  for (const RadioLine& r : lines) {
    const std::vector<std::string> c = columns(r, false);
    // The drift cell's sort key, padded with zeros so that text order is number order: the first
    // drifted radio gets 000000, the second 000001, and each one without drift 999999, after them
    // all.
    char key[16];
    std::snprintf(key, sizeof key, "%06d", r.drift.drifted ? rank++ : 999999);
    b << "<tr" << (r.drift.drifted ? " class=\"drifted\"" : "") << "><th scope=\"row\"><a href=\""
      << radio_file_stem(r.summary.radio.serial) << ".html\">" << h(c[0]) << "</a></th>";
    // Starts at 1, as the serial is already written as the row's heading.
    for (std::size_t i = 1; i < c.size(); ++i) {
      const bool wide = wide_only(i);
      // The drift cell carries its key because its text, such as a name and a move, does not sort
      // by severity. The other cells show "-" when empty.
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

// Builds the page from top to bottom: the radio's facts, its drift, the softpot chart and table,
// the events with what each changed, then the jobs. `r.drift.softpots` must be empty or hold an
// entry for each of softpot_ranges(), in the same order.
std::string radio_body(codeplug::State& scratch, const RadioLine& r,
                       const std::vector<store::Event>& events,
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
  // With no softpot values there is nothing to draw or compare, so the chart and its table are
  // both left out.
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
    // One index reads both lists, so the name and range of a row belong to its drift only while
    // their orders agree.
    for (std::size_t k = 0; k < ranges.size(); ++k) {
      const SoftpotDrift& s = r.drift.softpots[k];
      // Writes the sign of a rise: 3 gives "+3", while 0 and -2 stay as they are.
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
  const std::vector<Step> all = steps(scratch, events);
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
    // Three cases are kept apart: no diff means the change can't be told, an equal diff means that
    // nothing changed, and any other is listed. The null test must come first, as the next one
    // reads the diff.
    if (!s.diff) {
      b << "<span class=\"none\">not known</span>";
    } else if (s.diff->equal()) {
      b << "<span class=\"none\">nothing</span>";
    } else {
      // The diff is written as plain text and split again at its line ends, so each line becomes a
      // list item and is escaped on its own.
      std::ostringstream text;
      write_diff_text(text, *s.diff);
      std::istringstream lines(text.str());
      b << "<ul class=\"changes\">";
      for (std::string line; std::getline(lines, line);) b << "<li>" << h(line) << "</li>";
      b << "</ul>";
    }
    b << "</td><td>";
    // The link for event 7 of serial 123 is radio-123-event-7.cpl; the command that writes the
    // archive must use the same name.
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

// Groups the jobs by the digest of their plan's text, not by its name: the same text under two
// names makes one section, headed by the name of its first job, and two texts under one name make
// two.
std::string jobs_body(const std::vector<const store::Job*>& jobs) {
  struct Plan {
    std::string digest, name;
    std::vector<const store::Job*> jobs;
    std::map<store::JobState, int> count;
  };
  // The plans stay in the order in which their first jobs come; `at` gives a digest's index in
  // them. An index stays good when the vector grows, where a pointer would not.
  std::vector<Plan> plans;
  std::map<std::string, std::size_t> at;
  for (const store::Job* j : jobs) {
    const std::string digest = plan_digest(j->plan_text);
    // plans.size() is the index a new plan is about to get, so the push must follow at once.
    // Digests A, B, A give 0, 1 and then the 0 already there.
    auto [it, made] = at.emplace(digest, plans.size());
    if (made) plans.push_back({digest, j->plan_name, {}, {}});
    // Taken after the push, which may move the plans and leave an earlier reference dangling.
    Plan& p = plans[it->second];
    p.jobs.push_back(j);
    ++p.count[j->state];
  }
  std::ostringstream b;
  if (plans.empty()) b << "<p>No job is in the records.</p>\n";
  int n = 0;
  for (const Plan& p : plans) {
    // At least 1, as a plan is made only along with its first job, so the widths below never
    // divide by zero.
    const int total = static_cast<int>(p.jobs.size());
    // A state that no job of the plan has is not in the map and counts 0; find is used as `p` is
    // const.
    auto of = [&p](store::JobState s) {
      const auto f = p.count.find(s);
      return f == p.count.end() ? 0 : f->second;
    };
    const int done = of(store::JobState::done), failed_ = of(store::JobState::failed),
              running = of(store::JobState::running), waiting = of(store::JobState::waiting);
    const std::string counts = std::to_string(done) + " done, " + std::to_string(failed_) +
                               " failed, " + std::to_string(running) + " running, " +
                               std::to_string(waiting) + " waiting, of " + std::to_string(total);
    // Numbered and not named after the plan, so the ids on the page are unique even when names
    // repeat.
    const std::string id = "plan-" + std::to_string(++n);
    // Only the first 16 characters of the digest are shown; the grouping used all of it.
    b << "<section aria-labelledby=\"" << id << "\">\n<h2 id=\"" << id << "\">Plan " << h(p.name)
      << "</h2>\n<p>Digest <code>" << h(p.digest.substr(0, 16)) << "</code>: " << counts
      << ".</p>\n<div class=\"bar\" role=\"img\" aria-label=\"" << h(counts) << "\">";
    // Each state present gets its share of the bar: 3 done and 1 waiting of 4 give 75% and 25%.
    // 100.0 keeps the fractions, and a state with no job gets no span.
    for (const auto& [state, count] :
         {std::pair{"done", done}, {"failed", failed_}, {"running", running}, {"waiting", waiting}})
      if (count > 0)
        b << "<span class=\"" << state << "\" style=\"width:" << (100.0 * count / total)
          << "%\" title=\"" << count << " " << state << "\">" << count << "</span>";
    b << "</div>\n" << jobs_table(p.jobs, true) << "</section>\n";
  }
  return b.str();
}

}  // namespace html

}  // namespace cli
