// The fleet as a manager sees it: fleets kept apart, the report's pages and CSV, the report
// opened in a browser, checked and timed on a large store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "cli/html_report.hpp"
#include "cli_fixture.hpp"
#include "fleet_report_fixture.hpp"
#include "sim/default_codeplug.hpp"
#include "store/sql.hpp"
#include "store/store.hpp"

using codeplug::Image;
using nlohmann::json;
using namespace fleet_report_fixture;
namespace fs = std::filesystem;

// ---- fleets -----------------------------------------------------------------------

TEST(Fleets, ARadioKeepsTheFleetItWasLastGivenAndAReportHoldsOnlyItsFleet) {
  ReportPc c;
  three_radios(c);
  // apply --fleet gives the radio on the port (the simulated one) its fleet.
  const auto mem = sim::default_codeplug(5);
  Image plan{};
  std::copy_n(mem.begin(), plan.size(), plan.begin());
  c.write("plan.cpl", plan);
  ASSERT_EQ(c.run({"export", c.path("plan.cpl"), "-o", c.path("plan.yaml")}).status, 0);
  const auto applied = c.run({"apply", c.path("plan.yaml"), "--fleet", "North Taxis", "--yes"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  const std::string on_port = "473CFR0815A001";
  // jobs add --fleet: the roster's radios, seen before or not.
  for (const char* serial : {drifted, steady}) {
    c.write_text("roster.csv",
                 "serial,systems.1.general.individ_id\n" + std::string(serial) + ",012\n");
    const auto added = c.run({"jobs", "add", c.path("plan.yaml"), "--roster", c.path("roster.csv"),
                              "--fleet", "South Buses"});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  ASSERT_TRUE(c.records().set_fleet(volume_moved, "North Taxis"));
  ASSERT_TRUE(c.records().set_fleet(steady, "North Taxis"));  // given again: the last one holds

  const json north = json::parse(c.run({"radios", "--json", "--fleet", "North Taxis"}).out);
  std::set<std::string> serials;
  for (const json& r : north) serials.insert(r["serial"].get<std::string>());
  EXPECT_EQ(serials, (std::set<std::string>{on_port, steady, volume_moved}));
  EXPECT_NE(c.run({"radios"}).out.find("South Buses"), std::string::npos);

  // The report of one fleet: no serial number of another in any file.
  const auto made = c.run({"report", c.path("south"), "--fleet", "South Buses"});
  ASSERT_EQ(made.status, 0) << made.err;
  int files = 0;
  for (const auto& f : fs::directory_iterator(c.path("south"))) {
    ++files;
    std::ifstream in(f.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    for (const std::string& other : {on_port, std::string(steady), std::string(volume_moved)})
      EXPECT_EQ(bytes.find(other), std::string::npos) << f.path() << " holds " << other;
  }
  EXPECT_GT(files, 5);
  EXPECT_NE(c.file("south/index.html").find(drifted), std::string::npos);
  EXPECT_NE(c.file("south/jobs.html").find(drifted), std::string::npos);
  EXPECT_TRUE(fs::exists(c.path("south/" + cli::radio_file_stem(drifted) + ".html")));

  // Made again for the other fleet in the same folder: the first one's pages are gone.
  ASSERT_EQ(c.run({"report", c.path("south"), "--fleet", "North Taxis"}).status, 0);
  EXPECT_FALSE(fs::exists(c.path("south/" + cli::radio_file_stem(drifted) + ".html")));
  EXPECT_EQ(c.file("south/index.html").find(drifted), std::string::npos);

  const auto unknown = c.run({"report", c.path("x"), "--fleet", "Nobody"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no radio was given the fleet 'Nobody'"), std::string::npos);
  EXPECT_FALSE(fs::exists(c.path("x")));
  EXPECT_EQ(c.run({"radios", "--fleet", ""}).status, 2);
  EXPECT_EQ(c.run({"apply", c.path("plan.yaml"), "--fleet"}).status, 2);
}

// ---- the report -------------------------------------------------------------------

TEST(Report, TheIndexPagesAndCsvTellTheFleetWithTheDriftedRadiosOnTop) {
  ReportPc c;
  three_radios(c);
  store::Job job;
  job.serial = steady;
  job.plan_name = "plan.yaml";
  job.plan_text = "format: kvr350-codeplug/1\n";
  ASSERT_TRUE(c.records().add_job(job));
  const auto made = c.run({"report", c.path("out"), "--csv", c.path("fleet.csv")});
  ASSERT_EQ(made.status, 0) << made.err;

  const std::string index = c.file("out/index.html");
  const std::size_t table = index.find("<table id=\"fleet\"");
  ASSERT_NE(table, std::string::npos);
  const std::size_t a = index.find(drifted, table), b = index.find(volume_moved, table),
                    s = index.find(steady, table);
  EXPECT_TRUE(a < b && b < s) << index;  // drifted on top, worst first, then the rest
  EXPECT_EQ(count(index, "<tr class=\"drifted\">"), 2);
  EXPECT_NE(index.find("<th scope=\"col\" aria-sort=\"none\">"), std::string::npos);
  EXPECT_NE(index.find(">VCO spread 7/7, VCO bandsplit 1 +6<"), std::string::npos);

  const std::string radio = c.file("out/" + cli::radio_file_stem(drifted) + ".html");
  // The chart's panels, each a picture of its own with its words for a screen reader.
  EXPECT_EQ(count(radio, "<svg xmlns"), 10);
  EXPECT_EQ(count(radio,
                  "role=\"img\" aria-label=\"VCO bandsplit 1: allowed 0 to 31, first to "
                  "last 15 to 21 (+6)\""),
            1);
  EXPECT_NE(radio.find("softpot VCO bandsplit 1  18 -&gt; 21"), std::string::npos) << radio;
  // Each event's archive file is the image after it.
  const std::string archive = c.file("out/" + cli::radio_file_stem(drifted) + "-event-3.cpl");
  const Image last = with_softpots(21, 14, 128, drifted);
  EXPECT_EQ(archive, std::string(last.begin(), last.end()));
  EXPECT_NE(c.file("out/report.css").find("@media print"), std::string::npos);
  const std::string jobs = c.file("out/jobs.html");
  EXPECT_NE(jobs.find("Plan plan.yaml"), std::string::npos) << jobs;
  EXPECT_NE(jobs.find("0 done, 0 failed, 0 running, 1 waiting, of 1"), std::string::npos);

  // The CSV: a header and the same columns, fields quoted as RFC 4180 has them.
  const std::string csv = c.file("fleet.csv");
  EXPECT_EQ(csv.rfind("serial,drift,fleet,model,software,last_seen,last_event,outcome,job\r\n", 0),
            0u)
      << csv;
  EXPECT_EQ(count(csv, "\r\n"), 4);
  EXPECT_NE(csv.find(",\"read, with a comma, and \"\"quotes\"\"\","), std::string::npos) << csv;
  EXPECT_NE(csv.find(std::string(drifted) +
                     ",VCO bandsplit 1 moved +6 since its first record; VCO spread 7 of the limit "
                     "7,,R40TSE2260_V,2.0,2026-08-20T09:00:00Z,softpots,done,\r\n"),
            std::string::npos)
      << csv;

  // Made again through "out/": in its place, nothing left beside or in it.
  ASSERT_EQ(c.run({"report", c.path("out") + "/"}).status, 0);
  for (const auto& f : fs::directory_iterator(c.pc.home()))
    EXPECT_EQ(f.path().filename().string().find("out."), std::string::npos) << f.path();
  for (const auto& f : fs::directory_iterator(c.path("out")))
    EXPECT_EQ(f.path().filename().string().find(".new-"), std::string::npos) << f.path();
  EXPECT_EQ(c.file("out/index.html").find(drifted) != std::string::npos, true);

  // The CSV alone; a folder of other files is refused, untouched.
  ASSERT_EQ(c.run({"report", "--csv", c.path("only.csv")}).status, 0);
  EXPECT_EQ(c.file("only.csv"), csv);
  fs::create_directories(c.path("mine"));
  c.write_text("mine/notes.txt", "mine");
  const auto refused = c.run({"report", c.path("mine")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("holds other files than a report"), std::string::npos);
  EXPECT_EQ(c.file("mine/notes.txt"), "mine");
  EXPECT_EQ(c.run({"report"}).status, 2);
}

TEST(Report, FileNamesOfSerialsStayInTheFolder) {
  EXPECT_EQ(cli::radio_file_stem("473ABC-01"), "radio-473ABC-01");
  EXPECT_EQ(cli::radio_file_stem("../x y"), "radio-_2E_2E_2Fx_20y");
  EXPECT_EQ(cli::csv_field("plain"), "plain");
  EXPECT_EQ(cli::csv_field("a\nb"), "\"a\nb\"");
}

// ---- in a browser -------------------------------------------------------------------

namespace {

// Where the screenshots are kept, in the build tree.
fs::path artifacts() {
  const fs::path dir = fs::path(KVR_BINARY_DIR) / "test-artifacts" / "report";
  fs::create_directories(dir);
  return dir;
}

struct Browsed {
  int status = -1;
  std::string out, log;
  std::vector<std::string> urls;  // every URL the page asked for through the network
};

// A page of the report in headless Chromium: its DOM (or a screenshot), its console and
// everything it asked the network for.
Browsed browse(const fs::path& work, const std::string& url, const std::string& what) {
  static int runs = 0;
  const fs::path profile = work / ("profile-" + std::to_string(++runs));
  const fs::path log = work / ("log-" + std::to_string(runs));
  const fs::path net = work / ("net-" + std::to_string(runs) + ".json");
  const fs::path out = work / ("out-" + std::to_string(runs));
  fs::create_directories(profile);
  std::string cmd =
      "timeout 120 chromium --headless --disable-gpu --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync "
      "--user-data-dir=" +
      shq(profile) + (::geteuid() == 0 ? " --no-sandbox" : "") +
      " --enable-logging=stderr --v=0 --log-net-log=" + shq(net) + " " + what + " '" + url + "' >" +
      shq(out) + " 2>" + shq(log);
  Browsed b;
  b.status = std::system(cmd.c_str());
  const auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  b.out = slurp(out);
  b.log = slurp(log);
  // The requests the page made: those of an origin (a file's is "null"); the browser's own
  // service requests come from "not an origin".
  const json netlog = json::parse(slurp(net), nullptr, false);
  if (netlog.is_discarded()) {
    b.urls.push_back("(the network log cannot be read)");
    return b;
  }
  const int start_job = netlog["constants"]["logEventTypes"].value("URL_REQUEST_START_JOB", -1);
  for (const json& e : netlog["events"])
    if (e.value("type", -2) == start_job && e.contains("params") && e["params"].contains("url") &&
        e["params"].value("initiator", "") != "not an origin")
      b.urls.push_back(e["params"].value("url", ""));
  return b;
}

std::vector<std::string> console_lines(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find(":CONSOLE") != std::string::npos) out.push_back(line);
  return out;
}

}  // namespace

TEST(ReportInBrowser, PagesLoadFromFilesAloneLinkInsideAndFilter) {
  if (std::system("command -v chromium >/dev/null && command -v tidy >/dev/null") != 0)
    GTEST_SKIP() << "chromium and tidy are installed by scripts/install-deps.sh test";
  ReportPc c;
  three_radios(c);
  // Jobs of one plan in each state but running, for the bars of the jobs page.
  for (const char* serial : {drifted, steady, volume_moved}) {
    store::Job job;
    job.serial = serial;
    job.plan_name = "north-taxis.yaml";
    job.plan_text = "format: kvr350-codeplug/1\n";
    ASSERT_TRUE(c.records().add_job(job));
  }
  for (const bool done : {true, false}) {
    auto taken = c.records().take_job("bench1", "2026-09-01T09:00:00Z", std::nullopt);
    ASSERT_TRUE(taken && *taken);
    ASSERT_TRUE(c.records().finish_job((**taken).id, done,
                                       done ? "programmed and verified" : "not read: no answer",
                                       "2026-09-01T09:05:00Z"));
  }
  ASSERT_EQ(c.run({"report", c.path("out")}).status, 0);
  const fs::path dir = fs::canonical(c.path("out"));
  const fs::path work = c.pc.home() / "browser";
  fs::create_directories(work);
  const std::string radio_page = cli::radio_file_stem(drifted) + ".html";

  for (const std::string& page :
       {std::string("index.html"), radio_page, std::string("jobs.html")}) {
    SCOPED_TRACE(page);
    const std::string html = c.file("out/" + page);
    // An HTML checker passes it, warnings and all.
    EXPECT_EQ(std::system(
                  ("tidy -q -e " + shq(dir / page) + " >" + shq(work / "tidy") + " 2>&1").c_str()),
              0)
        << c.file("browser/tidy");
    // Every link and source is a file of the folder.
    const std::regex ref("(?:href|src)=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), ref);
         it != std::sregex_iterator(); ++it) {
      const std::string target = (*it)[1];
      EXPECT_EQ(target.find(':'), std::string::npos) << target;  // no scheme: nothing from outside
      EXPECT_EQ(target.find(".."), std::string::npos) << target;
      EXPECT_TRUE(fs::is_regular_file(dir / target.substr(0, target.find('#')))) << target;
    }
    // Loaded as a browser does: no console message, no request outside the folder.
    for (const auto& [w, h] : {std::pair{1280, 800}, std::pair{390, 844}}) {
      const std::string shot =
          (artifacts() / (page.substr(0, page.size() - 5) + "-" + std::to_string(w) + "x" +
                          std::to_string(h) + ".png"))
              .string();
      fs::remove(shot);
      const Browsed b = browse(work, "file://" + (dir / page).string(),
                               "--hide-scrollbars --window-size=" + std::to_string(w) + "," +
                                   std::to_string(h) + " --screenshot=" + shq(shot));
      EXPECT_EQ(b.status, 0) << b.log;
      EXPECT_TRUE(fs::is_regular_file(shot)) << b.log;
      EXPECT_TRUE(console_lines(b.log).empty()) << b.log;
      for (const std::string& u : b.urls)
        EXPECT_EQ(u.rfind("file://" + dir.string() + "/", 0), 0u) << u;
    }
  }

  // The filter narrows the table (index.html#filter=WORDS fills it in).
  const auto rows_shown = [](const std::string& dom) {
    int shown = 0;
    const std::size_t end = dom.find("</tbody>");
    for (std::size_t at = dom.find("<tbody>"); (at = dom.find("<tr", at + 1)) < end;)
      if (dom.substr(at, dom.find('>', at) - at).find("hidden") == std::string::npos) ++shown;
    return shown;
  };
  const Browsed all = browse(work, "file://" + (dir / "index.html").string(), "--dump-dom");
  ASSERT_EQ(all.status, 0) << all.log;
  EXPECT_EQ(rows_shown(all.out), 3) << all.out;
  EXPECT_NE(all.out.find("3 of 3 radios shown"), std::string::npos) << all.out;
  const Browsed one =
      browse(work, "file://" + (dir / "index.html").string() + "#filter=volume", "--dump-dom");
  ASSERT_EQ(one.status, 0) << one.log;
  EXPECT_EQ(rows_shown(one.out), 1) << one.out;
  EXPECT_NE(one.out.find("1 of 3 radios shown"), std::string::npos) << one.out;
  EXPECT_TRUE(console_lines(one.log).empty()) << one.log;
}

// ---- size ---------------------------------------------------------------------------

TEST(ReportSize, TwoThousandRadiosAndFortyThousandEventsInUnder30sAnd200MB) {
  ReportPc c;
  const auto db = store::sql::connect(c.url);
  ASSERT_TRUE(db) << db.error();
  store::sql::Connection& sql = **db;
  ASSERT_TRUE(sql.begin());
  for (int r = 0; r < 2000; ++r) {
    char serial[16];
    std::snprintf(serial, sizeof serial, "473SIZE%07d", r);
    ASSERT_TRUE(
        sql.run("INSERT INTO radios (serial, model, software, first_seen, last_seen)"
                " VALUES ($1, 'R40TSE2260_V', '2.0', '2026-01-01T08:00:00Z',"
                " '2026-12-01T08:00:00Z')",
                {std::string(serial)}));
    for (int e = 0; e < 20; ++e) {
      // Reads, and every fifth event an alignment that moves VCO bandsplit 1 a step.
      const bool aligned = e % 5 == 4;
      const Image img = with_softpots(12 + e / 5, 16, 128 + r % 3);
      char time[32];
      std::snprintf(time, sizeof time, "2026-%02d-%02dT08:%02d:00Z", 1 + e / 2, 1 + e % 2 * 10,
                    r % 60);
      ASSERT_TRUE(sql.run(
          "INSERT INTO events (serial, model, software, event_time, bench, user_name,"
          " program_version, kind, outcome, image_before, image_after, plan_name, plan_digest)"
          " VALUES ($1, 'R40TSE2260_V', '2.0', $2, 'bench1', 'tech', 'test', $3, 'done', NULL,"
          " $4, '', '')",
          {std::string(serial), std::string(time), std::string(aligned ? "softpots" : "read"),
           store::sql::Blob(img.begin(), img.end())}));
    }
  }
  ASSERT_TRUE(sql.commit());

  const fs::path out = c.pc.home() / "big";
  // The program as a user runs it, its time and its largest resident size measured by time(1)
  // (a fork of this test before its exec would count this test's own memory).  The time is the
  // processor's (user and system): the program is one thread, so on an idle machine it is what
  // a user waits, and the rest of the suite running at once does not count in it.  The
  // sanitizers' quarantine of freed memory is turned off, so that what is measured is the
  // program's own memory, not the checker's store of freed blocks.
  const fs::path peak = c.pc.home() / "peak";
  const std::string cmd = "ASAN_OPTIONS=quarantine_size_mb=0 /usr/bin/time -f '%U %S %M' -o " +
                          shq(peak) + " " + std::string(KVR_PROGRAM) + " --home " +
                          shq(c.pc.home()) + " --db " + shq(c.url) + " report " + shq(out) +
                          " >/dev/null 2>" + shq(c.pc.home() / "err");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << c.file("err");
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  double user = 0, system = 0, kilobytes = 0;
  std::istringstream(c.file("peak")) >> user >> system >> kilobytes;
  const double seconds = user + system, megabytes = kilobytes / 1024.0;
  std::printf(
      "report of 2000 radios, 40000 events: %.1f s of processor (%.1f s of the clock), "
      "%.0f MB\n",
      seconds, wall, megabytes);
  EXPECT_LT(seconds, 30.0);
  EXPECT_LT(megabytes, 200.0);
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2000 + 40000 + 5);
}
