// The report: static pages of the records, written whole into a new folder and then put in
// the place of the folder named, so that a report never mixes with an older one (of another
// fleet, say).  Everything a page uses is in the folder: no server, no network.
#include "cli/html_report.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "cli/drift.hpp"
#include "cli/files.hpp"
#include "cli/html_report_pages.hpp"
#include "cli/messages.hpp"
#include "cli/records.hpp"
#include "cli/text.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"

namespace cli {

namespace fs = std::filesystem;

namespace {

// The marker that tells a folder is a report this program wrote, and may be written again.
constexpr const char* marker = ".kvr350-report";

// One file of the report; false with the reason.
bool put(const fs::path& file, std::string_view bytes, std::string& why) {
  // The stream is closed before it is tested, because buffered bytes may reach the disk only at
  // the close; a full disk can first show there. An open that failed leaves the same fail state,
  // so the one test covers opening, writing and closing.
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  f.close();
  if (!f) why = "cannot write " + file.string();
  return static_cast<bool>(f);
}

// An empty dir means no pages and an empty csv means no CSV; run_report lets through only a
// request with at least one of them. Without a fleet all radios are reported.
struct ReportArgs {
  std::string dir, csv;
  std::optional<std::string> fleet;
};

// The report of the records; its pages' changes decoded in `scratch`, the time it was made from
// the records' clock `now`.
int report(store::Store& records, codeplug::State& scratch, const std::function<std::string()>& now,
           const ReportArgs& a, Io& io) {
  auto radios = records.radios();
  if (!radios) return failed(io, "report", radios.error());
  auto fleets = records.fleets();
  if (!fleets) return failed(io, "report", fleets.error());
  auto all_jobs = records.jobs();
  if (!all_jobs) return failed(io, "report", all_jobs.error());
  // Serial number to fleet; a radio without an entry gets an empty fleet name from fleet_text and
  // is still listed when no fleet was asked for.
  const std::map<std::string, std::string> fleet_of(fleets->begin(), fleets->end());
  const auto fleet_text = [&fleet_of](const std::string& serial) {
    const auto f = fleet_of.find(serial);
    return f == fleet_of.end() ? std::string() : f->second;
  };
  const auto in_report = [&](const std::string& serial) {
    return !a.fleet || fleet_text(serial) == *a.fleet;
  };
  // A fleet name that no radio carries is refused here, before a folder is made, instead of giving
  // a report with no radios.
  if (a.fleet && std::none_of(fleets->begin(), fleets->end(),
                              [&](const auto& f) { return f.second == *a.fleet; }))
    return failed(io, "report", "no radio was given the fleet '" + *a.fleet + "'; nothing written");
  // Both hold pointers into all_jobs, which must stay alive and unchanged until the pages are
  // written.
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
    // A path ending in a slash has an empty file name: "out/" becomes "out", so the suffix below
    // gives "out.new-PID" and not a folder inside out.
    if (dir.filename().empty()) dir = dir.parent_path();
    if (fs::exists(dir, ec)) {
      if (!fs::is_directory(dir, ec))
        return failed(io, "report", a.dir + " is not a folder; nothing written");
      // An empty folder or one with the marker may be replaced. Any other is refused, since the
      // swap at the end deletes what the folder held.
      if (!fs::is_empty(dir, ec) && !fs::exists(dir / marker, ec))
        return failed(io, "report",
                      a.dir +
                          " holds other files than a report; nothing written (name a new or "
                          "empty folder)");
    }
    work = dir;
    // Added to the name itself, so the new folder has the same parent as the old one and can take
    // its place by a rename. Remains under the same process number are removed first.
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

  std::vector<html::RadioLine> lines;
  std::string why;
  for (store::RadioSummary& s : *radios) {
    if (!in_report(s.radio.serial)) continue;
    auto events = records.events(s.radio.serial);
    if (!events) return abandon(events.error());
    html::RadioLine line;
    line.fleet = fleet_text(s.radio.serial);
    // Worked out for a CSV alone too: the drift also decides the order of the lines. The same
    // points go to the radio's page.
    const std::vector<SoftpotPoint> points = softpot_points(*events);
    line.drift = drift_of(s.radio.serial, points, default_drift_threshold);
    // From here s is moved from; the serial number is read from line.summary.
    line.summary = std::move(s);
    if (!work.empty()) {
      const std::string stem = radio_file_stem(line.summary.radio.serial);
      // Only events that hold a codeplug after them get an archive file, named by the event's id:
      // event 7 gives STEM-event-7.cpl.
      for (const store::Event& e : *events)
        if (e.after &&
            !put(work / (stem + "-event-" + std::to_string(e.id) + ".cpl"),
                 std::string_view(reinterpret_cast<const char*>(e.after->data()), e.after->size()),
                 why))
          return abandon(why);
      const std::string body =
          html::radio_body(scratch, line, *events, points, jobs_of[line.summary.radio.serial]);
      if (!put(work / (stem + ".html"),
               html::page("Radio " + line.summary.radio.serial, line.summary.radio.model, body,
                          false),
               why))
        return abandon(why);
    }
    lines.push_back(std::move(line));
  }
  // Drifted radios on top, worst first; then the others by serial number.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const html::RadioLine& x, const html::RadioLine& y) {
                     // A drifted radio goes before one that is not, and two drifted ones are
                     // ordered by worse. Two undrifted ones compare equal, so the stable sort
                     // leaves them in the order the records gave.
                     if (x.drift.drifted != y.drift.drifted) return x.drift.drifted;
                     return x.drift.drifted && worse(x.drift, y.drift);
                   });

