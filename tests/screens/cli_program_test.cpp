// program against the simulated radio on the virtual clock: its confirmation and backup, the
// checks before programming, the radio's faults on the writes, the backup's place, and a
// lasting simulated radio programmed, then read in another run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "cli/cli.hpp"
#include "cli/report.hpp"
#include "cli_fixture.hpp"
#include "cli_test_support.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/packer.hpp"
#include "codeplug_fixture.hpp"
#include "harness.hpp"
#include "radio/bus_driver.hpp"
#include "sim/default_codeplug.hpp"
#include "sim/setup.hpp"
#include "wire/opcodes.hpp"

using testing_support::VirtualPc;
using namespace cli_test;
namespace fs = std::filesystem;
namespace L = codeplug::layout;

// ---- program ---------------------------------------------------------------

TEST(CliProgram, RefusesWithoutYesWhenNotOnATerminalAndLeavesTheRadioAlone) {
  CliPc c;
  c.write("new.cpl", sim::default_codeplug(5));
  c.pc.radio->clear_log();
  const Outcome r = c.run({"program", c.path("new.cpl")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(lines(r.err), 2);
  EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
  EXPECT_TRUE(c.pc.radio->commands().empty());
}

TEST(CliProgram, WithYesKeepsABackupProgramsAndVerifies) {
  CliPc c;
  const codeplug::Image old = c.radio_memory();
  // The archive: the radio's own codeplug with a changed timeout timer.
  const codeplug::Image next = retimed(old);
  ASSERT_NE(next, old);
  c.write("new.cpl", next);

  const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The programmed part of the radio's memory is the archive's.
  const codeplug::Image now = c.radio_memory();
  EXPECT_TRUE(std::equal(now.begin() + 0x030, now.begin() + 0x1C0, next.begin() + 0x030));
  // The backup holds what the radio had, and is named where it is.
  const auto backups = files_in(c.pc.home() / "BACKUP");
  ASSERT_EQ(backups.size(), 1u);
  const fs::path backup = c.pc.home() / "BACKUP" / backups[0];
  EXPECT_EQ(backups[0].rfind("473CFR0815A001_", 0), 0u) << backups[0];
  std::ifstream f(backup, std::ios::binary);
  codeplug::Image kept{};
  f.read(reinterpret_cast<char*>(kept.data()), kept.size());
  EXPECT_EQ(kept, old);
  EXPECT_NE(r.out.find(backup.string()), std::string::npos) << r.out;
}

TEST(CliProgram, OnATerminalAsksAndOnlyYesPrograms) {
  for (const char* answer : {"n\n", "", "yes\n"}) {
    SCOPED_TRACE(answer);
    CliPc c;
    c.in_terminal = true;
    c.input = answer;
    c.write("new.cpl", retimed(c.radio_memory()));
    const Outcome r = c.run({"program", c.path("new.cpl")});
    const bool yes = std::string(answer) == "yes\n";
    EXPECT_NE(r.err.find("Program the radio R40TSE2260_V serial 473CFR0815A001"),
              std::string::npos);
    EXPECT_EQ(r.status, yes ? 0 : 1) << r.err;
    EXPECT_EQ(c.pc.radio->count(wire::opcode::write_memory) > 0, yes);
  }
}

TEST(CliProgram, TheChecksBeforeProgrammingStopIt) {
  struct Case {
    const char* what;
    std::function<void(CliPc&, codeplug::Image&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"another radio's archive",
       [](CliPc&, codeplug::Image& i) { i = sim::default_codeplug(5, "111AAA0000B222"); },
       "serial number '473CFR0815A001' is not the codeplug's '111AAA0000B222'"},
      {"another model", [](CliPc&, codeplug::Image& i) { i = sim::default_codeplug(3); },
       "the radio's model"},
      {"damaged",
       [](CliPc&, codeplug::Image& i) {
         codeplug_fixture::spoil(i, L::system_block_at(1) + L::sys::part_a.checksum());
       },
       "fails its checks (system 1 part A checksum)"},
      {"inconsistent",
       [](CliPc&, codeplug::Image& i) {
         i = edited(i, [](codeplug::State& cp) { cp.rdb[2].size_code = 11; });
       },
       "is not consistent"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CliPc c;
    codeplug::Image img = c.radio_memory();
    k.make(c, img);
    c.write("new.cpl", img);
    const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(k.reason), std::string::npos) << r.err;
    EXPECT_EQ(c.pc.radio->count(wire::opcode::write_memory), 0);
    EXPECT_FALSE(fs::exists(c.pc.home() / "BACKUP") && !fs::is_empty(c.pc.home() / "BACKUP"));
  }
}

// A fault on the first write: the backup was made whole before it, the
// archive is untouched, nothing half-written is left, and the reason is told.
TEST(CliProgram, EachRadioFaultOnTheWritesFailsWithItsReason) {
  const sim::Fault faults[] = {sim::Fault::parity_error, sim::Fault::no_response,
                               sim::Fault::slow_gap,     sim::Fault::bad_checksum,
                               sim::Fault::no_echo,      sim::Fault::broken_echo,
                               sim::Fault::bus_busy,     sim::Fault::nack,
                               sim::Fault::refuse_write, sim::Fault::framing_error};
  for (const sim::Fault f : faults) {
    SCOPED_TRACE(static_cast<int>(f));
    CliPc c;
    const codeplug::Image next = retimed(c.radio_memory());
    c.write("new.cpl", next);
    c.pc.radio->inject({.fault = f, .opcode = wire::opcode::write_memory});
    const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kvr350 program: Program Codeplug Failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("radio error"), std::string::npos) << r.err;
    EXPECT_EQ(c.read("new.cpl"), next);
    const auto backups = files_in(c.pc.home() / "BACKUP");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(fs::file_size(c.pc.home() / "BACKUP" / backups[0]), 512u);
  }
}

// The backup place is BACKUP in the home, made when missing; one that cannot
// be written stops the command before the radio is touched.
TEST(CliProgram, TheBackupPlaceIsCheckedBeforeTheRadio) {
  {
    CliPc c;
    c.write("new.cpl", c.radio_memory());
    std::ofstream(c.path("BACKUP")) << "a file where the directory should be";
    c.pc.radio->clear_log();
    const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot keep the radio's codeplug in " + c.path("BACKUP")),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_TRUE(c.pc.radio->commands().empty());
  }
  {
    CliPc c;
    c.write("new.cpl", retimed(c.radio_memory()));
    fs::remove_all(c.pc.home() / "drives");  // no drive directories at all
    const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files_in(c.pc.home() / "BACKUP").size(), 1u);
  }
}

