#pragma once
// What the fleet's scenarios share: a codeplug with chosen softpots, the program on a SQLite store
// in its home with events put straight into it, three radios that drifted or did not, and small
// text helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "cli_fixture.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "sim/default_codeplug.hpp"
#include "store/store.hpp"

namespace fleet_report_fixture {

using codeplug::Image;
namespace fs = std::filesystem;

// The factory codeplug of a radio with the softpots given (VCO bandsplits 1 and 2, volume).
inline Image with_softpots(int vco1, int vco2, int volume = 128,
                           const std::string& serial = "473TESTIMAGE00") {
  const auto mem = sim::default_codeplug(5, serial);
  Image img{};
  std::copy_n(mem.begin(), img.size(), img.begin());
  codeplug::rab r = codeplug::decode_softpots(img);
  r.vco[1] = static_cast<int16_t>(vco1);
  r.vco[2] = static_cast<int16_t>(vco2);
  r.vco[3] = 15;
  r.vco[4] = 15;
  r.volume = static_cast<int16_t>(volume);
  codeplug::encode_softpots(img, r);
  codeplug::compute_checksums(img);
  return img;
}

struct ReportPc : cli_fixture::CommandPc {
  std::string url;
  ReportPc() {
    url = "sqlite:" + (pc.home() / "kvr350.db").string();
    pc.app->recorder.url = url;
    EXPECT_EQ(pc.app->recorder.open(), "");
  }
  store::Store& records() { return *pc.app->recorder.store(); }
  void record(const std::string& serial, const std::string& time, store::EventKind kind,
              const Image& after, const std::string& outcome = "done") {
    store::Event e;
    e.serial = serial;
    e.model = "R40TSE2260_V";
    e.software = "2.0";
    e.time = time;
    e.bench = "bench1";
    e.user = "tech";
    e.kind = kind;
    e.outcome = outcome;
    e.after = after;
    ASSERT_TRUE(records().record(e));
  }
  std::string file(const std::string& name) const { return pc.read_file(path(name)); }
};

inline constexpr const char* drifted = "473DRIFT000001";
inline constexpr const char* steady = "473STEADY00002";
inline constexpr const char* volume_moved = "473VOLUME00003";

// Three radios: one realigned twice (VCO bandsplit 1 from 15 by +3, then +3 again, bandsplit 2
// from 16 to 14: a spread of 7), one that moved 3 steps, one whose volume moved 4.
inline void three_radios(ReportPc& c) {
  c.record(drifted, "2026-01-05T09:00:00Z", store::EventKind::read,
           with_softpots(15, 16, 128, drifted));
  c.record(drifted, "2026-01-06T09:00:00Z", store::EventKind::softpots,
           with_softpots(18, 16, 128, drifted));
  c.record(drifted, "2026-08-20T09:00:00Z", store::EventKind::softpots,
           with_softpots(21, 14, 128, drifted));
  c.record(steady, "2026-01-05T10:00:00Z", store::EventKind::read,
           with_softpots(15, 16, 128, steady));
  c.record(steady, "2026-03-01T10:00:00Z", store::EventKind::softpots,
           with_softpots(18, 16, 128, steady));
  c.record(volume_moved, "2026-01-05T11:00:00Z", store::EventKind::read,
           with_softpots(15, 16, 128, volume_moved));
  c.record(volume_moved, "2026-02-05T11:00:00Z", store::EventKind::softpots,
           with_softpots(15, 16, 125, volume_moved));
  // Read at another shop's bench after the alignment: moved since the last alignment.
  c.record(volume_moved, "2026-04-05T11:00:00Z", store::EventKind::read,
           with_softpots(15, 16, 124, volume_moved), "read, with a comma, and \"quotes\"");
}

inline int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at) ++n;
  return n;
}

inline std::string shq(const std::string& p) { return "'" + p + "'"; }
inline std::string shq(const fs::path& p) { return shq(p.string()); }

}  // namespace fleet_report_fixture
