// The softpots across a radio's events: their drift and their chart, and the drift command.
#include "cli/drift.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "cli/messages.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/schema.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"

namespace cli {

namespace {

// Days from 1970-01-01 of a civil date (the proleptic Gregorian calendar).
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so that a leap day comes last in it; January and February
  // belong to the year before. 29 February 2000 is thus reckoned in year 1999.
  y -= m <= 2;
  // An era is 400 years, after which the calendar repeats. The 399 makes the division round down
  // for negative years: year -1 gives era -1, not 0.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year from 1 March, which is 0. For 1 April the month index is 1, (153 * 1 + 2) / 5
  // is 31, and 31 + 1 - 1 gives 31, the length of March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era has 146097 days, and 719468 is the number of days from 1 March of year 0 to 1 January
  // 1970, so that last date gives 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The month runs from 1 to 12, so month_names is indexed with month - 1.
struct Civil {
  int year;
  unsigned month, day;
};
// The inverse of days_from_civil, by the same eras and years from March; a change to the one needs
// the same change to the other.
Civil civil_from_days(int64_t z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out of the day of the era before dividing by 365, which leaves a year from
  // 0 to 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month index from March, 0 to 11. Day 31 gives (155 + 2) / 153 = 1, April, and the next line
  // takes off the 31 days of March, leaving day 1.
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the calendar year that follows the March year.
  return {static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2)), m, d};
}

// One decimal is enough for a place in the drawing and keeps the text short: 28.48 gives "28.5".
std::string fixed(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// A rise carries its plus sign: 3 gives "+3", -3 gives "-3", and 0 stays "0".
std::string signed_steps(int n) { return (n > 0 ? "+" : "") + std::to_string(n); }

const char* const month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The dates along a time axis from t0 to t1: a step of hours, days, months or years that gives
// at most `most` ticks, each labelled as its step needs.
struct Tick {
  // Seconds from 1970 in UTC, the same scale as SoftpotPoint::seconds.
  int64_t at;
  std::string label;
};
// Tries the steps from the finest up and takes the first whose span / step is not above most. With
// most 5 and a span of 20 hours, steps of 1, 2 and 3 hours give 20, 10 and 6, so 6 hours is taken.
std::vector<Tick> time_ticks(int64_t t0, int64_t t1, int most) {
  constexpr int64_t hour = 3600, day = 86400;
  const int64_t span = std::max<int64_t>(t1 - t0, 1);
  std::vector<Tick> out;
  auto day_label = [](int64_t t) {
    const Civil c = civil_from_days(t / day);
    char b[32];
    std::snprintf(b, sizeof b, "%d %s %d", c.day, month_names[c.month - 1], c.year);
    return std::string(b);
  };
  for (int64_t h : {1, 2, 3, 6, 12}) {
    if (span / (h * hour) > most) continue;
    // Rounds t0 up to a multiple of the step: with 1 hour, 5000 becomes 8599 / 3600 * 3600 = 7200,
    // so no tick lies before the axis.
    for (int64_t t = (t0 + h * hour - 1) / (h * hour) * (h * hour); t <= t1; t += h * hour) {
      char b[16];
      std::snprintf(b, sizeof b, "%02d:00", static_cast<int>(t % day / hour));
      // The date is written on the first tick and at each midnight; the hours between would
      // otherwise not say which day they belong to.
      out.push_back({t, (t % day == 0 || out.empty() ? day_label(t) + " " : "") + b});
    }
    return out;
  }
  for (int64_t d : {1, 2, 7, 14}) {
    if (span / (d * day) > most) continue;
    // Multiples are counted from 1970-01-01, a Thursday, so ticks of 7 and 14 days fall on
    // Thursdays, whatever day t0 is.
    for (int64_t t = (t0 + d * day - 1) / (d * day) * (d * day); t <= t1; t += d * day)
      out.push_back({t, day_label(t)});
    return out;
  }
  const Civil first = civil_from_days(t0 / day);
  for (int months : {1, 2, 3, 6, 12, 24, 60, 120}) {
    // A month counts as 30 days only for choosing the step; the ticks themselves stand on true
    // month starts.
    if (span / (months * 30 * day) > most) continue;
    // The first month boundary at or after t0 on the step.
    int64_t index = int64_t{first.year} * 12 + (first.month - 1);
    // With a step of 3 months, 15 May 2023 has index 24280; its month has begun, so 24281, rounded
    // up to 24282, which is July 2023. Quarters thus start in January, April, July and October.
    if (days_from_civil(first.year, first.month, 1) * day < t0) ++index;
    index = (index + months - 1) / months * months;
    for (;; index += months) {
      const int y = static_cast<int>(index / 12);
      const auto m = static_cast<unsigned>(index % 12 + 1);
      const int64_t t = days_from_civil(y, m, 1) * day;
      if (t > t1) break;
      // Steps of a year or more are whole multiples of 12 months, so they fall on January and the
      // year alone is a full label.
      out.push_back({t, months >= 12 ? std::to_string(y)
                                     : std::string(month_names[m - 1]) + " " + std::to_string(y)});
    }
    return out;
  }
  // Reached only when the span is too long even for steps of ten years; the axis then has no
  // dates.
  return out;
}

}  // namespace

