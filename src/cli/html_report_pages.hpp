#pragma once
// cli/html_report_pages.hpp: the report's pieces (html_report_pages.cpp, html_report_assets.cpp)
// for the command that writes them (html_report.cpp): the pages, the fleet table's CSV, the style
// sheet and the script.
#include <string>
#include <vector>

#include "cli/drift.hpp"
#include "codeplug/state.hpp"
#include "store/store.hpp"

namespace cli::html {

// What became of a radio: its summary, fleet and drift.
struct RadioLine {
  store::RadioSummary summary;
  std::string fleet;
  RadioDrift drift;
};

// A whole page: its title and subtitle, the navigation, the body; with the script the fleet
// table sorts and filters.
std::string page(const std::string& title, const std::string& subtitle, const std::string& body,
                 bool with_script);
// index.html's body: the drifted radios, worst first, then the fleet table.
std::string index_body(const std::vector<RadioLine>& lines);
// A radio's page; its archive files are written beside it by the command.  The changes of its
// events are decoded in `scratch` (steps).
std::string radio_body(codeplug::State& scratch, const RadioLine& r,
                       const std::vector<store::Event>& events,
                       const std::vector<SoftpotPoint>& points,
                       const std::vector<const store::Job*>& jobs);
// jobs.html's body: the jobs by plan, with their states counted.
std::string jobs_body(const std::vector<const store::Job*>& jobs);
// The fleet table as CSV, its drift in full.
std::string csv_of(const std::vector<RadioLine>& lines);

// report.css and report.js.
extern const char* const style_sheet;
extern const char* const script;

}  // namespace cli::html
