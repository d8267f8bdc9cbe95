// apply with a roster: each radio the plan and then its own row's values, a radio the roster
// does not name left alone, and a roster refused whole (row and column named) before any
// radio is read.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <tuple>

#include "cli_fixture.hpp"
#include "codeplug_fixture.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/text.hpp"
#include "sim/default_codeplug.hpp"

namespace fs = std::filesystem;

namespace {

using cli_fixture::Outcome;

// The factory codeplug's plan: systems 1 to 3 in use, system 1 of size code B (IDs up to 03F).
struct RosterPc : cli_fixture::CommandPc {
  RosterPc() {
    const auto mem = sim::default_codeplug(5);
    codeplug::Image img{};
    std::copy_n(mem.begin(), img.size(), img.begin());
    write("plan.cpl", img);
    const Outcome r = run({"export", path("plan.cpl"), "-o", path("plan.yaml")});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  Outcome apply(const std::string& roster) {
    write_text("roster.csv", roster);
    return run({"apply", path("plan.yaml"), "--roster", path("roster.csv"), "--yes"});
  }
  codeplug::State radio_state() const {
    codeplug::State cp;
    codeplug_fixture::load(cp, radio_memory());
    return cp;
  }
  std::string fleet_log() const { return pc.read_file(pc.drive('B') / "FLEET.LOG"); }
};

const std::string header =
    "serial,systems.1.general.individ_id,systems.2.general.individ_id,"
    "systems.3.general.individ_id\r\n";

}  // namespace

TEST(RosterApply, EachRadioGetsThePlanThenItsOwnRowAndAStrangerIsLeftAlone) {
  RosterPc c;
  // Quoted fields and a blank cell (system 3 keeps the plan's ID for that radio).
  const std::string roster = header +
                             "473CFR0815A001,012,130,00A\r\n"
                             "\"473CFR0815B002\",\"03f\",131,\r\n";
  const auto program = [&c, &roster](const char* serial, int id1, int id2, int row) {
    SCOPED_TRACE(serial);
    c.pc.radio->set_serial(serial);
    const Outcome r = c.apply(roster);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(std::string("serial ") + serial +
                         ": programmed and verified; roster row " + std::to_string(row)),
              std::string::npos)
        << r.out;
    const codeplug::State cp = c.radio_state();
    EXPECT_EQ(cp.rdb[1].indiv_id, id1);
    EXPECT_EQ(cp.rdb[2].indiv_id, id2);
    EXPECT_EQ(platform::trim(cp.codeplug_serial), serial);
  };
  program("473CFR0815A001", 0x012, 0x130, 2);

  // A radio the roster does not name: its serial number and model read, nothing else.
  c.pc.radio->set_serial("473CFR0815C003");
  const auto before = c.pc.radio->memory();
  c.pc.radio->clear_log();
  const Outcome r = c.apply(roster);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("serial 473CFR0815C003: not in the roster"), std::string::npos) << r.err;
  EXPECT_EQ(c.pc.radio->memory(), before);
  for (const sim::Command& command : c.pc.radio->commands())
    EXPECT_TRUE(command.opcode == 0x79 && command.address == 0x01C0)  // the identity block
        << std::hex << int(command.opcode) << " at " << command.address;
  const std::string log = c.fleet_log();
  EXPECT_NE(log.find("\t473CFR0815C003\tR40TSE2260_V\t" + c.path("plan.yaml") +
                     "\tnot in the roster; left untouched"),
            std::string::npos)
      << log;

  program("473CFR0815B002", 0x03F, 0x131, 3);
  // The blank cell: the plan's own ID of system 3.
  EXPECT_EQ(c.radio_state().rdb[3].indiv_id, 0x009);
}