// Reads exactly this form and gives nothing for any other. The length is tested first, so the
// fixed positions looked at after it exist.
std::optional<int64_t> utc_seconds(std::string_view t) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (t.size() != 20 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
      t[16] != ':' || t[19] != 'Z')
    return std::nullopt;
  // Takes digits only, so a sign or a blank inside a field refuses the whole time.
  auto num = [&t](std::size_t at, std::size_t n) -> std::optional<int> {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (t[i] < '0' || t[i] > '9') return std::nullopt;
      v = v * 10 + (t[i] - '0');
    }
    return v;
  };
  const auto y = num(0, 4), mo = num(5, 2), d = num(8, 2), h = num(11, 2), mi = num(14, 2),
             s = num(17, 2);
  if (!y || !mo || !d || !h || !mi || !s || *mo < 1 || *mo > 12 || *d < 1 || *d > 31 || *h > 23 ||
      *mi > 59 || *s > 60)
    return std::nullopt;
  // Second 60, a leap second, is let through above and counts as the first second of the next
  // minute. 1970-01-02T00:01:00Z gives 86400 + 60 = 86460.
  return days_from_civil(*y, static_cast<unsigned>(*mo), static_cast<unsigned>(*d)) * 86400 +
         *h * 3600 + *mi * 60 + *s;
}

// Built on the first call and kept. It filters the schema's rows as softpot_points does, so
// ranges[k] describes values[k] of every point; the two must keep the same filter and order.
const std::vector<SoftpotRange>& softpot_ranges() {
  static const std::vector<SoftpotRange> ranges = [] {
    std::vector<SoftpotRange> out;
    for (const auto& r : codeplug::schema::radio_rows())
      if (r.section == codeplug::schema::RadioSection::softpots)
        out.push_back({r.key, r.name, static_cast<int>(r.lo), static_cast<int>(r.hi)});
    return out;
  }();
  return ranges;
}

