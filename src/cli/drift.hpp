#pragma once
// cli/drift.hpp: a radio's softpots across its events, how far they moved (since the first record
// and since the last alignment), the VCO bandsplits' spread against the limit Program Softpots
// enforces, the softpot chart (one panel per softpot on a time axis), and `drift`.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.hpp"
#include "store/store.hpp"

struct App;

namespace cli {

// Seconds since 1970 of a records' time ("2026-12-22T09:30:00Z"); none for another text.
std::optional<int64_t> utc_seconds(std::string_view time);

// A softpot as the schema has it: key, name and allowed range.
struct SoftpotRange {
  std::string key, name;
  int lo = 0, hi = 0;
};
const std::vector<SoftpotRange>& softpot_ranges();

// The softpots after each event that left a known image, after the radio's image before the
// first of them when that is known (the radio as it came in).
struct SoftpotPoint {
  int64_t event = 0;
  std::string time;
  int64_t seconds = 0;
  store::EventKind kind = store::EventKind::read;
  std::vector<int> values;  // in the order of softpot_ranges()
  bool changed = false;     // differs from the point before: the alignment moved here
  bool before = false;      // the radio as it was before its first event with a known image
};
std::vector<SoftpotPoint> softpot_points(const std::vector<store::Event>& events);

struct SoftpotDrift {
  int first = 0, last = 0;
  int since_first = 0;
  std::optional<int> since_alignment;  // none without an alignment event
};

// Program Softpots and a restore set the alignment; the other events only show it.
bool is_alignment(store::EventKind kind);

struct RadioDrift {
  std::string serial;
  std::vector<SoftpotDrift> softpots;  // in the order of softpot_ranges(); empty: no image known
  int vco_spread = 0;                  // of the last image
  int largest_move = 0;                // the largest |since_first|
  std::string largest_name;            // the softpot that moved most
  bool drifted = false;                // moved by the threshold or more, or VCO spread near limit
  std::vector<std::string> reasons;    // why it is drifted, in words
};
inline constexpr int default_drift_threshold = 4;
// A spread at the limit less one or more: one realignment from Program Softpots refusing it.
int vco_spread_warning();
RadioDrift drift_of(const std::string& serial, const std::vector<SoftpotPoint>& points,
                    int threshold);
// Worst first: the larger VCO spread past the warning, then the larger move, then the serial.
bool worse(const RadioDrift& a, const RadioDrift& b);

// The softpot chart as an <svg> element (no XML declaration): one panel per softpot.  With
// `separate`, for a page: each panel an <svg> of its own in a <div class="panels">, so that the
// panels flow with the page's width.
std::string softpot_chart_svg(const std::string& serial, const std::vector<SoftpotPoint>& points,
                              bool separate = false);
// A text for XML and HTML: the markup characters escaped, controls shown as escapes.
std::string xml_text(std::string_view s);

int run_drift(App& app, const Words& args, Io& io);

}  // namespace cli