TEST(RosterApply, ARefusedRosterNamesRowAndColumnAndNoRadioIsRead) {
  const struct {
    const char* what;
    std::string roster;
    std::string told;
  } cases[] = {
      {"a duplicate ID", header + "A1,012,130,00A\nB2,013,131,00B\nC3,012,132,00C\n",
       "row 4, column 2 (systems.1.general.individ_id): individual ID 012 in system ID 2A07, "
       "fleet 205 is row 2's too"},
      {"the plan's ID shared for want of a column",
       "serial,systems.1.general.individ_id\nA1,012\nB2,013\n",
       "row 3 (systems.2.general.individ_id): individual ID 12C in system ID 1B3C, fleet 100 is "
       "row 2's too; give each radio its own in a column systems.2.general.individ_id"},
      {"an unknown key", "serial,systems.1.general.individual\nA1,012\n",
       "row 1, column 2 (systems.1.general.individual): unknown key"},
      {"a key of no system", "serial,systems.7.general.individ_id\nA1,012\n",
       "row 1, column 2 (systems.7.general.individ_id): unknown key"},
      {"a column twice",
       "serial,systems.1.general.individ_id,systems.1.general.individ_id\nA1,012,013\n",
       "row 1, column 3 (systems.1.general.individ_id): given twice (column 2)"},
      {"a bad value", header + "A1,012,130,00A\nB2,01x,131,00B\n",
       "row 3, column 2 (systems.1.general.individ_id): FIELD SHOULD BE A 3 DIGIT HEX NUMBER"},
      {"an ID outside the fleet map", header + "A1,040,130,00A\n",
       "row 2, column 2 (systems.1.general.individ_id): systems.1.general: Size code,Fleet id and "
       "Indiv id not consistent"},
      {"a system the plan does not use", "serial,systems.4.general.individ_id\nA1,012\n",
       "row 2, column 2 (systems.4.general.individ_id): systems.4.general: THIS SYSTEM IS "
       "INVALID!"},
      {"no serial column", "systems.1.general.individ_id\n012\n",
       "row 1, column 1 (systems.1.general.individ_id): the first column is serial"},
      {"a serial twice", header + "A1,012,130,00A\nB2,013,131,00B\nA1,014,132,00C\n",
       "row 4, column 1 (serial): A1 given twice (row 2)"},
      {"a serial left empty", header + "A1,012,130,00A\n ,013,131,00B\n",
       "row 3, column 1 (serial): empty"},
      {"a short row", header + "A1,012,130\n",
       "row 2, column 4 (systems.3.general.individ_id): "
       "3 columns where the header has 4"},
      {"a quote inside a field", header + "A1,0\"12,130,00A\n", "row 2, column 2: not CSV"},
      {"an empty file", "", "row 1, column 1: empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RosterPc pc;
    pc.pc.radio->clear_log();
    const Outcome r = pc.apply(c.roster);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(pc.path("roster.csv") + ": " + c.told), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("roster.csv is refused; no radio was read"), std::string::npos) << r.err;
    EXPECT_TRUE(pc.pc.radio->commands().empty());
    EXPECT_FALSE(fs::exists(pc.pc.drive('B') / "FLEET.LOG"));
  }
}

TEST(RosterApply, ARosterWithoutAFileIsAUsageError) {
  RosterPc c;
  // Standard input answers the confirmation; a roster is a file.
  EXPECT_EQ(c.run({"apply", c.path("plan.yaml"), "--roster", "-", "--yes"}).status, 2);
  EXPECT_EQ(c.run({"apply", c.path("plan.yaml"), "--yes", "--roster"}).status, 2);
  EXPECT_EQ(c.run({"apply", c.path("plan.yaml"), "--roster", "", "--yes"}).status, 2);
  EXPECT_TRUE(c.pc.radio->commands().empty());
}