// Turns events into points in the order given, which must be oldest first for the changes and the
// drift to mean anything.
std::vector<SoftpotPoint> softpot_points(const std::vector<store::Event>& events) {
  std::vector<const codeplug::schema::RadioRow*> rows;
  for (const auto& r : codeplug::schema::radio_rows())
    if (r.section == codeplug::schema::RadioSection::softpots) rows.push_back(&r);
  std::vector<SoftpotPoint> out;
  auto add = [&](const store::Event& e, const codeplug::Image& image, bool before) {
    SoftpotPoint p;
    p.event = e.id;
    p.time = e.time;
    // A time that cannot be read takes the place of the point before it, or 0 for the first, so
    // the point is kept and does not stretch the axis.
    p.seconds = utc_seconds(e.time).value_or(out.empty() ? 0 : out.back().seconds);
    p.kind = e.kind;
    p.before = before;
    codeplug::rab values = codeplug::decode_softpots(image);
    for (const auto* r : rows) p.values.push_back(r->softpot(values));
    // Set when any softpot differs from the point before; the first point has nothing to differ
    // from and is never marked.
    p.changed = !out.empty() && out.back().values != p.values;
    out.push_back(std::move(p));
  };
  for (const store::Event& e : events) {
    // An event that left no known codeplug gives no point, and the next one is compared with the
    // last point there is.
    if (!e.after) continue;
    // Only the first usable event adds its earlier image, which gives the series a starting value.
    // If it moved a softpot from 120 to 125, two points with the same event and time result, and
    // the second is marked changed.
    if (out.empty() && e.before) add(e, *e.before, true);
    add(e, *e.after, false);
  }
  return out;
}

// A program is left out because it counts only when it changed the softpots, which drift_of tests
// for itself.
bool is_alignment(store::EventKind kind) {
  return kind == store::EventKind::softpots || kind == store::EventKind::restore;
}

// One step below the limit, so a radio is reported before its spread reaches it.
int vco_spread_warning() { return codeplug::schema::max_vco_spread - 1; }

// Measures a radio from its points: each softpot's last value against the first and against the
// last alignment, and the spread of the VCO softpots. Each finding adds a reason, and any reason
// makes the radio drifted.
RadioDrift drift_of(const std::string& serial, const std::vector<SoftpotPoint>& points,
                    int threshold) {
  RadioDrift d;
  d.serial = serial;
  // The first and last point are taken below, which needs at least one; a radio without points
  // comes back with its serial alone.
  if (points.empty()) return d;
  const std::vector<SoftpotRange>& ranges = softpot_ranges();
  const SoftpotPoint& first = points.front();
  const SoftpotPoint& last = points.back();
  // Stays null when no alignment is on record, and since_alignment is then left unset, which is
  // not the same as 0 steps. The loop runs to the end, so the latest alignment wins; a point taken
  // before an event is not that event's result.
  const SoftpotPoint* aligned = nullptr;
  // The last event that changed the alignment: Program Softpots, a restore, or a program that
  // wrote other softpots (program --softpots; apply and bench keep the radio's own).  A read
  // that finds them moved is drift, not an alignment.
  for (const SoftpotPoint& p : points)
    if ((is_alignment(p.kind) || (p.kind == store::EventKind::program && p.changed)) && !p.before)
      aligned = &p;
  // Start values beyond any softpot, so that the first VCO value replaces both. If no row is a VCO
  // one, high stays below low and the spread becomes 0.
  int vco_low = 1 << 30, vco_high = -(1 << 30);
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    SoftpotDrift s;
    s.first = first.values[k];
    s.last = last.values[k];
    s.since_first = s.last - s.first;
    if (aligned) s.since_alignment = s.last - aligned->values[k];
    // Compared by size but stored with its sign. Only a strictly greater move replaces the one
    // held, so of equal moves the earlier row is named.
    if (std::abs(s.since_first) > std::abs(d.largest_move)) {
      d.largest_move = s.since_first;
      d.largest_name = ranges[k].name;
    }
    // A match at position 0 means the key begins with this text. The spread is taken over the last
    // values, the radio as it was last known.
    if (ranges[k].key.rfind("vco_bandsplit_", 0) == 0) {
      vco_low = std::min(vco_low, s.last);
      vco_high = std::max(vco_high, s.last);
    }
    d.softpots.push_back(s);
  }
  d.vco_spread = vco_high >= vco_low ? vco_high - vco_low : 0;
  // Either direction counts and the threshold itself is included: with 4, moves of 4 and -4 are
  // reasons and 3 is not.
  for (std::size_t k = 0; k < ranges.size(); ++k)
    if (std::abs(d.softpots[k].since_first) >= threshold)
      d.reasons.push_back(ranges[k].name + " moved " + signed_steps(d.softpots[k].since_first) +
                          " since its first record");
  // Independent of movement: a radio whose softpots never moved is still reported if its VCO
  // values lie this far apart.
  if (d.vco_spread >= vco_spread_warning())
    d.reasons.push_back("VCO spread " + std::to_string(d.vco_spread) + " of the limit " +
                        std::to_string(codeplug::schema::max_vco_spread));
  d.drifted = !d.reasons.empty();
  return d;
}

