// The commands program and apply write only the blocks in which the radio
// holds other bytes than the codeplug to put in, and read back only those;
// a radio that holds it all already is told so and nothing is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.hpp"
#include "codeplug/layout.hpp"
#include "wire/opcodes.hpp"

namespace {

namespace fs = std::filesystem;
namespace L = codeplug::layout;
using cli_fixture::changed_blocks;
using cli_fixture::edited;
using cli_fixture::Outcome;
using Pc = cli_fixture::CommandPc;

constexpr uint8_t op_write = wire::opcode::write_memory, op_read = wire::opcode::read_codeplug,
                  op_prepare = wire::opcode::pass_open;

// The addresses of the commands of one opcode (and byte count) on the bus.
std::vector<int> addresses(const Pc& c, uint8_t opcode, int count) {
  std::vector<int> out;
  for (const auto& cmd : c.pc.radio->commands())
    if (cmd.opcode == opcode && cmd.count == count) out.push_back(cmd.address);
  return out;
}

// Every byte that differs lies in system n's block.
bool only_system_differs(const codeplug::Image& a, const codeplug::Image& b, int n) {
  const int from = L::system_block_at(n), to = from + 64;
  for (int i = 0; i < static_cast<int>(a.size()); ++i)
    if (a[static_cast<std::size_t>(i)] != b[static_cast<std::size_t>(i)] && (i < from || i >= to))
      return false;
  return true;
}

bool has_backup(const Pc& c) {
  const fs::path dir = c.pc.home() / "BACKUP";
  return fs::is_directory(dir) && !fs::is_empty(dir);
}

// The radio's own codeplug as a plan text, its first system's timeout changed
// when timeout is given.
std::string plan_of_radio(Pc& c, const std::string& timeout = {}) {
  EXPECT_EQ(c.run({"read", c.path("radio.cpl")}).status, 0);
  const Outcome e = c.run({"export", c.path("radio.cpl")});
  EXPECT_EQ(e.status, 0) << e.err;
  std::string plan = e.out;
  if (!timeout.empty()) {
    const std::size_t at = plan.find("timeout_timer: 60");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) plan.replace(at, 17, "timeout_timer: " + timeout);
  }
  c.write_text("plan.yaml", plan);
  c.pc.radio->clear_log();
  return plan;
}

}  // namespace