// ---- a lasting simulated radio -------------------------------------------------

// A radio kept in a state file: made at its start, written after every memory
// write, and the next run's radio starts from it, so program, then read in
// another run, then diff shows what was programmed.
TEST(CliSimState, ProgramThenReadInAnotherRunThenDiff) {
  testing_support::TempDir keep;
  sim::Setup setup;
  setup.state = (keep.path() / "radio.state").string();
  std::string error;
  codeplug::Image next{};
  {
    CliPc c;
    sim::StateFile state;
    ASSERT_TRUE(sim::apply(*c.pc.radio, setup, state, error)) << error;
    sim::keep_state(*c.pc.radio, state);
    ASSERT_EQ(fs::file_size(*setup.state), 512u);
    next = retimed(c.radio_memory());
    c.write("new.cpl", next);
    const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  CliPc c;
  {
    sim::StateFile state;
    ASSERT_TRUE(sim::apply(*c.pc.radio, setup, state, error)) << error;
  }
  c.write("new.cpl", next);
  ASSERT_EQ(c.run({"read", c.path("now.cpl")}).status, 0);
  const Outcome d = c.run({"diff", c.path("new.cpl"), c.path("now.cpl")});
  EXPECT_EQ(d.status, 0) << d.out;
  for (const std::string& f : files_in(keep.path())) EXPECT_EQ(f, "radio.state");

  // A state file that is no archive is refused, not replaced.
  std::ofstream(*setup.state, std::ios::trunc) << "short";
  sim::StateFile state;
  EXPECT_FALSE(sim::apply(*c.pc.radio, setup, state, error));
  EXPECT_EQ(error, "state file " + *setup.state + " holds 5 bytes, not 512");
  EXPECT_EQ(fs::file_size(*setup.state), 5u);
}
