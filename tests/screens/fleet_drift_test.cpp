// The fleet's alignment drift found from the records, worst first, and the softpot chart on
// real dates.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "alignment_fixture.hpp"
#include "cli/drift.hpp"
#include "cli/html_report.hpp"
#include "cli_fixture.hpp"
#include "fleet_report_fixture.hpp"
#include "store/store.hpp"

using codeplug::Image;
using nlohmann::json;
using namespace fleet_report_fixture;
namespace fs = std::filesystem;

// ---- drift ----------------------------------------------------------------------

TEST(Drift, ListsTheRadiosThatMovedOrNearTheVcoLimitWorstFirst) {
  ReportPc c;
  three_radios(c);
  const auto text = c.run({"drift"});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::size_t first = text.out.find(drifted), volume = text.out.find(volume_moved);
  ASSERT_NE(first, std::string::npos) << text.out;
  ASSERT_NE(volume, std::string::npos) << text.out;
  EXPECT_LT(first, volume) << text.out;  // the VCO spread at its limit is worse
  EXPECT_EQ(text.out.find(steady), std::string::npos) << text.out;  // 3 < the default 4
  EXPECT_NE(text.out.find("VCO spread 7 of 7"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("VCO bandsplit 1 moved +6 since its first record"), std::string::npos)
      << text.out;

  const json j = json::parse(c.run({"drift", "--json", "--threshold", "3"}).out);
  ASSERT_EQ(j.size(), 3u) << j.dump(2);  // the 3-step radio counts at 3
  EXPECT_EQ(j[0]["serial"], drifted);
  EXPECT_EQ(j[0]["vco_spread"], 7);
  EXPECT_EQ(j[0]["vco_spread_limit"], 7);
  const auto pot = [&j](std::size_t radio, const std::string& key) {
    for (const json& p : j[radio]["softpots"])
      if (p["key"] == key) return p;
    return json();
  };
  EXPECT_EQ(pot(0, "vco_bandsplit_1")["first"], 15);
  EXPECT_EQ(pot(0, "vco_bandsplit_1")["last"], 21);
  EXPECT_EQ(pot(0, "vco_bandsplit_1")["since_first"], 6);
  EXPECT_EQ(pot(0, "vco_bandsplit_1")["since_alignment"], 0);
  EXPECT_EQ(pot(0, "vco_bandsplit_2")["since_first"], -2);
  EXPECT_EQ(j[1]["serial"], volume_moved);
  EXPECT_EQ(pot(1, "volume")["since_first"], -4);
  EXPECT_EQ(pot(1, "volume")["since_alignment"], -1);  // 125 aligned, 124 read since
  EXPECT_EQ(j[2]["serial"], steady);

  EXPECT_EQ(c.run({"drift", "--threshold", "0"}).status, 2);
  EXPECT_EQ(c.run({"drift", "--threshold"}).status, 2);
}

// As a new user would find it: the simulated radio realigned twice through Program Softpots,
// two other radios read; drift and the report show it first.
TEST(Drift, ARadioRealignedTwiceThroughProgramSoftpotsIsFoundFirst) {
  ReportPc c;
  {
    codeplug::Image img{};
    std::copy_n(c.pc.radio->memory().begin(), img.size(), img.begin());
    codeplug::rab r = codeplug::decode_softpots(img);
    r.vco[1] = 15;
    r.vco[2] = 16;
    r.vco[3] = r.vco[4] = 15;
    codeplug::encode_softpots(img, r);
    codeplug::compute_checksums(img);
    std::copy(img.begin(), img.end(), c.pc.radio->memory().begin());
  }
  align_fixture::to_service(c.pc, " 2.0 ", [](codeplug::State& cp) { cp.cur_rab.vco[1] += 3; })
      .fn(8)
      .checkpoint([&c] {
        c.pc.app->cp.cur_rab.vco[1] += 3;
        c.pc.app->cp.cur_rab.vco[2] = 14;
      })
      .fn(8)
      .checkpoint([] {});
  c.pc.run();
  ASSERT_TRUE(c.pc.keys.script_done()) << c.pc.dump();
  const std::string serial = "473CFR0815A001";
  c.record(steady, "2026-01-05T10:00:00Z", store::EventKind::read,
           with_softpots(15, 16, 128, steady));
  c.record(volume_moved, "2026-01-05T10:00:00Z", store::EventKind::read,
           with_softpots(15, 16, 128, volume_moved));

  const json j = json::parse(c.run({"drift", "--json"}).out);
  ASSERT_EQ(j.size(), 1u) << j.dump(2);
  EXPECT_EQ(j[0]["serial"], serial);
  EXPECT_EQ(j[0]["vco_spread"], 7);
  EXPECT_EQ(j[0]["softpots"][0]["first"], 15);  // the radio as it came in
  EXPECT_EQ(j[0]["softpots"][0]["last"], 21);
  EXPECT_EQ(j[0]["softpots"][0]["since_alignment"], 0);
  ASSERT_EQ(c.run({"report", c.path("out")}).status, 0);
  const std::string index = c.file("out/index.html");
  const std::size_t table = index.find("<tbody>");
  EXPECT_LT(index.find(serial, table), index.find(steady, table));
  EXPECT_LT(index.find(serial, table), index.find(volume_moved, table));
  const std::string page = c.file("out/" + cli::radio_file_stem(serial) + ".html");
  EXPECT_EQ(count(page, "changed the alignment</title>"), 20);  // both realignments, each panel
}

TEST(Drift, ARadioWithoutAKnownImageOrWithOneRecordHasNoDrift) {
  const cli::RadioDrift none = cli::drift_of("X", {}, 4);
  EXPECT_FALSE(none.drifted);
  EXPECT_TRUE(none.softpots.empty());
  store::Event e;
  e.id = 1;
  e.time = "2026-01-05T09:00:00Z";
  e.after = with_softpots(10, 16);  // a spread of 6 at its first record: one step from refused
  const cli::RadioDrift one = cli::drift_of("X", cli::softpot_points({e}), 4);
  EXPECT_TRUE(one.drifted);
  EXPECT_EQ(one.vco_spread, 6);
  EXPECT_EQ(one.largest_move, 0);
}

// ---- the chart --------------------------------------------------------------------

TEST(SoftpotChart, OnePanelPerSoftpotOnItsRangeAlongRealDates) {
  ReportPc c;
  three_radios(c);
  const auto r = c.run({"history", drifted, "--svg", c.path("s.svg")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = c.file("s.svg");
  EXPECT_EQ(std::system(("xmllint --noout " + shq(c.path("s.svg"))).c_str()), 0) << svg;

  // A panel per softpot, named for a screen reader, its allowed range drawn.
  for (const cli::SoftpotRange& p : cli::softpot_ranges()) {
    SCOPED_TRACE(p.name);
    EXPECT_EQ(count(svg, "<title>" + p.name + ": allowed " + std::to_string(p.lo) + " to " +
                             std::to_string(p.hi)),
              1);
  }
  EXPECT_EQ(count(svg, "<g transform="), 10);
  EXPECT_EQ(count(svg, "fill=\"#dde5ee\""), 10);  // the bands
  // The first and last values labelled; both alignments marked in every panel.
  EXPECT_NE(svg.find("VCO bandsplit 1: allowed 0 to 31, first to last 15 to 21 (+6)"),
            std::string::npos);
  EXPECT_NE(svg.find(">15</text>"), std::string::npos);
  EXPECT_NE(svg.find(">21</text>"), std::string::npos);
  EXPECT_EQ(count(svg, "changed the alignment</title>"), 20);

  // Events at their dates: a day after the first, then seven months on.
  std::vector<double> xs;
  const std::regex circle("<circle r=\"3\" fill=\"[^\"]+\" cx=\"([0-9.]+)\"");
  const std::size_t panel_end = svg.find("</g>");
  for (auto it =
           std::sregex_iterator(svg.begin(), svg.begin() + static_cast<long>(panel_end), circle);
       it != std::sregex_iterator(); ++it)
    xs.push_back(std::stod((*it)[1]));
  ASSERT_EQ(xs.size(), 3u) << svg;
  const double day = xs[1] - xs[0], months = xs[2] - xs[1];
  EXPECT_NEAR(months / day, 226.0, 3.0);  // 2026-01-06 to 2026-08-20
  // Months labelled on that span, not every event's date.
  EXPECT_NE(svg.find(">Mar 2026<"), std::string::npos) << svg;
  EXPECT_EQ(svg.find(">2026-01-06<"), std::string::npos);
}

TEST(SoftpotChart, TimeAxisLabelsSuitTheSpan) {
  struct Case {
    std::string from, to, label;
  };
  const Case cases[] = {
      {"2026-01-05T09:00:00Z", "2026-01-05T15:00:00Z", ">12:00<"},       // hours
      {"2026-01-05T09:00:00Z", "2026-01-09T09:00:00Z", ">7 Jan 2026<"},  // days
      {"2026-01-05T09:00:00Z", "2026-09-01T09:00:00Z", ">Jul 2026<"},    // months
      {"2021-01-05T09:00:00Z", "2026-09-01T09:00:00Z", ">2024<"},        // years
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.to);
    std::vector<store::Event> events(2);
    events[0].time = k.from;
    events[1].time = k.to;
    events[0].after = events[1].after = with_softpots(15, 16);
    const std::string svg = cli::softpot_chart_svg("X", cli::softpot_points(events));
    EXPECT_NE(svg.find(k.label), std::string::npos) << svg;
  }
  EXPECT_FALSE(cli::utc_seconds("2026-13-01T00:00:00Z"));
  EXPECT_EQ(cli::utc_seconds("1970-01-02T00:00:01Z"), 86401);
}