TEST(DiffWrite, ApplyOfAPlanChangingOneSystemWritesAndVerifiesOnlyItsBlocks) {
  Pc c;
  plan_of_radio(c, "120");
  const codeplug::Image before = c.radio_memory();

  const Outcome r = c.run({"apply", c.path("plan.yaml"), "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  const codeplug::Image after = c.radio_memory();
  // The radio holds the plan: system 1 changed and nothing else.
  EXPECT_NE(after, before);
  EXPECT_TRUE(only_system_differs(before, after, 1));
  codeplug::State cp;
  codeplug_fixture::load(cp, after);
  EXPECT_EQ(cp.rdb[1].timeout_timer, 120);

  // On the bus: the blocks that differ, lowest first, each written once and
  // read back once; system 1 (0x040 to 0x07F) lies in the first two blocks.
  const std::vector<int> changed = changed_blocks(before, after);
  ASSERT_FALSE(changed.empty());
  for (int at : changed) EXPECT_TRUE(at == 0x030 || at == 0x058) << at;
  EXPECT_EQ(addresses(c, op_write, 40), changed);
  EXPECT_EQ(addresses(c, op_read, 40), changed);
  const std::string told = std::to_string(changed.size()) + " of 10 blocks written";
  EXPECT_NE(r.out.find("programmed and verified; backup "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(told), std::string::npos) << r.out;
  EXPECT_TRUE(has_backup(c));
}

// apply programs in one pass as program does: the identity once, one prepare, the backup read,
// the blocks that differ and their read-back, one finish; the frames on the bus and the time of
// program of the same change.
TEST(DiffWrite, ApplyOfAOneSystemChangeTakesTheFramesAndTimeOfProgram) {
  Pc applied;
  plan_of_radio(applied, "120");
  const int64_t t0 = applied.pc.clock.now_us();
  const Outcome r = applied.run({"apply", applied.path("plan.yaml"), "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  const int64_t apply_us = applied.pc.clock.now_us() - t0;
  const auto apply_log = applied.pc.radio->commands();

  Pc programmed;
  programmed.write("new.cpl", applied.radio_memory());
  programmed.pc.radio->clear_log();
  const int64_t t1 = programmed.pc.clock.now_us();
  const Outcome p = programmed.run({"program", programmed.path("new.cpl"), "--yes"});
  ASSERT_EQ(p.status, 0) << p.err;
  const int64_t program_us = programmed.pc.clock.now_us() - t1;
  const auto program_log = programmed.pc.radio->commands();
  EXPECT_EQ(programmed.radio_memory(), applied.radio_memory());

  for (const auto* log : {&apply_log, &program_log}) {
    const auto count = [log](uint8_t op) {
      return std::count_if(log->begin(), log->end(),
                           [op](const sim::Command& c) { return c.opcode == op; });
    };
    EXPECT_EQ(count(op_prepare), 1);
    EXPECT_EQ(count(op_write), 2);
  }
  // The same frames: both read the radio's software version (for the record and the softpots).
  EXPECT_EQ(apply_log.size(), program_log.size());
  EXPECT_LE(static_cast<double>(apply_us), 1.03 * static_cast<double>(program_us))
      << apply_us << " us against " << program_us << " us";
}

// A radio whose codeplug fails a block checksum is read again inside the same pass, every block
// confirmed, and then left unwritten, with no backup.
TEST(DiffWrite, ApplyReadsADamagedRadioAgainInItsPassAndWritesNothing) {
  Pc c;
  plan_of_radio(c, "120");
  c.pc.radio->memory()[L::system_block_at(2) + L::sys::part_a.checksum()] ^= 0x5A;
  const codeplug::Image before = c.radio_memory();
  const Outcome r = c.run({"apply", c.path("plan.yaml"), "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not read: a block checksum fails in two reads"), std::string::npos)
      << r.err;
  EXPECT_EQ(c.radio_memory(), before);
  EXPECT_EQ(c.pc.radio->count(op_prepare), 1);
  EXPECT_EQ(c.pc.radio->count(op_write), 0);
  EXPECT_GE(addresses(c, op_read, 64).size(), 16u);  // every block at least twice
  EXPECT_FALSE(has_backup(c));
}

TEST(DiffWrite, ApplyOfWhatTheRadioHoldsOpensNoPassAndSaysSo) {
  Pc c;
  plan_of_radio(c);
  const codeplug::Image before = c.radio_memory();

  const Outcome r = c.run({"apply", c.path("plan.yaml"), "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("already holds the plan; nothing written"), std::string::npos) << r.out;
  EXPECT_EQ(c.radio_memory(), before);
  EXPECT_EQ(c.pc.radio->count(op_write), 0);
  EXPECT_EQ(c.pc.radio->count(op_prepare), 1);  // the read's pass only
  EXPECT_FALSE(has_backup(c));
  const std::string log = c.pc.read_file(c.pc.drive('B') / "FLEET.LOG");
  EXPECT_NE(log.find("\talready holds the plan; nothing written"), std::string::npos) << log;
}

TEST(DiffWrite, ProgramWritesOnlyTheBlocksTheArchiveChanges) {
  Pc c;
  const codeplug::Image old = c.radio_memory();
  const codeplug::Image next =
      edited(old, [](codeplug::State& cp) { cp.rdb[3].timeout_timer = 90; });
  c.write("new.cpl", next);
  c.pc.radio->clear_log();

  const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  const codeplug::Image now = c.radio_memory();
  EXPECT_TRUE(std::equal(now.begin() + 0x030, now.begin() + 0x1C0, next.begin() + 0x030));
  EXPECT_TRUE(only_system_differs(old, now, 3));
  const std::vector<int> changed = changed_blocks(old, next);
  ASSERT_FALSE(changed.empty());
  EXPECT_LT(changed.size(), 10u);
  EXPECT_EQ(addresses(c, op_write, 40), changed);
  EXPECT_EQ(addresses(c, op_read, 40), changed);
  EXPECT_NE(r.out.find("(" + std::to_string(changed.size()) + " of 10 blocks written)"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(has_backup(c));
}

TEST(DiffWrite, ProgramOfWhatTheRadioHoldsWritesNothingAndKeepsNoBackup) {
  Pc c;
  const codeplug::Image old = c.radio_memory();
  c.write("same.cpl", old);
  c.pc.radio->clear_log();

  const Outcome r = c.run({"program", c.path("same.cpl"), "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("already holds it; nothing written"), std::string::npos) << r.out;
  EXPECT_EQ(c.radio_memory(), old);
  EXPECT_EQ(c.pc.radio->count(op_write), 0);
  EXPECT_TRUE(addresses(c, op_read, 40).empty());
  EXPECT_FALSE(c.pc.radio->programming());  // the backup read's pass closed
  EXPECT_FALSE(has_backup(c));
}
