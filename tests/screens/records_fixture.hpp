#pragma once
// What the records' scenarios share: the radio's serial number, the recorder on a store dated by
// the virtual clock, the radio's events read back, and an edited codeplug to program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "codeplug_fixture.hpp"
#include "harness.hpp"
#include "store/store.hpp"

namespace records_fixture {

using codeplug::Image;
using testing_support::VirtualPc;

inline constexpr const char* serial = "473CFR0815A001";

inline std::string store_url(const VirtualPc& pc) {
  return "sqlite:" + (pc.home() / "kvr350.db").string();
}

// The recorder on a store (a SQLite file in the home when none is given), its events dated by
// the virtual clock.
inline void use_store(VirtualPc& pc, const std::string& url = "") {
  Recorder& r = pc.app->recorder;
  r.url = url.empty() ? store_url(pc) : url;
  ASSERT_EQ(r.open(), "");
  r.program_version = "test";
  r.now = [&pc] {
    const platform::DateTime t = pc.clock.wall();
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02dZ", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    return std::string(b);
  };
}

inline std::vector<store::Event> events_of(VirtualPc& pc, const std::string& s = serial) {
  auto e = pc.app->recorder.store()->events(s);
  EXPECT_TRUE(e) << e.error();
  return e ? *e : std::vector<store::Event>{};
}

// The radio's own codeplug with system 1's individual ID changed, packed as a save writes it.
inline Image edited(const Image& radio) {
  codeplug::State cp;
  codeplug_fixture::load(cp, radio);
  cp.rdb[1].indiv_id = 0x012;
  Image out;
  codeplug::pack(cp, out);
  codeplug::compute_checksums(out);
  return out;
}

}  // namespace records_fixture
