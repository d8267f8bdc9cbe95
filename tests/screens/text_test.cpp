// Codeplugs as text: export then import gives back the same bytes (factory
// codeplugs and random valid images), every key exported with its units and rules, diff of a
// system brought into use, the files and usage errors, and apply putting a plan into the
// simulated radio keeping the radio's own identity and softpots.
#include "platform/text.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "cli_fixture.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/fleetmap.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/schema.hpp"
#include "codeplug_fixture.hpp"
#include "harness.hpp"
#include "sim/default_codeplug.hpp"
#include "text_fixture.hpp"

using testing_support::VirtualPc;
namespace fs = std::filesystem;
namespace cs = codeplug::schema;

using namespace text_fixture;

TEST(TextRoundTrip, ExportThenImportGivesBackTheSameBytes) {
  std::vector<std::pair<std::string, codeplug::Image>> images;
  for (int model = 1; model <= sim::model_count; ++model)
    images.push_back({"factory model " + std::to_string(model), factory(model)});
  {
    // A stored code outside its list, which the screens show as "?".
    codeplug::State cp;
    codeplug_fixture::load(cp, factory(5));
    cp.rdb[1].emg_retries = 12;
    codeplug::Image img;
    codeplug::pack(cp, img);
    codeplug::compute_checksums(img);
    images.push_back({"a code outside its list", img});
  }
  std::mt19937 rng(350);
  for (int i = 0; i < 40; ++i) {
    const int model = 1 + i % sim::model_count;
    images.push_back({"random image " + std::to_string(i) + " of model " + std::to_string(model),
                      random_image(rng, model)});
  }
  for (const auto& [name, img] : images) {
    SCOPED_TRACE(name);
    TextPc c;
    c.write("base.cpl", img);
    for (const bool json : {false, true}) {
      std::vector<std::string> args = {"export", c.path("base.cpl"), "-o", c.path("t.txt")};
      if (json) args.push_back("--json");
      const Outcome e = c.run(args);
      ASSERT_EQ(e.status, 0) << e.err;
      const Outcome r = c.run(
          {"import", c.path("t.txt"), "--onto", c.path("base.cpl"), "-o", c.path("back.cpl")});
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(c.read("back.cpl"), img) << (json ? "JSON" : "YAML");
      // What the text holds is what the screens show: "?" for the code
      // outside its list.
      if (name == "a code outside its list") {
        const std::string t = c.pc.read_file(c.path("t.txt"));
        const std::size_t at = t.find("emrg_retry_ctr");
        EXPECT_LT(t.find("?????????", at), t.find('\n', at)) << t;
      }
    }
  }
}

