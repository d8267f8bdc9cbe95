// program and the softpots: a radio whose softpots alone differ from the archive is told
// which and left alone; with --softpots the two softpot blocks go in the same pass, backed up
// and read back, and the radio ends as Program Softpots of the Service menu leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "alignment_fixture.hpp"
#include "cli_fixture.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "wire/opcodes.hpp"

namespace {

namespace fs = std::filesystem;
using cli_fixture::Outcome;
using Pc = cli_fixture::CommandPc;
using codeplug::Image;

constexpr uint8_t op_write = wire::opcode::write_memory, op_read = wire::opcode::read_codeplug,
                  op_prepare = wire::opcode::pass_open;

std::vector<int> addresses(const Pc& c, uint8_t opcode, int count) {
  std::vector<int> out;
  for (const auto& cmd : c.pc.radio->commands())
    if (cmd.opcode == opcode && cmd.count == count) out.push_back(cmd.address);
  return out;
}

// What a technician aligns: VCO bandsplit 1 one step up, and a TX data value apart from the
// high-speed one (which Program Softpots replaces on most radios).
void aligned(codeplug::rab& r) {
  r.vco[1] += 1;
  r.tx_data = 3;
}

// The radio's own image with those softpots, as an archive holds them.
Image realigned(const Image& radio) {
  codeplug::State cp;
  codeplug_fixture::load(cp, radio);
  aligned(cp.cur_rab);
  Image out = radio;
  codeplug::encode_softpots(out, cp.cur_rab);
  codeplug::compute_checksums(out);
  return out;
}

bool has_backup(const Pc& c) {
  const fs::path dir = c.pc.home() / "BACKUP";
  return fs::is_directory(dir) && !fs::is_empty(dir);
}

}  // namespace

TEST(CliSoftpots, ARadioWhoseSoftpotsAloneDifferIsToldWhichAndLeftAlone) {
  Pc c;
  const Image old = c.radio_memory();
  codeplug::State cp;
  codeplug_fixture::load(cp, old);
  c.write("new.cpl", realigned(old));
  c.pc.radio->clear_log();
  const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("already holds it"), std::string::npos) << r.out;
  const std::string vco = "VCO bandsplit 1 " + std::to_string(cp.cur_rab.vco[1]) + " -> " +
                          std::to_string(cp.cur_rab.vco[1] + 1);
  EXPECT_NE(r.out.find(": the softpots differ: " + vco), std::string::npos) << r.out;
  // The TX data as --softpots would write it on this radio: the high-speed value, as now.
  EXPECT_EQ(r.out.find("TX data"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("; `--softpots` writes them; nothing written\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(c.radio_memory(), old);
  EXPECT_TRUE(addresses(c, op_write, 40).empty());
  EXPECT_TRUE(addresses(c, op_write, 16).empty());
  EXPECT_FALSE(has_backup(c));

  // With a trunking value changed too, that is programmed and the softpots are still told.
  Image both =
      cli_fixture::edited(realigned(old), [](codeplug::State& s) { s.rdb[1].timeout_timer = 90; });
  c.write("both.cpl", both);
  const Outcome p = c.run({"program", c.path("both.cpl"), "--yes"});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_NE(p.out.find("programmed into"), std::string::npos) << p.out;
  EXPECT_NE(p.err.find("kvr350 program: the softpots differ: " + vco + "; `--softpots` writes"),
            std::string::npos)
      << p.err;
  EXPECT_TRUE(
      std::equal(old.begin() + 0x020, old.begin() + 0x030, c.radio_memory().begin() + 0x020));
  EXPECT_EQ(addresses(c, op_write, 16), std::vector<int>{});
}

// Each radio the way the Service menu's Program Softpots leaves it after the same alignment:
// on " 2.0 " the TX data takes the high-speed value, on a " 1.0 " R40TLG2260_V it is kept.
TEST(CliSoftpots, WithSoftpotsTheRadioEndsAsProgramSoftpotsLeavesIt) {
  for (const std::string version : {" 2.0 ", " 1.0 "}) {
    SCOPED_TRACE(version);
    Image by_screen;
    {
      testing_support::VirtualPc pc;
      align_fixture::to_service(pc, version, [](codeplug::State& cp) { aligned(cp.cur_rab); })
          .fn(8)
          .checkpoint([] {});
      pc.run();
      ASSERT_TRUE(pc.keys.script_done()) << pc.dump();
      std::copy_n(pc.radio->memory().begin(), by_screen.size(), by_screen.begin());
    }
    Pc c;
    if (version == " 1.0 ") c.pc.attach_radio(1);
    c.pc.radio->set_sw_version(version);
    const Image old = c.radio_memory();
    ASSERT_NE(by_screen, old);
    c.write("new.cpl", realigned(old));
    c.pc.radio->clear_log();
    const Outcome r = c.run({"program", c.path("new.cpl"), "--softpots", "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(c.radio_memory(), by_screen);
    EXPECT_NE(r.out.find("(0 of 10 blocks and 1 of 2 softpot blocks written)"), std::string::npos)
        << r.out;
    // One pass: the backup read, the softpot block written, then read back.
    EXPECT_EQ(c.pc.radio->count(op_prepare), 1);
    EXPECT_EQ(addresses(c, op_write, 16), std::vector<int>{0x020});
    EXPECT_TRUE(addresses(c, op_write, 40).empty());
    const std::vector<int> reads = addresses(c, op_read, 16);
    EXPECT_NE(std::find(reads.begin(), reads.end(), 0x020), reads.end());
    EXPECT_TRUE(has_backup(c));
    EXPECT_FALSE(c.pc.radio->programming());

    // The radio holds it now: nothing more to write.
    c.pc.radio->clear_log();
    const Outcome again = c.run({"program", c.path("new.cpl"), "--softpots", "--yes"});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("already holds it; nothing written"), std::string::npos) << again.out;
    EXPECT_EQ(c.pc.radio->count(op_write), 0);
  }
}