  // Asked once, so that the fleet table and the jobs page carry the same time.
  const std::string made = now();
  const std::string whose = a.fleet ? "Fleet " + *a.fleet : std::string("All radios");
  const std::string subtitle = whose + ": " + std::to_string(lines.size()) +
                               (lines.size() == 1 ? " radio" : " radios") + ", made " + made +
                               " from " + records.place();
  if (!work.empty()) {
    // The first file that fails ends the chain, and why names it. The marker comes last, so a
    // folder that has it got all the other files before it.
    if (!put(work / "index.html",
             html::page("Fleet report", subtitle, html::index_body(lines), true), why) ||
        !put(work / "jobs.html", html::page("Jobs by plan", subtitle, html::jobs_body(jobs), false),
             why) ||
        !put(work / "report.css", html::style_sheet, why) ||
        !put(work / "report.js", html::script, why) ||
        !put(work / marker, "made by kvr350 report\n", why))
      return abandon(why);
    fs::path old = dir;
    old += ".old-" + std::to_string(::getpid());
    const bool had = fs::exists(dir, ec);
    // The old report is moved aside, not deleted, so that it can come back if the next rename
    // fails. The new folder is renamed only when this step succeeded or was not needed.
    if (had) fs::rename(dir, old, ec);
    if (!ec) fs::rename(work, dir, ec);
    if (ec) {
      // If dir is gone, the first rename worked and the second did not, so the old report is put
      // back. If dir is still there, the old report never moved.
      if (had && !fs::exists(dir)) fs::rename(old, dir, ec);
      return abandon("cannot put the report in " + a.dir);
    }
    // The new report is already in place, so a failure to delete the old one does not fail the
    // command.
    if (had) fs::remove_all(old, ec);
  }
  // Made from the same sorted lines as the fleet table, and written after the folder is in place:
  // an error here leaves the new pages standing.
  if (!a.csv.empty()) {
    const std::string csv = html::csv_of(lines);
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

// Usage errors are settled before the records are read. A store must be open by then, as its
// pointer is dereferenced directly.
int run_report(App& app, const Words& args, Io& io) {
  ReportArgs a;
  if (std::string why; !fleet_name(args, a.fleet, why)) return usage_error(io, "report: " + why);
  if (args.has("--csv")) {
    // An empty name is refused because an empty csv means further on that no CSV was asked for.
    a.csv = args.value("--csv");
    if (a.csv.empty()) return usage_error(io, "report: --csv needs a file name");
  }
  if (args.operands.empty() && a.csv.empty())
    return usage_error(io,
                       "report: a folder is needed (kvr350 report DIR [--fleet NAME] "
                       "[--csv FILE])");
  if (!args.operands.empty()) a.dir = args.operands[0];
  // The state in app.cp is lent as the scratch in which the pages' changes are decoded.
  return report(
      *app.recorder.store(), app.cp, [&app] { return text::record_time(app.recorder); }, a, io);
}

}  // namespace cli