TEST(TextExport, EveryKeyOfTheModelWithItsUnitsAndRules) {
  TextPc c;
  codeplug::State cp;
  codeplug_fixture::load(cp, factory(5));
  cp.rdb[1].failsoft_type = 0;                   // NONE: no failsoft channel shown
  cp.rdb[1].emg_call = cp.rdb[1].emg_alarm = 0;  // emergency NONE
  codeplug::Image img;
  codeplug::pack(cp, img);
  codeplug::compute_checksums(img);
  c.write("base.cpl", img);
  const std::string text = c.exported("base.cpl");
  const auto system = [&text](int n) {
    const std::size_t at = text.find("\n  " + std::to_string(n) + ":\n");
    return text.substr(at, text.find("\n  " + std::to_string(n + 1) + ":\n") - at);
  };
  const std::string one = system(1);
  for (const std::string expected :
       {"system_id: \"2A07\"  # 4 hex digits; the 3rd 0 .. 3",
        "fleet: \"205\"  # 3 hex digits; with size code B: 1st 0 .. 7, 2nd 0, 3rd 0 .. F",
        "individ_id: \"011\"  # 3 hex digits; with size code B: 000 .. 03F",
        "timeout_timer: 60  # 0 .. 255; seconds, 0 no time-out",
        "connect_tone_hz: 3  # 0, 1, 2, 3, 4, 5, 6, 7; 3 is 90.00 Hz (105.88, 76.60, 83.72, 90.00, "
        "97.30, 116.13, 128.57, 138.46 Hz)",
        "failsoft: NONE",
        "failsoft_channel: 861.3125  # MHz 851.0125 .. 869.9875, spacing 0.0250; "
        "applies with failsoft BY FLEET",
        "failsoft_subfleet_chan_a: 861.3125  # MHz 851.0125 .. 869.9875, spacing 0.0250; applies "
        "with failsoft BY SUBFLEET, DISABLED while subfleet_a is",
        "emrg_type: NONE",
        "emrg_default_fleet: \"205\"  # 3 hex digits; with size code B: 1st 0 .. 7, 2nd 0, 3rd 0 "
        ".. "
        "F; applies with emrg_type TACT or NONTACT"})
    EXPECT_NE(one.find(expected), std::string::npos) << expected << "\n" << one;
  EXPECT_NE(text.find("serial: \"473CFR0815A001\"  # read-only"), std::string::npos) << text;

  // It reads back unchanged; a hidden value changed alone is refused with
  // when it applies, and taken with the value that shows it.
  c.write_text("same.yaml", text);
  ASSERT_EQ(
      c.run({"import", c.path("same.yaml"), "--onto", c.path("base.cpl"), "-o", c.path("same.cpl")})
          .status,
      0);
  EXPECT_EQ(c.read("same.cpl"), img);
  int line = 0;
  c.write_text("hidden.yaml", with_value(text, "failsoft_channel", "862.0125", &line));
  const Outcome r =
      c.run({"import", c.path("hidden.yaml"), "--onto", c.path("base.cpl"), "-o", c.path("h.cpl")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("systems.1.failsoft.failsoft_channel (line " + std::to_string(line) +
                       "): not on the screen with the values above: it applies with failsoft "
                       "BY FLEET"),
            std::string::npos)
      << r.err;
  c.write_text("shown.yaml", with_value(with_value(text, "failsoft_channel", "862.0125"),
                                        "failsoft", "BY FLEET"));
  ASSERT_EQ(
      c.run({"import", c.path("shown.yaml"), "--onto", c.path("base.cpl"), "-o", c.path("s.cpl")})
          .status,
      0);
  codeplug::State shown;
  codeplug_fixture::load(shown, c.read("s.cpl"));
  EXPECT_EQ(shown.rdb[1].failsoft_type, 1);
  EXPECT_EQ(cs::row("failsoft_channel").text({&shown, 1}), "862.0125");

  // A model without emergency options has no emergency section.
  c.write("tlg.cpl", factory(1));
  const std::string tlg = c.exported("tlg.cpl");
  EXPECT_EQ(tlg.find("emergency"), std::string::npos) << tlg;
  const Outcome json = c.run({"export", c.path("tlg.cpl"), "--json"});
  EXPECT_EQ(json.out.find("emergency"), std::string::npos) << json.out;
  EXPECT_EQ(json.out.find("failsoft_subfleet_chan"), std::string::npos) << json.out;
}

// diff tells the values of a system a text brought into use.
TEST(TextDiff, ASystemBroughtIntoUseShowsItsValues) {
  TextPc c;
  c.write("base.cpl", factory(2));  // six systems
  c.input =
      "format: kvr350-codeplug/1\nsystems:\n  6:\n    in_use: true\n"
      "    general: {system_id: \"1234\", size_code: D, fleet: \"100\", individ_id: \"002\"}\n";
  ASSERT_EQ(c.run({"import", "-", "--onto", c.path("base.cpl"), "-o", c.path("out.cpl")}).status,
            0);
  const Outcome r = c.run({"diff", c.path("base.cpl"), c.path("out.cpl")});
  EXPECT_EQ(r.status, 1);
  for (const std::string expected :
       {"system 6  in use  no -> yes\n", "system 6  SYSTEM ID  (not shown) -> 1234\n",
        "system 6  SIZE CODE  (not shown) -> D\n", "system 6  TALK PERMIT  (not shown) -> SILENT\n",
        "system 6  FAILSOFT CHANNEL  (not shown) -> 851.0125\n"})
    EXPECT_NE(r.out.find(expected), std::string::npos) << expected << r.out;
}

// The text commands take their files as the other commands do: a result
// that is not a regular file is refused before anything is done and left as
// it was, and a usage error ends with the help hint.
TEST(TextCommands, FilesAndUsageErrorsAsTheOtherCommands) {
  TextPc c;
  c.write("a.cpl", factory(5));
  const std::string fifo = c.path("pipe");
  // Opening a pipe for writing normally waits for a reader, and there is none here, so the refusal
  // has to come before the result is opened.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // The import gets a codeplug where a text belongs, yet the expected complaint is about the pipe:
  // the result is checked before the input is parsed.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", c.path("a.cpl"), "-o", fifo},
        {"import", c.path("a.cpl"), "--onto", c.path("a.cpl"), "-o", fifo}}) {
    SCOPED_TRACE(args[0]);
    const Outcome r = c.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("it is not a regular file"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
  // Without --onto the command line is incomplete, which exits with 2, while a refused file or
  // value exits with 1.
  const Outcome r = c.run({"import", c.path("a.cpl"), "-o", c.path("b.cpl")});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.ends_with("Try 'kvr350 --help'.\n")) << r.err;
  EXPECT_FALSE(fs::exists(c.path("b.cpl")));
}

