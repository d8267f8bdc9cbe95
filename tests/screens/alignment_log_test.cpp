// The alignment record: one session's lines in ALIGN\<serial>.LOG on the
// data drive, and a log that cannot be written.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "alignment_fixture.hpp"

using namespace align_fixture;

namespace {

// One record split up: the date is checked but not kept, so times compare only between lines of
// the same day.
struct Line {
  int seconds;  // of the day
  std::string what;
};

// Returns the well-formed lines in file order. A line without its stamp fails the test and is
// dropped, so later indexes shift; empty text gives an empty list and no failure.
std::vector<Line> log_lines(const std::string& text) {
  static const std::regex stamp(R"(^\d{4}-\d{2}-\d{2} (\d{2}):(\d{2}):(\d{2}) (.*)$)");
  std::vector<Line> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    EXPECT_FALSE(l.empty() || l.back() != '\r') << "lines end in CR LF: " << l;
    // getline removes only the LF. The CR must go before the match, since the pattern's dot does
    // not take it.
    if (!l.empty()) l.pop_back();
    std::smatch m;
    if (!std::regex_match(l, m, stamp)) {
      ADD_FAILURE() << "no date and time: " << l;
      continue;
    }
    // 01:02:03 becomes 3600 + 120 + 3 = 3723.
    out.push_back({std::stoi(m[1]) * 3600 + std::stoi(m[2]) * 60 + std::stoi(m[3]), m[4]});
  }
  return out;
}

}  // namespace

TEST(AlignmentLog, OneSessionLineByLine) {
  VirtualPc pc;
  pc.radio->set_serial("473CFR0815A001");
  to_service(pc, " 2.0 ",
             [](codeplug::State& cp) {
               // Bandsplits 1 to 4 start at 11, 12, 13, 14; the single Up on the attenuation makes
               // the first 12.
               for (int k = 1; k <= 4; ++k) cp.cur_rab.vco[k] = static_cast<int16_t>(10 + k);
               cp.cur_rab.phase = 4, cp.cur_rab.volume = 100, cp.cur_rab.tx_data = 2;
               cp.cur_rab.tx_dtmf = 5, cp.cur_rab.tx_connect = 6, cp.cur_rab.tx_hispeed = 7;
             })
      .fn(2)
      .tab()
      .tab()
      .ext(scan::up)  // 11 -> 12
      .fn(6)
      .fn(6)
      .fn(6)
      .idle_ms(181'000)
      .fn(10)  // the time-out window
      .ext(scan::shift_tab)
      .ext(scan::shift_tab)
      .ext(scan::up)    // bandsplit 2
      .ext(scan::down)  // and back
      .fn(6)
      .fn(10)  // leaving keyed
      .fn(8)
      .checkpoint([] {});
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());

  const auto lines = log_lines(pc.read_file(pc.drive('B') / "ALIGN" / "473CFR0815A001.LOG"));
  // A bandsplit change writes two lines, attenuation then frequency. Closing the time-out window
  // writes none, and leaving while keyed writes one line for both the leaving and the dekey.
  const std::vector<std::string> want = {
      "VCO enter, 806.0125 MHz, attenuation 11",
      "VCO attenuation 11 -> 12",
      "VCO key, 806.0125 MHz, attenuation 12",
      "VCO dekey",
      "VCO key, 806.0125 MHz, attenuation 12",
      "VCO time-out: dekeyed",
      "VCO bandsplit 2, attenuation 12",
      "VCO frequency 810.7625 MHz",
      "VCO bandsplit 1, attenuation 12",
      "VCO frequency 806.0125 MHz",
      "VCO key, 806.0125 MHz, attenuation 12",
      "VCO leave, attenuation 12 (bandsplit 1), dekeyed",
      "PROGRAM SOFTPOTS Programming Complete. VCO 12 12 13 14, phase 4, volume 100, tx data 7, "
      "tx DTMF 5, tx connect 6, tx high speed 7",
  };
  // Must stop here on a mismatch: the checks below index both lists.
  ASSERT_EQ(lines.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(lines[i].what, want[i]) << i;
  EXPECT_EQ(lines[5].seconds - lines[4].seconds, 180) << "the time-out three minutes after keying";
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_LE(lines[i - 1].seconds, lines[i].seconds);
}

TEST(AlignmentLog, AnUnwritableLogIsToldAndTheAlignmentGoesOn) {
  VirtualPc pc;
  // The disk fills before F2, so even the line for entering the screen finds no space.
  to_service(pc)
      .checkpoint([&] { pc.disk.set_space_left('B', 0); })
      .fn(2)
      .fn(6)
      .checkpoint([&] {
        EXPECT_EQ(pc.text(42, 4, 25), "Alignment Log Not Written");
        EXPECT_TRUE(pc.radio->keyed());
      })
      .fn(6)
      .checkpoint([&] { EXPECT_FALSE(pc.radio->keyed()); });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
  const auto dir = pc.drive('B') / "ALIGN";
  // No directory or an empty one will do, but not a leftover file. The exists test comes first
  // because is_empty throws on a missing path.
  EXPECT_TRUE(!std::filesystem::exists(dir) || std::filesystem::is_empty(dir));
}
