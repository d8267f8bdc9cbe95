// From the radio to the screens and back: read the simulated radio, edit
// system 2 on three screens, program it, save an archive and load it again.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "harness.hpp"
#include "platform/keyboard.hpp"

using testing_support::VirtualPc;
namespace scan = platform::scan;
namespace L = codeplug::layout;

namespace {

// System 2 of the simulated radio's factory codeplug: size code D, fleet 100
// (block 1), failsoft BY FLEET on channel 630, subfleet B (entry 2, slot 2) 9.
constexpr int sys2 = 0x080;

std::string padded(std::string s) {
  s.resize(30, ' ');
  return s;
}

}  // namespace

TEST(TrunkingEndToEnd, EditsReachTheRadioAtTheirPlacesAndComeBackFromAnArchive) {
  VirtualPc pc;
  // The radio's codeplug in the form the program writes: no subfleet slot
  // enabled that no switch entry uses (the factory image has slot 7 bits).
  codeplug::Image before = pc.radio->memory();
  for (int n = 1; n <= 6; ++n) before[L::system_block_at(n) + 0x0C] &= 0x3F;
  codeplug::compute_checksums(before);
  pc.radio->memory() = before;

  auto fleet = [&] { return pc.work_text(17, 7, 3); };
  auto failsoft_chan = [&] { return pc.work_text(25, 6, 8); };
  auto subfleet_b = [&] { return pc.work_text(21, 9, 9); };

  pc.keys.keys(" ").fn(3).fn(2).checkpoint([&] { ASSERT_TRUE(pc.app->cp.codeplug_obtained); });
  // General: system 2's fleet.
  pc.keys.fn(10).fn(4).fn(2).ext(scan::up).checkpoint([&] {
    ASSERT_EQ(pc.work_text(2, 3, 9), "SYSTEM: 2");
    ASSERT_EQ(fleet(), "100");
  });
  pc.keys.tab().tab().tab().tab().keys("300").enter().fn(10).keys("Y");
  // Failsoft: its channel, on the system the general screen left.
  pc.keys.fn(3).checkpoint([&] { ASSERT_EQ(failsoft_chan(), "866.7625"); });
  pc.keys.tab().tab().keys("855.0125").enter().fn(10).keys("Y");
  // Subfleet: row B one up.
  pc.keys.fn(4).checkpoint([&] { ASSERT_EQ(subfleet_b(), "9        "); });
  pc.keys.tab().tab().ext(scan::up).fn(10).keys("Y");
  pc.keys.fn(10).checkpoint([&] {
    EXPECT_EQ(pc.app->cp.rdb[2].fleet_id, 0x300);
    EXPECT_EQ(pc.app->cp.rdb[2].failsoft_chan, 160);
    EXPECT_EQ(pc.app->cp.rdb[2].subfleet[2], 10);
  });

  // Program: only the edited fields' bytes and system 2's part A checksum
  // differ from what the radio held.
  pc.keys.fn(3).fn(8).checkpoint([&] {
    const codeplug::Image after = pc.radio->memory();
    std::set<int> changed;
    for (int i = 0; i < codeplug::image_size; ++i)
      if (after[i] != before[i]) changed.insert(i);
    const std::set<int> want = {sys2 + 0x05,                // unit ID word: block 1 to 3
                                sys2 + 0x0D,                // slot 2's nibble: 9 to 10
                                sys2 + 0x10,                // failsoft channel 630 to 160
                                sys2 + 0x11, sys2 + 0x1A};  // the part's checksum
    EXPECT_EQ(changed, want);
    EXPECT_EQ(after[sys2 + 0x05], before[sys2 + 0x05] + 0x40);
    EXPECT_EQ(after[sys2 + 0x06], before[sys2 + 0x06]);
    EXPECT_EQ(after[sys2 + 0x0D], (before[sys2 + 0x0D] & 0x0F) | 0xA0);
    EXPECT_EQ(after[sys2 + 0x10], 160 >> 3);
    EXPECT_EQ(after[sys2 + 0x11], (before[sys2 + 0x11] & 0x0F) | (160 & 7) << 5);
    codeplug::Image checked = after;
    codeplug::compute_checksums(checked);
    EXPECT_EQ(checked, after);
  });

  // Save, load the archive back, and the screens show the edits.
  pc.keys.fn(7).keys(padded("E2E")).enter().checkpoint([&] {
    const std::string saved = pc.read_file(pc.drive('B') / "E2E");
    const codeplug::Image& radio = pc.radio->memory();
    ASSERT_EQ(saved.size(), 512u);
    EXPECT_EQ(saved.substr(0x030, 0x1C0 - 0x030),
              std::string(radio.begin() + 0x030, radio.begin() + 0x1C0));
    pc.app->cp.rdb[2] = codeplug::sys_rec{};  // nothing of the edits left in memory
  });
  pc.keys.fn(3).keys(padded("E2E")).enter().checkpoint([&] {
    EXPECT_TRUE(pc.app->cp.from_disk);
    EXPECT_EQ(pc.app->cp.archive_name, "B:E2E");
  });
  pc.keys.fn(10).fn(4).fn(2).ext(scan::up).checkpoint([&] { EXPECT_EQ(fleet(), "300"); });
  pc.keys.fn(10).fn(3).checkpoint([&] { EXPECT_EQ(failsoft_chan(), "855.0125"); });
  pc.keys.fn(10).fn(4).checkpoint([&] { EXPECT_EQ(subfleet_b(), "10       "); });
  pc.run();
  EXPECT_TRUE(pc.keys.script_done());
}
