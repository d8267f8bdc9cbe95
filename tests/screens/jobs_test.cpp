// jobs: one job per roster row in the records, nothing added for a refused plan or roster or a
// radio with a job already, a job left running put back for the next bench, and the verbs'
// usage errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_fixture.hpp"
#include "cli/bench_ports.hpp"
#include "cli_fixture.hpp"
#include "codeplug_fixture.hpp"
#include "pg_server.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/virtual/serial_sim.hpp"
#include "sim/default_codeplug.hpp"
#include "state/app.hpp"
#include "store/sql.hpp"
#include "wire/opcodes.hpp"

using nlohmann::json;

using namespace bench_fixture;

TEST(Jobs, ARunningJobLeftByABenchIsRetriedByTheNext) {
  BenchPc c;
  ASSERT_EQ(c.add().status, 0);
  // A bench that took radio A's job and was never heard of again.
  ASSERT_EQ(c.run({"jobs"}).status, 0);  // opens the records
  auto taken = c.pc.app->recorder.store()->take_job("gone", "2026-12-22T09:00:00Z", radio_a);
  ASSERT_TRUE(taken && *taken) << taken.error();
  const Outcome listed = c.run({"jobs"});
  EXPECT_NE(listed.out.find(std::string("1     ") + radio_a + " 2    running gone         " +
                            "2026-12-22T09:00:00Z -"),
            std::string::npos)
      << listed.out;

  // The next bench has nothing for the radio until the job is retried.
  c.pc.radio->set_serial(radio_a);
  Outcome r = c.bench({BenchPc::ctrl_c});
  EXPECT_EQ(r.status, 130);
  EXPECT_NE(r.err.find("no job waiting; left alone"), std::string::npos) << r.err;
  const Outcome retried = c.run({"jobs", "retry", radio_a});
  EXPECT_EQ(retried.status, 0) << retried.err;
  EXPECT_EQ(retried.out, std::string("job 1: radio ") + radio_a + ": waiting\n");
  EXPECT_EQ(c.jobs()[0]["bench"], "");
  r = c.bench({BenchPc::ctrl_c}, {"--name", "next"});
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(c.jobs()[0]["state"], "done");
  EXPECT_EQ(c.jobs()[0]["bench"], "next");
  EXPECT_EQ(c.radio_state().rdb[1].indiv_id, 0x012);

  // Cancelled: a waiting job only, and the bench then leaves the radio alone.
  EXPECT_EQ(c.run({"jobs", "cancel", radio_a}).status, 1);
  EXPECT_EQ(c.run({"jobs", "cancel", radio_b}).status, 0);
  EXPECT_EQ(c.jobs()[1]["outcome"], "cancelled");
  EXPECT_EQ(c.jobs()[1]["state"], "failed");
  const Outcome again = c.run({"jobs", "cancel", radio_b});
  EXPECT_EQ(again.status, 1);
  EXPECT_NE(again.err.find("job 2 is not waiting"), std::string::npos) << again.err;
}

TEST(Jobs, NothingIsAddedForARefusedPlanOrRosterOrARadioWithAJobAlready) {
  BenchPc c;
  c.write_text("bad.csv", "serial,systems.1.general.individ_id\nA1,012\nA1,013\n");
  Outcome r = c.run({"jobs", "add", c.path("plan.yaml"), "--roster", c.path("bad.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("row 3, column 1 (serial): A1 given twice (row 2)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("bad.csv is refused; no job was added"), std::string::npos) << r.err;
  c.write_text("notext.yaml", "- a list\n");
  r = c.run({"jobs", "add", c.path("notext.yaml"), "--roster", c.path("roster.csv")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("notext.yaml is not a codeplug text; no job was added"), std::string::npos)
      << r.err;
  EXPECT_TRUE(c.jobs().empty());

  ASSERT_EQ(c.add().status, 0);
  r = c.add();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(std::string("row 2: radio ") + radio_a +
                       " has job 1 waiting already; no job was added"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(c.jobs().size(), 2u);
  EXPECT_TRUE(c.pc.radio->commands().empty());
}

// What a radio cannot hold as its serial number, and a cell the records cannot keep, refuse the
// roster by row and column before any job is added.
TEST(Jobs, ASerialOrACellThatCannotBeStoredRefusesTheRosterByRowAndColumn) {
  BenchPc c;
  const std::string header = "serial,systems.1.general.individ_id\n";
  const struct {
    std::string rows, told;
  } cases[] = {
      {"473CFR0815A0010,012\n", "row 2, column 1 (serial): 473CFR0815A0010 is no serial number"},
      {"\"473 A001\",012\n", "row 2, column 1 (serial): 473 A001 is no serial number"},
      {"473\xC3\xA9"
       "A001,012\n",
       "row 2, column 1 (serial): 473\xC3\xA9"
       "A001 is no serial number"},
      {std::string("A1,012\nB2,0\0"
                   "13\n",
                   15),
       "row 3, column 2 (systems.1.general.individ_id): holds a NUL character"},
      {"A1,012\nB2,\xFF\xFE\n", "row 3, column 2 (systems.1.general.individ_id): is not UTF-8"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.told);
    c.write_text("bad.csv", header + k.rows);
    const Outcome r = c.run({"jobs", "add", c.path("plan.yaml"), "--roster", c.path("bad.csv")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.path("bad.csv") + ": " + k.told), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bad.csv is refused; no job was added"), std::string::npos) << r.err;
    EXPECT_TRUE(c.jobs().empty());
  }
  // Fourteen characters, every printable sign among them, is a serial number.
  c.write_text("ok.csv", header + "!~#$%&'()*+-./,012\n");
  const Outcome ok = c.run({"jobs", "add", c.path("plan.yaml"), "--roster", c.path("ok.csv")});
  EXPECT_EQ(ok.status, 0) << ok.err;
}

TEST(Jobs, UsageErrors) {
  BenchPc c;
  const std::vector<std::vector<std::string>> cases = {
      {"jobs", "add", c.path("plan.yaml")},
      {"jobs", "add", "-", "--roster", c.path("roster.csv")},
      {"jobs", "add", c.path("plan.yaml"), "--roster"},
      {"jobs", "retry"},
      {"jobs", "cancel", "A", "B"},
      {"jobs", "cancel", "A", "--roster", "r.csv"},
      {"jobs", "retry", "A", "--json"},
      {"jobs", "start", "A"},
      {"jobs", "--all"},
      {"bench", "--name"},
      {"bench", "--port3"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    const Outcome r = c.run(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("Try 'kvr350 --help'."), std::string::npos) << r.err;
  }
  // No confirmation to ask on a pipe: the bench wants --yes before it touches a radio.
  EXPECT_EQ(c.run({"bench"}).status, 2);
  const Outcome unknown = c.run({"jobs", "retry", "Z9"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no job of the radio with serial number Z9"), std::string::npos);
  EXPECT_TRUE(c.pc.radio->commands().empty());
}