// The order for std::sort, worst first: the spread near its limit, then the largest move in either
// direction, then the serial, which keeps the list the same from run to run.
bool worse(const RadioDrift& a, const RadioDrift& b) {
  const auto near = [](const RadioDrift& d) {
    // A spread below the warning counts as 0, so that ordinary spreads do not outrank a larger
    // move.
    return d.vco_spread >= vco_spread_warning() ? d.vco_spread : 0;
  };
  if (near(a) != near(b)) return near(a) > near(b);
  if (std::abs(a.largest_move) != std::abs(b.largest_move))
    return std::abs(a.largest_move) > std::abs(b.largest_move);
  return a.serial < b.serial;
}

// Makes text fit for both element content and quoted attributes, hence the quotes. Control
// characters are escaped first, since XML does not allow most of them even as references.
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
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Small multiples: two columns of panels, one per softpot, each on its own scale (the allowed
// range, drawn as a band, with a margin so a value outside it shows outside it), all on one time
// axis.  One dark ink and shapes, so the chart reads in grey as in colour.
std::string softpot_chart_svg(const std::string& serial, const std::vector<SoftpotPoint>& points,
                              bool separate) {
  const std::vector<SoftpotRange>& ranges = softpot_ranges();
  // Sizes in the drawing's units. The margins around a plot hold the scale, the panel title, the
  // dates and the last value, leaving 460 - 44 - 52 = 364 by 150 - 22 - 34 = 94.
  constexpr double panel_w = 460, panel_h = 150, gap_x = 30, gap_y = 14, margin = 16, head = 44;
  constexpr double plot_left = 44, plot_right = 52, plot_top = 22, plot_bottom = 34;
  constexpr double plot_w = panel_w - plot_left - plot_right;
  constexpr double plot_h = panel_h - plot_top - plot_bottom;
  constexpr int columns = 2;
  // Rounds up, so an odd last panel gets a row of its own: 7 softpots give (7 + 1) / 2 = 4 rows.
  const int rows = static_cast<int>((ranges.size() + columns - 1) / columns);
  const double width = margin * 2 + panel_w * columns + gap_x * (columns - 1);
  // The last 26 units hold the caption of the time axis, written 10 above the lower edge.
  const double height = head + rows * panel_h + (rows - 1) * gap_y + margin + 26;
  const char* ink = "#1d3f6e";

  int64_t t0 = points.empty() ? 0 : points.front().seconds;
  int64_t t1 = points.empty() ? 0 : points.back().seconds;
  // Looks at every point, so the axis covers them all even if their times are not in order.
  for (const SoftpotPoint& p : points) {
    t0 = std::min(t0, p.seconds);
    t1 = std::max(t1, p.seconds);
  }
  // Also keeps t1 above t0, which x_of divides by. A single moment lands at 44 + 364 / 2 = 226.
  if (t1 - t0 < 3600) {  // one moment: an hour either side, so it stands in the middle
    t0 -= 3600;
    t1 += 3600;
  }
  const std::vector<Tick> ticks = time_ticks(t0, t1, 5);
  auto x_of = [&](int64_t t) {
    return plot_left + plot_w * static_cast<double>(t - t0) / static_cast<double>(t1 - t0);
  };

  const std::string title = "Softpots of radio " + serial + ", " + std::to_string(points.size()) +
                            (points.size() == 1 ? " record" : " records") +
                            ", each on its allowed range";
  std::ostringstream svg;
  // Apart, the sheet's heading, legend and caption are left out; each panel then carries its own
  // svg element inside the div.
  if (separate) {
    svg << "<div class=\"panels\">\n";
  } else {
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\" role=\"img\" aria-label=\""
        << xml_text(title) << "\" style=\"font-family: sans-serif; font-size: 11px\">\n"
        << "<title>" << xml_text(title) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << margin << "\" y=\"22\" font-size=\"15\" font-weight=\"bold\">"
        << "Softpots of radio " << xml_text(serial) << "</text>\n"
        << "<text x=\"" << margin << "\" y=\"38\" fill=\"#333\">Shaded: the allowed range. "
        << "Dashed line and triangle: an event that changed the alignment. Time in UTC.</text>\n";
    // The panels are still drawn below, with their allowed ranges but no values.
    if (points.empty())
      svg << "<text x=\"" << margin << "\" y=\"" << head + 20
          << "\">No event of this radio left a known codeplug.</text>\n";
  }
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    const SoftpotRange& r = ranges[k];
    // Panels fill row by row. Index 3 is column 1, row 1: x is 16 + 490 = 506 and y is 44 + 164 =
    // 208. Apart, each panel starts at its own origin.
    const double px = separate ? 0 : margin + static_cast<double>(k % columns) * (panel_w + gap_x);
    const double py = separate ? 0 : head + static_cast<double>(k / columns) * (panel_h + gap_y);
    // A margin of 8 percent of the range, at least 1, so a range of a single value still has a
    // height to divide by.
    const double pad = std::max(1.0, (r.hi - r.lo) * 0.08);
    const double v_lo = r.lo - pad, v_hi = r.hi + pad;
    // SVG's y grows downwards, so the value is taken off the lower edge. For a range of 0 to 100
    // the scale is -8 to 108, and 100 stands at 116 - 94 * 108 / 116, about 28.5. A value beyond
    // the margin is held at the edge of the plot, while its printed number stays true.
    auto y_of = [&](int v) {
      return plot_top + plot_h -
             plot_h * (std::clamp<double>(v, v_lo, v_hi) - v_lo) / (v_hi - v_lo);
    };
    std::string summary;
    // A softpot whose last value is not its first: its panel framed in the ink.
    const bool moved = !points.empty() && points.front().values[k] != points.back().values[k];
    if (!points.empty()) {
      const int a = points.front().values[k], b = points.back().values[k];
      // Values 120 and 125 give "120 to 125 (+5)"; equal ones give "(no change)".
      summary = std::to_string(a) + " to " + std::to_string(b) + " (" +
                (b == a ? std::string("no change") : signed_steps(b - a)) + ")";
    }
    const std::string panel_title = r.name + ": allowed " + std::to_string(r.lo) + " to " +
                                    std::to_string(r.hi) +
                                    (summary.empty() ? "" : ", first to last " + summary);
    // Apart, each panel is a picture of its own, so that the panels flow with the page.
    if (separate)
      svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << panel_w << "\" height=\""
          << panel_h << "\" viewBox=\"0 0 " << panel_w << " " << panel_h
          << "\" role=\"img\" aria-label=\"" << xml_text(panel_title)
          << "\" style=\"font-family: sans-serif; font-size: 11px\">\n";
    // What comes later in SVG is painted over what came before: frame and band first, then dates
    // and event marks, and the values on top.
    svg << "<g transform=\"translate(" << px << "," << py << ")\">\n"
        << "<title>" << xml_text(panel_title) << "</title>\n"
        << "<rect x=\"" << plot_left << "\" y=\"" << plot_top << "\" width=\"" << plot_w
        << "\" height=\"" << plot_h << "\" fill=\"none\" "
        << (moved ? "stroke=\"#1d3f6e\" stroke-width=\"2\"" : "stroke=\"#999\"") << "/>\n"
        << "<rect x=\"" << plot_left << "\" y=\"" << fixed(y_of(r.hi)) << "\" width=\"" << plot_w
        << "\" height=\"" << fixed(y_of(r.lo) - y_of(r.hi))
        << "\" fill=\"#dde5ee\" stroke=\"#8aa0b8\" stroke-dasharray=\"2 2\"/>\n"
        << "<text x=\"0\" y=\"14\" font-weight=\"bold\">" << xml_text(r.name) << "</text>\n"
        << "<text x=\"" << panel_w << "\" y=\"14\" text-anchor=\"end\">"
        << (summary.empty() ? "" : xml_text(summary)) << "</text>\n"
        << "<text x=\"" << plot_left - 4 << "\" y=\"" << fixed(y_of(r.hi) + 4)
        << "\" text-anchor=\"end\">" << r.hi << "</text>\n"
        << "<text x=\"" << plot_left - 4 << "\" y=\"" << fixed(y_of(r.lo) + 4)
        << "\" text-anchor=\"end\">" << r.lo << "</text>\n";
    // The dates.
    for (const Tick& t : ticks) {
      const double x = x_of(t.at);
      svg << "<path d=\"M" << fixed(x) << " " << plot_top << " V" << plot_top + plot_h
          << "\" stroke=\"#ddd\"/>\n"
          << "<text x=\"" << fixed(x) << "\" y=\"" << plot_top + plot_h + 13
          << "\" text-anchor=\"middle\" font-size=\"9\">" << xml_text(t.label) << "</text>\n";
    }
    // The events that changed the alignment.
    for (const SoftpotPoint& p : points) {
      // The mark is for the whole set of softpots, so it stands in every panel, also where this
      // softpot kept its value.
      if (!p.changed) continue;
      const double x = x_of(p.seconds);
      svg << "<path d=\"M" << fixed(x) << " " << plot_top << " V" << plot_top + plot_h
          << "\" stroke=\"#555\" stroke-dasharray=\"4 3\"/>\n"
          << "<path d=\"M" << fixed(x - 4) << " " << plot_top - 7 << " H" << fixed(x + 4) << " L"
          << fixed(x) << " " << plot_top - 1 << " Z\" fill=\"#555\"><title>event " << p.event
          << " (" << store::kind_name(p.kind) << ", " << xml_text(p.time)
          << ") changed the alignment"
          << "</title></path>\n";
    }
    if (!points.empty()) {
      // A value holds from its event to the next: steps.
      svg << "<path fill=\"none\" stroke=\"" << ink << "\" stroke-width=\"2\" d=\"M"
          << fixed(x_of(points.front().seconds)) << " " << fixed(y_of(points.front().values[k]));
      // H keeps the old value up to the time of the next point and V then jumps to the new one;
      // the reverse order would show the change too early.
      for (std::size_t i = 1; i < points.size(); ++i)
        svg << " H" << fixed(x_of(points[i].seconds)) << " V" << fixed(y_of(points[i].values[k]));
      svg << "\"/>\n";
      // A dot for each point, so an event that left the value as it was can still be seen on the
      // level line.
      for (const SoftpotPoint& p : points)
        svg << "<circle r=\"3\" fill=\"" << ink << "\" cx=\"" << fixed(x_of(p.seconds))
            << "\" cy=\"" << fixed(y_of(p.values[k])) << "\"/>\n";
      // The first value is written left of its dot and the last right of its own, which keeps them
      // apart; a lone point is labelled once.
      const SoftpotPoint &a = points.front(), &b = points.back();
      svg << "<text x=\"" << fixed(x_of(a.seconds) - 6) << "\" y=\"" << fixed(y_of(a.values[k]) - 6)
          << "\" text-anchor=\"end\" font-weight=\"bold\">" << a.values[k] << "</text>\n";
      if (points.size() > 1)
        svg << "<text x=\"" << fixed(x_of(b.seconds) + 6) << "\" y=\""
            << fixed(y_of(b.values[k]) - 6) << "\" font-weight=\"bold\">" << b.values[k]
            << "</text>\n";
    }
    svg << "</g>\n";
    if (separate) svg << "</svg>\n";
  }
  if (separate) {
    svg << "</div>\n";
    return svg.str();
  }
  svg << "<text x=\"" << width / 2 << "\" y=\"" << height - 10
      << "\" text-anchor=\"middle\">date of the event (UTC), at its place in time</text>\n"
      << "</svg>\n";
  return svg.str();
}