// A plan naming one value: each radio keeps its own size code, fleet and the IDs the roster
// does not give, and a row is held against its radio's own fleet map there.
TEST(RosterApply, APartialPlanLeavesEachRadioItsOwnAndARowNotFittingRefusesOnlyItsRadio) {
  RosterPc c;
  const std::string plan =
      "format: kvr350-codeplug/1\nsystems:\n  1:\n    general:\n      timeout_timer: 90\n";
  const std::string roster =
      "serial,systems.1.general.individ_id\n473CFR0815A001,021\n473CFR0815B002,041\n"
      "473CFR0815C003,032\n";
  const codeplug::State factory = c.radio_state();
  const auto apply = [&](const char* serial) {
    c.pc.radio->set_serial(serial);
    c.pc.radio->clear_log();
    c.write_text("plan.yaml", plan);
    return c.apply(roster);
  };
  for (const auto& [serial, id, row] :
       {std::tuple{"473CFR0815A001", 0x021, 2}, std::tuple{"473CFR0815C003", 0x032, 4}}) {
    SCOPED_TRACE(serial);
    const Outcome r = apply(serial);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("programmed and verified; roster row " + std::to_string(row)),
              std::string::npos)
        << r.out;
    const codeplug::State cp = c.radio_state();
    EXPECT_EQ(cp.rdb[1].timeout_timer, 90);
    EXPECT_EQ(cp.rdb[1].indiv_id, id);
    for (int n = 1; n <= 3; ++n) {
      EXPECT_EQ(cp.rdb[n].size_code, factory.rdb[n].size_code) << n;
      EXPECT_EQ(cp.rdb[n].fleet_id, factory.rdb[n].fleet_id) << n;
      if (n > 1) {
        EXPECT_EQ(cp.rdb[n].indiv_id, factory.rdb[n].indiv_id) << n;
      }
    }
  }
  // 041 does not fit size code B (000 to 03F): in one run with --next, that radio is refused
  // untouched and the next one goes on.
  c.pc.radio->set_serial("473CFR0815B002");
  const auto before = c.radio_memory();
  c.pc.radio->clear_log();
  bool b_untouched = false;
  int waits = 0;
  c.pc.clock.on_sleep = [&](int64_t slept) {
    if (slept < 2'000'000) return;  // the bus's own waits
    if (++waits == 1) {
      b_untouched = c.radio_memory() == before;
      for (const sim::Command& command : c.pc.radio->commands())
        b_untouched = b_untouched && command.opcode != 0x59;
      c.pc.radio->set_serial("473CFR0815C003");
    } else {
      platform::request_termination(SIGINT);
    }
  };
  c.write_text("plan.yaml", plan);
  c.write_text("roster.csv",
               "serial,systems.1.general.individ_id\n473CFR0815B002,041\n"
               "473CFR0815C003,033\n");
  Outcome r{};
  try {
    r = c.run({"apply", c.path("plan.yaml"), "--roster", c.path("roster.csv"), "--yes", "--next"});
  } catch (const testing_support::ProgramEnded& e) {
    r.status = e.status;
  }
  platform::clear_termination();
  c.pc.clock.on_sleep = nullptr;
  EXPECT_TRUE(b_untouched);
  EXPECT_EQ(c.radio_state().rdb[1].indiv_id, 0x033);  // the next radio, programmed
  const std::string log = c.fleet_log();
  EXPECT_NE(log.find("\t473CFR0815B002\tR40TSE2260_V\t" + c.path("plan.yaml") +
                     "\trefused: roster row 2, column 2 (systems.1.general.individ_id): "
                     "systems.1.general: Size code,Fleet id and Indiv id not consistent with one "
                     "another; nothing written"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("\t473CFR0815C003\tR40TSE2260_V\t" + c.path("plan.yaml") +
                     "\tprogrammed and verified; roster row 3"),
            std::string::npos)
      << log;
  EXPECT_EQ(r.status, 130);  // Ctrl-C ended the run
  // A run whose radio was refused ends with status 1, the refusal on standard error.
  c.pc.radio->set_serial("473CFR0815B002");
  r = c.run({"apply", c.path("plan.yaml"), "--roster", c.path("roster.csv"), "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("serial 473CFR0815B002: refused: roster row 2, column 2"), std::string::npos)
      << r.err;

  // What can be told without a radio still refuses the roster before any radio is read.
  const struct {
    std::string roster, told;
  } cases[] = {
      {"serial,systems.1.general.individ_id\nA1,02a\nB2,02A\n",
       "row 3, column 2 (systems.1.general.individ_id): individual ID 02A in system 1 is row 2's "
       "too"},
      {"serial,systems.1.general.individ_id\nA1,02x\n",
       "row 2, column 2 (systems.1.general.individ_id): FIELD SHOULD BE A 3 DIGIT HEX NUMBER"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.told);
    c.pc.radio->clear_log();
    const Outcome refused = c.apply(k.roster);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(k.told), std::string::npos) << refused.err;
    EXPECT_TRUE(c.pc.radio->commands().empty());
  }
}
