// apply --next: radio after radio on one port until Ctrl-C, each taken when a radio with another
// serial number answers.  Each radio gets the plan's systems and keeps its own serial number and
// softpots, FLEET.LOG and standard output have a line for each and its backup is in the home;
// with a roster each gets its own row and a radio the roster does not name is left alone.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli_fixture.hpp"
#include "codeplug_fixture.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/text.hpp"
#include "sim/default_codeplug.hpp"

namespace fs = std::filesystem;

namespace {

using cli_fixture::Outcome;
using testing_support::ProgramEnded;

constexpr const char* radio_a = "473CFR0815A001";
constexpr const char* radio_b = "473CFR0815B002";
constexpr const char* radio_c = "473CFR0815C003";
constexpr const char* stranger = "473STRANGER999";

struct NextPc : cli_fixture::CommandPc {
  NextPc() {
    put_on(radio_a);
    write("first.cpl", radio_memory());
    const Outcome r = run({"export", path("first.cpl"), "-o", path("plan.yaml")});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  ~NextPc() { pc.clock.on_sleep = nullptr; }

  // A factory-fresh radio of that serial number on the port, its softpots its own.
  void put_on(const char* serial, int16_t phase = 3) {
    const auto mem = sim::default_codeplug(5, serial);
    codeplug::Image img{};
    std::copy_n(mem.begin(), img.size(), img.begin());
    pc.radio->load(
        cli_fixture::edited(img, [phase](codeplug::State& cp) { cp.cur_rab.phase = phase; }));
    pc.radio->clear_log();
  }
  // The command until Ctrl-C ends the program; at each wait for the next radio (the port
  // asked again after 2 s) the next step runs, and Ctrl-C after the last.
  Outcome until_ctrl_c(std::vector<std::string> args, std::vector<std::function<void()>> at_waits) {
    std::size_t step = 0;
    pc.clock.on_sleep = [&](int64_t slept) {
      if (slept < 2'000'000) return;  // the bus's own waits
      if (step < at_waits.size())
        at_waits[step++]();
      else
        platform::request_termination(SIGINT);
    };
    std::ostringstream out, err;
    std::istringstream in;
    cli::Io io{out, err, &in, false, false};
    int status = 0;
    try {
      status = cli::run(*pc.app, args, io);
    } catch (const ProgramEnded& e) {
      status = e.status;
    }
    platform::clear_termination();
    pc.clock.on_sleep = nullptr;
    EXPECT_EQ(step, at_waits.size()) << "the run ended before its radios: " << err.str();
    return {status, out.str(), err.str()};
  }
  codeplug::State radio_state() const {
    codeplug::State cp;
    codeplug_fixture::load(cp, radio_memory());
    return cp;
  }
  std::string fleet_log() const { return pc.read_file(pc.drive('B') / "FLEET.LOG"); }
  // The text of a memory as export writes it (not while another command runs: a command
  // sets the program's drives up for itself).
  std::string text_of(const codeplug::Image& mem) {
    write("now.cpl", mem);
    const Outcome r = run({"export", path("now.cpl"), "-o", path("now.yaml")});
    EXPECT_EQ(r.status, 0) << r.err;
    return pc.read_file(path("now.yaml"));
  }
};

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string systems(const std::string& text) {
  const std::size_t from = text.find("\nsystems:");
  const std::size_t to = text.find("\nsoftpots:");
  return from == std::string::npos || to == std::string::npos ? std::string()
                                                              : text.substr(from, to - from);
}

}  // namespace

TEST(ApplyNext, EachRadioGetsThePlansSystemsKeepsItsOwnAndIsLoggedUntilCtrlC) {
  NextPc c;
  // The plan: a new timeout, and softpots that are no radio's.
  std::string plan = c.pc.read_file(c.path("plan.yaml"));
  const std::string factory = plan;
  plan = std::regex_replace(plan, std::regex("timeout_timer: 60"), "timeout_timer: 99");
  plan = std::regex_replace(plan, std::regex("\n  phase: -?[0-9]+"), "\n  phase: 1");
  ASSERT_NE(plan, factory);
  ASSERT_NE(plan.find("timeout_timer: 99"), std::string::npos);
  c.write_text("plan.yaml", plan);

  codeplug::Image a_after{};
  const Outcome r = c.until_ctrl_c({"apply", c.path("plan.yaml"), "--yes", "--next"}, {[&] {
                                     a_after = c.radio_memory();
                                     EXPECT_EQ(c.radio_state().cur_rab.phase, 3);
                                     c.put_on(radio_b, 7);
                                   }});
  EXPECT_EQ(r.status, 130) << r.err;
  // The first radio is awaited as a radio, the second as the next.
  EXPECT_EQ(count(r.err, "waiting for a radio (Ctrl-C ends)"), 1u) << r.err;
  EXPECT_EQ(count(r.err, "waiting for the next radio (Ctrl-C ends)"), 2u) << r.err;

  // Radio B: the plan's systems (as radio A got them), its own serial number and softpots.
  const std::string b_text = c.text_of(c.radio_memory());
  EXPECT_FALSE(systems(b_text).empty()) << b_text;
  EXPECT_EQ(systems(b_text), systems(plan));
  EXPECT_EQ(systems(c.text_of(a_after)), systems(plan));
  const codeplug::State b = c.radio_state();
  EXPECT_EQ(platform::trim(b.codeplug_serial), radio_b);
  EXPECT_EQ(b.cur_rab.phase, 7);
  EXPECT_EQ(b.rdb[1].timeout_timer, 99);

  const std::string log = c.fleet_log();
  EXPECT_EQ(count(log, "\n"), 2u) << log;
  for (const char* serial : {radio_a, radio_b}) {
    SCOPED_TRACE(serial);
    EXPECT_NE(log.find(std::string("\t") + serial + "\tR40TSE2260_V\t" + c.path("plan.yaml") +
                       "\tprogrammed and verified; backup BACKUP"),
              std::string::npos)
        << log;
    EXPECT_NE(
        r.out.find(std::string("R40TSE2260_V serial ") + serial + ": programmed and verified"),
        std::string::npos)
        << r.out;
    // The command line's backups are in BACKUP of the home.
    bool backup = false;
    for (const auto& e : fs::directory_iterator(c.pc.home() / "BACKUP"))
      backup = backup || e.path().filename().string().starts_with(std::string(serial) + "_");
    EXPECT_TRUE(backup);
  }
}

TEST(ApplyNext, WithARosterEachRadioGetsItsRowAndAStrangerIsLoggedAndLeftAlone) {
  NextPc c;
  c.write_text("roster.csv",
               "serial,systems.1.general.individ_id,systems.2.general.individ_id,"
               "systems.3.general.individ_id\n" +
                   std::string(radio_a) + ",012,130,00A\n" + radio_b + ",013,131,00B\n\"" +
                   radio_c + "\",014,132,00C\n");
  const auto holds = [&c](const char* serial, int id1, int id2, int id3) {
    SCOPED_TRACE(serial);
    const codeplug::State cp = c.radio_state();
    EXPECT_EQ(platform::trim(cp.codeplug_serial), serial);
    EXPECT_EQ(cp.rdb[1].indiv_id, id1);
    EXPECT_EQ(cp.rdb[2].indiv_id, id2);
    EXPECT_EQ(cp.rdb[3].indiv_id, id3);
  };
  codeplug::Image stranger_before{};
  const Outcome r = c.until_ctrl_c(
      {"apply", c.path("plan.yaml"), "--roster", c.path("roster.csv"), "--yes", "--next"},
      {[&] {
         holds(radio_a, 0x012, 0x130, 0x00A);
         c.put_on(stranger);
         stranger_before = c.radio_memory();
       },
       [&] {
         EXPECT_EQ(c.radio_memory(), stranger_before);
         for (const sim::Command& cmd : c.pc.radio->commands()) EXPECT_NE(cmd.opcode, 0x59);
         c.put_on(radio_b);
       },
       [&] {
         holds(radio_b, 0x013, 0x131, 0x00B);
         c.put_on(radio_c);
       }});
  EXPECT_EQ(r.status, 130) << r.err;
  holds(radio_c, 0x014, 0x132, 0x00C);
  EXPECT_NE(r.err.find(std::string("serial ") + stranger + ": not in the roster"),
            std::string::npos)
      << r.err;

  const std::string log = c.fleet_log();
  EXPECT_EQ(count(log, "\n"), 4u) << log;
  EXPECT_NE(log.find(std::string("\t") + stranger + "\tR40TSE2260_V\t" + c.path("plan.yaml") +
                     "\tnot in the roster; left untouched"),
            std::string::npos)
      << log;
  int row = 2;
  for (const char* serial : {radio_a, radio_b, radio_c}) {
    EXPECT_NE(log.find(std::string("\t") + serial + "\tR40TSE2260_V\t" + c.path("plan.yaml") +
                       "\tprogrammed and verified; roster row " + std::to_string(row) + "; backup"),
              std::string::npos)
        << serial << "\n"
        << log;
    ++row;
  }
}