// ---- drift ------------------------------------------------------------------

namespace {

using json = nlohmann::ordered_json;

// Nothing is printed until every radio has been read, so a failed query gives an error and no
// partial list.
int drift(store::Store& records, int threshold, bool as_json, Io& io) {
  auto radios = records.radios();
  if (!radios) return failed(io, "drift", radios.error());
  std::vector<RadioDrift> found;
  for (const store::RadioSummary& r : *radios) {
    auto events = records.events(r.radio.serial);
    if (!events) return failed(io, "drift", events.error());
    // Radios that did not drift are dropped here, so both forms list only those with at least one
    // reason.
    RadioDrift d = drift_of(r.radio.serial, softpot_points(*events), threshold);
    if (d.drifted) found.push_back(std::move(d));
  }
  std::sort(found.begin(), found.end(), worse);
  const std::vector<SoftpotRange>& ranges = softpot_ranges();
  if (as_json) {
    json doc = json::array();
    for (const RadioDrift& d : found) {
      json pots = json::array();
      for (std::size_t k = 0; k < ranges.size(); ++k) {
        const SoftpotDrift& s = d.softpots[k];
        // since_alignment is null when no alignment is on record, while 0 means unmoved since the
        // last one.
        pots.push_back(
            {{"key", ranges[k].key},
             {"name", ranges[k].name},
             {"first", s.first},
             {"last", s.last},
             {"since_first", s.since_first},
             {"since_alignment", s.since_alignment ? json(*s.since_alignment) : json(nullptr)}});
      }
      doc.push_back({{"serial", d.serial},
                     {"vco_spread", d.vco_spread},
                     {"vco_spread_limit", codeplug::schema::max_vco_spread},
                     {"largest_move", d.largest_move},
                     {"reasons", d.reasons},
                     {"softpots", std::move(pots)}});
    }
    io.out << doc.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    return exit_ok;
  }
  if (found.empty()) {
    // Finding none is said in words with the limits used; the status is exit_ok whether radios are
    // listed or not.
    io.out << "no radio's softpots moved by " << threshold
           << " steps or more, and no VCO spread is " << vco_spread_warning() << " or more\n";
    return exit_ok;
  }
  for (const RadioDrift& d : found) {
    // A radio listed only for its VCO spread may have no move at all, and "none" is then shown in
    // place of a softpot's name.
    io.out << platform::escape_controls(d.serial) << "  VCO spread " << d.vco_spread << " of "
           << codeplug::schema::max_vco_spread << "  largest move "
           << (d.largest_move ? d.largest_name + " " + signed_steps(d.largest_move) : "none")
           << "\n";
    for (const std::string& why : d.reasons) io.out << "    " << why << "\n";
  }
  return exit_ok;
}

}  // namespace

int run_drift(App& app, const Words& args, Io& io) {
  int threshold = default_drift_threshold;
  const bool as_json = args.has("--json");
  if (args.has("--threshold")) {
    const std::optional<long> n = platform::parse_decimal(args.value("--threshold"));
    // A threshold of 0 would make every radio with a record a drifted one, as a move of 0 reaches
    // it, so 1 is the least taken.
    if (!n || *n < 1 || *n > 255)
      return usage_error(io, "drift: --threshold wants a number of steps from 1 to 255");
    threshold = static_cast<int>(*n);
  }
  return drift(*app.recorder.store(), threshold, as_json, io);
}

}  // namespace cli