TEST(TextApply, PutsThePlanIntoTheRadioKeepingItsSerialAndSoftpotsAndLogsIt) {
  TextPc c;
  // The plan: another radio's codeplug with its own serial and softpots, a
  // changed timeout.
  c.write("plan.cpl", factory(5));
  std::string plan = c.exported("plan.cpl");
  plan = replaced(plan, "serial: \"473CFR0815A001\"", "serial: \"999XYZ0000A999\"");
  plan = replaced(plan, "timeout_timer: 60", "timeout_timer: 120");
  plan = with_value(plan, "phase", "2");
  c.write_text("plan.yaml", plan);
  c.pc.radio->set_serial("473CFR0815B777");
  codeplug::State radio_before;
  {
    codeplug::Image mem{};
    std::copy_n(c.pc.radio->memory().begin(), mem.size(), mem.begin());
    codeplug_fixture::load(radio_before, mem);
  }

  const Outcome r = c.run({"apply", c.path("plan.yaml"), "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("R40TSE2260_V serial 473CFR0815B777: programmed and verified"),
            std::string::npos)
      << r.out;

  codeplug::Image now{};
  std::copy_n(c.pc.radio->memory().begin(), now.size(), now.begin());
  codeplug::State cp;
  codeplug_fixture::load(cp, now);
  EXPECT_EQ(cp.rdb[1].timeout_timer, 120);
  EXPECT_EQ(cp.cur_rab, radio_before.cur_rab);
  EXPECT_EQ(platform::trim(cp.codeplug_serial), "473CFR0815B777");
  // Everything else of the plan's systems is in the radio: its export is
  // the plan's but for the serial and the softpots.
  c.write("now.cpl", now);
  const std::string exported = c.exported("now.cpl");
  const auto systems = [](const std::string& t) {
    return t.substr(t.find("systems:"), t.find("softpots:") - t.find("systems:"));
  };
  EXPECT_EQ(systems(exported), systems(plan));

  const std::string log = c.pc.read_file(c.pc.drive('B') / "FLEET.LOG");
  ASSERT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("\t473CFR0815B777\tR40TSE2260_V\t" + c.path("plan.yaml") +
                     "\tprogrammed and verified; backup BACKUP\\473CFR0815B777_"),
            std::string::npos)
      << log;
  // The message names the backup by the path it has here, as program does;
  // the shop's log keeps the drive's name.
  EXPECT_NE(r.out.find("; backup " + (c.pc.home() / "BACKUP" / "473CFR0815B777_").string()),
            std::string::npos)
      << r.out;
}

TEST(TextApply, ARefusedPlanWritesNothingIntoTheRadioAndIsLogged) {
  TextPc c;
  c.write("plan.cpl", factory(5));
  c.write_text("plan.yaml",
               replaced(c.exported("plan.cpl"), "timeout_timer: 60", "timeout_timer: 999"));
  const auto before = c.pc.radio->memory();
  c.pc.radio->clear_log();
  const Outcome r = c.run({"apply", c.path("plan.yaml"), "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("systems.1.general.timeout_timer"), std::string::npos) << r.err;
  EXPECT_EQ(c.pc.radio->memory(), before);
  EXPECT_EQ(c.pc.radio->count(0x59), 0);  // no memory write
  const std::string log = c.pc.read_file(c.pc.drive('B') / "FLEET.LOG");
  EXPECT_NE(log.find("\trefused: systems.1.general.timeout_timer"), std::string::npos) << log;

  // Without --yes off a terminal the radio is not even read.
  c.pc.radio->clear_log();
  const Outcome no_yes = c.run({"apply", c.path("plan.yaml")});
  EXPECT_EQ(no_yes.status, 2);
  EXPECT_TRUE(no_yes.err.ends_with("\nTry 'kvr350 --help'.\n")) << no_yes.err;
  EXPECT_TRUE(c.pc.radio->commands().empty());
}

TEST(ShowJson, IsValidJsonWhateverTheFileIsCalled) {
  // A tab, a quote, a carriage return and a newline are legal in file names but must be escaped
  // inside a JSON string; left raw, they would make the parse fail.
  for (const std::string name : {"tab\there.cpl", "quote\"here.cpl", "cr\rnl\n.cpl"}) {
    SCOPED_TRACE(name);
    TextPc c;
    c.write(name, factory(3));
    const Outcome r = c.run({"show", c.path(name), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json doc;
    ASSERT_NO_THROW(doc = nlohmann::json::parse(r.out)) << r.out;
    // Parsing undoes the escapes, so equality shows that the name survived exactly and was not
    // merely stripped of its awkward characters.
    EXPECT_EQ(doc["file"], c.path(name));
    EXPECT_EQ(doc["systems"][0]["screens"][0]["fields"][0]["key"], "valid_system");
  }
}
