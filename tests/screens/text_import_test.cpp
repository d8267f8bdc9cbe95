// import: an edited text changes what it names and nothing else, systems out of use and into
// use, a base failing its checks, each refusal named by its key and line with nothing written,
// values taken as the fields take them typed, and one document of a text's size and depth.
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
#include "platform/text.hpp"
#include "sim/default_codeplug.hpp"
#include "text_fixture.hpp"

using testing_support::VirtualPc;
namespace fs = std::filesystem;
namespace cs = codeplug::schema;

using namespace text_fixture;

TEST(TextImport, AnEditedTextChangesWhatItNamesAndNothingElse) {
  TextPc c;
  c.write("base.cpl", factory(5));
  const std::string text = c.exported("base.cpl");
  // System 2: a new timeout and channel type; the control channels named as
  // splinter frequencies; softpots only with --softpots.
  std::string edited = replaced(text, "timeout_timer: 45", "timeout_timer: 90");
  edited = with_value(edited, "vco_bandsplit_1", "12");
  c.write_text("edit.yaml", edited);
  ASSERT_EQ(c.run({"import", c.path("edit.yaml"), "--onto", c.path("base.cpl"), "-o",
                   c.path("out.cpl"), "--softpots"})
                .status,
            0);
  const std::string after = c.exported("out.cpl");
  EXPECT_EQ(body(after), body(edited));

  // A new fleet: the call alert ID follows it, as on the general screen.
  c.write_text("fleet.yaml", replaced(text, "fleet: \"205\"", "fleet: \"204\""));
  ASSERT_EQ(c.run({"import", c.path("fleet.yaml"), "--onto", c.path("base.cpl"), "-o",
                   c.path("fleet.cpl")})
                .status,
            0);
  codeplug::State cp;
  codeplug_fixture::load(cp, c.read("fleet.cpl"));
  EXPECT_EQ(cp.rdb[1].fleet_id, 0x204);
  EXPECT_EQ(cs::call_alert_text(cp.rdb[1].call_alert_id),
            *cs::derived_call_alert("B", "204", "011"));

  // A minimal text: only what changes; "?" keeps what is stored.
  c.input =
      "format: kvr350-codeplug/1\nsystems:\n  3:\n    general: {timeout_timer: 7, "
      "talk_permit: \"?\"}\n";
  ASSERT_EQ(c.run({"import", "-", "--onto", c.path("base.cpl"), "-o", c.path("min.cpl")}).status,
            0);
  EXPECT_EQ(body(c.exported("min.cpl")),
            body(replaced(text, "timeout_timer: 30", "timeout_timer: 7")));
}

TEST(TextImport, SystemsGoOutOfUseAndIntoUseWithTheValuesOfANewSystem) {
  TextPc c;
  c.write("base.cpl", factory(2));  // six systems
  codeplug::State before;
  codeplug_fixture::load(before, factory(2));
  ASSERT_FALSE(codeplug::system_in_use(before, 6));
  c.input =
      "format: kvr350-codeplug/1\nsystems:\n  1: {in_use: false}\n  6:\n    in_use: true\n"
      "    general: {system_id: \"1234\", size_code: D, fleet: \"100\", individ_id: \"002\"}\n";
  const Outcome r = c.run({"import", "-", "--onto", c.path("base.cpl"), "-o", c.path("out.cpl")});
  ASSERT_EQ(r.status, 0) << r.err;
  codeplug::State cp;
  codeplug_fixture::load(cp, c.read("out.cpl"));
  EXPECT_FALSE(codeplug::system_in_use(cp, 1));
  ASSERT_TRUE(codeplug::system_in_use(cp, 6));
  EXPECT_EQ(cp.rdb[6].system_id, 0x1234);
  EXPECT_EQ(cp.rdb[6].talk_permit, 2);  // a new system's SILENT
  EXPECT_EQ(cp.rdb[6].fast_access, 1);
  EXPECT_EQ(cp.rdb[2], before.rdb[2]);
}

// A whole export with only in_use: false edited is that one edit, as the minimal text is; a
// value changed in the system it puts out of use is still refused.
TEST(TextImport, AWholeExportEditedOnlyInInUseFalseIsThatOneEdit) {
  TextPc c;
  c.write("base.cpl", factory(5));
  const std::string text = c.exported("base.cpl");
  const std::string off = replaced(text, "  2:\n    in_use: true", "  2:\n    in_use: false");
  c.write_text("whole.yaml", off);
  const Outcome whole =
      c.run({"import", c.path("whole.yaml"), "--onto", c.path("base.cpl"), "-o", c.path("a.cpl")});
  ASSERT_EQ(whole.status, 0) << whole.err;
  c.input = "format: kvr350-codeplug/1\nsystems:\n  2: {in_use: false}\n";
  ASSERT_EQ(c.run({"import", "-", "--onto", c.path("base.cpl"), "-o", c.path("b.cpl")}).status, 0);
  EXPECT_EQ(c.read("a.cpl"), c.read("b.cpl"));
  codeplug::State cp;
  codeplug_fixture::load(cp, c.read("a.cpl"));
  EXPECT_FALSE(codeplug::system_in_use(cp, 2));

  const std::size_t sys2 = off.find("  2:\n");
  c.write_text("edited.yaml",
               off.substr(0, sys2) + with_value(off.substr(sys2), "timeout_timer", "7"));
  const Outcome refused =
      c.run({"import", c.path("edited.yaml"), "--onto", c.path("base.cpl"), "-o", c.path("c.cpl")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("systems.2.general (line "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("THIS SYSTEM IS INVALID!"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find("systems.2.failsoft"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(c.path("c.cpl")));
}

// A base the checks before programming refuse: one refusal per failing check, in its
// window's words, at the size code the check concerns (with its line where the text has it).
TEST(TextImport, ABaseFailingTheChecksBeforeProgrammingIsRefusedOncePerCheck) {
  codeplug::State cp;
  codeplug_fixture::load(cp, factory(5));
  cp.rdb[2].size_code = 11;      // L: no fleet map
  cp.rdb[2].emg_size_code = 13;  // N, nor for the emergency address
  codeplug::Image img;
  codeplug::pack(cp, img);
  codeplug::compute_checksums(img);
  TextPc c;
  c.write("base.cpl", img);
  const std::string general =
      "systems.2.general.size_code: Invalid Size code in codeplug for SYSTEM # 2 Change it to a "
      "valid value.";
  const std::string emergency =
      "systems.2.emergency.emrg_default_size_code: Invalid Emrg. Size code in codeplug for "
      "SYSTEM # 2 Change it to a valid value.";
  const auto count = [](const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
    return n;
  };

  c.input = "format: kvr350-codeplug/1\nsystems:\n  1:\n    general: {timeout_timer: 7}\n";
  const Outcome minimal = c.run({"import", "-", "--onto", c.path("base.cpl"), "-o", c.path("a")});
  EXPECT_EQ(minimal.status, 1);
  EXPECT_EQ(count(minimal.err, "kvr350 import: "), 3u) << minimal.err;  // two, then the end
  EXPECT_EQ(count(minimal.err, ": " + general + "\n"), 1u) << minimal.err;
  EXPECT_EQ(count(minimal.err, ": " + emergency + "\n"), 1u) << minimal.err;

  const std::string whole = c.exported("base.cpl");
  c.write_text("whole.yaml", whole);
  const Outcome named =
      c.run({"import", c.path("whole.yaml"), "--onto", c.path("base.cpl"), "-o", c.path("b")});
  EXPECT_EQ(named.status, 1);
  const std::size_t sys2 = whole.find("\n  2:\n");
  const auto line_after = [&](const std::string& key) {
    return 1 + std::count(whole.begin(), whole.begin() + whole.find(key, sys2), '\n');
  };
  const std::string at_general =
      "systems.2.general.size_code (line " + std::to_string(line_after(" size_code: ")) + "): ";
  const std::string at_emergency = "systems.2.emergency.emrg_default_size_code (line " +
                                   std::to_string(line_after(" emrg_default_size_code: ")) + "): ";
  EXPECT_NE(named.err.find(at_general + general.substr(general.find(": ") + 2)), std::string::npos)
      << named.err;
  EXPECT_NE(named.err.find(at_emergency + emergency.substr(emergency.find(": ") + 2)),
            std::string::npos)
      << named.err;
  EXPECT_FALSE(fs::exists(c.path("a")));
  EXPECT_FALSE(fs::exists(c.path("b")));
}

// "?" keeps the stored code, but a subfleet switch entry's "?" has no place in the image: it
// is written back switched off and reads back as DISABLED (DYNAMIC with dynamic regrouping).
TEST(TextImport, ASubfleetEntryShownAsQuestionMarksReadsBackSwitchedOff) {
  codeplug::Image img = factory(5);
  const std::size_t b = codeplug::layout::system_block_at(1);
  img[b + 0x0C] = 0x3F;  // every slot enabled, each holding 12: above size code B's 7
  img[b + 0x0D] = img[b + 0x0E] = img[b + 0x0F] = 0xCC;
  codeplug::compute_checksums(img);
  TextPc c;
  c.write("base.cpl", img);
  const std::string text = c.exported("base.cpl");
  ASSERT_NE(text.find("subfleet_a: ?????????"), std::string::npos) << text;
  for (const std::string dyn : {"N", "Y"}) {
    SCOPED_TRACE("dynamic_regroup " + dyn);
    c.write_text("t.yaml", with_value(text, "dynamic_regroup", "\"" + dyn + "\""));
    ASSERT_EQ(
        c.run({"import", c.path("t.yaml"), "--onto", c.path("base.cpl"), "-o", c.path("o.cpl")})
            .status,
        0);
    const std::string again = c.exported("o.cpl");
    EXPECT_NE(again.find(dyn == "Y" ? "subfleet_a: DYNAMIC" : "subfleet_a: DISABLED"),
              std::string::npos)
        << again;
    fs::remove(c.path("o.cpl"));
  }
}

// The line (from 1) of the first key KEY in an exported text.
int line_of_key(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string l;
  for (int n = 1; std::getline(in, l); ++n) {
    const std::size_t at = l.find_first_not_of(' ');
    if (at != std::string::npos && l.compare(at, key.size() + 1, key + ":") == 0) return n;
  }
  return 0;
}

TEST(TextImport, EachRefusalNamesItsKeyAndLineExitsOneAndWritesNothing) {
  struct Case {
    const char* what;
    int model;
    const char* from;  // the line of the exported text changed
    const char* to;
    const char* expected;  // after "path (line N): "
    const char* path;
    bool by_line = true;          // the refusal names the changed line
    bool softpots = false;        // imported with --softpots
    const char* named = nullptr;  // the key whose line the refusal names, not the changed one
  };
  const Case cases[] = {
      {"bad hex", 5, "fleet: \"205\"", "fleet: \"2G5\"", "FIELD SHOULD BE A 3 DIGIT HEX NUMBER",
       "systems.1.general.fleet"},
      {"bad system id", 5, "system_id: \"2A07\"", "system_id: \"2A47\"",
       "THE THIRD HEX DIGIT SHOULD BE ONE OF 0 .. 3", "systems.1.general.system_id"},
      {"out of range", 5, "timeout_timer: 60", "timeout_timer: 300",
       "FIELD SHOULD BE ONE OF 0 .. 255", "systems.1.general.timeout_timer"},
      {"off the raster", 5, "control_chan_1: 853.5375", "control_chan_1: 853.5400",
       "THE SPACING SHOULD BE 0.0250", "systems.1.general.control_chan_1"},
      {"unknown choice", 5, "talk_permit: TONE", "talk_permit: LOUD",
       "FIELD SHOULD BE ONE OF TONE, SILENT", "systems.1.general.talk_permit"},
      {"fleet map", 5, "individ_id: \"011\"", "individ_id: \"7FF\"",
       "Size code,Fleet id and Indiv id not consistent with one another",
       "systems.1.general.size_code", false, false, "size_code"},
      {"emergency address", 5, "emrg_default_indiv_id: \"001\"", "emrg_default_indiv_id: \"7FF\"",
       "Emrg Size code,Fleet id,Indiv id Subflt not consistent",
       "systems.1.emergency.emrg_default_size_code", false, false, "emrg_default_size_code"},
      {"feature the model lacks", 1, "timeout_timer:", "phone_enable: \"Y\"\n      timeout_timer:",
       "the R40TLG2260_V has no such value", "systems.1.general.phone_enable"},
      {"identity changed", 5, "serial: \"473CFR0815A001\"", "serial: \"473CFR0815A002\"",
       "read-only: the codeplug's is 473CFR0815A001; leave it out or give 473CFR0815A001",
       "identity.serial"},
      {"unknown key", 5, "talk_permit: TONE", "talk_permitt: TONE", "unknown key",
       "systems.1.general.talk_permitt"},
      {"softpots without --softpots", 5, "phase: 7", "phase: 1",
       "the softpots change only with --softpots (the radio's alignment)", "softpots.phase"},
      {"VCO spread", 5, "vco_bandsplit_1: 15", "vco_bandsplit_1: 3",
       "VCO modulation attenuations varied by more than 7 units from band to band.", "softpots",
       false, true},
      {"a system the model does not have", 5, "  4:\n    in_use: false", "  4:\n    in_use: true",
       "You cannot make this system valid. Number of systems supported is 3", "systems.4.in_use",
       false},
      {"malformed YAML", 5, "fleet: \"205\"", "fleet: \"205", "not YAML: ", "", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TextPc c;
    c.write("base.cpl", factory(k.model));
    const std::string text = c.exported("base.cpl");
    int line = 0;
    c.write_text("bad.yaml", replaced(text, k.from, k.to, &line));
    std::vector<std::string> args = {"import", c.path("bad.yaml"), "--onto", c.path("base.cpl"),
                                     "-o",     c.path("out.cpl")};
    if (k.softpots) args.push_back("--softpots");
    const Outcome r = c.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fs::exists(c.path("out.cpl")));
    if (k.named) {
      line = line_of_key(text, k.named);
      ASSERT_GT(line, 0) << k.named;
    }
    const std::string where = k.by_line || k.named
                                  ? std::string(k.path) + " (line " + std::to_string(line) + "): "
                                  : std::string(k.path);
    EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(k.expected), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
  }
}

// Values as the screens' fields take them typed: letters in upper case, and
// no more than the field holds, refused in the field's words.
TEST(TextImport, ValuesAreTakenAsTheFieldsTakeThemTyped) {
  struct Case {
    const char* key;
    const char* value;
    const char* expected;  // the export's value afterwards, or the refusal
    bool refused = false;
  };
  const Case cases[] = {
      {"system_id", "\"2b07\"", "system_id: \"2B07\""},
      {"size_code", "b", "size_code: B"},  // the base's: nothing changes
      {"talk_permit", "silent", "talk_permit: SILENT"},
      {"subfleet_a", "fleetwide", "subfleet_a: FLEETWIDE"},
      {"size_code", "BOGUS", "SIZE CODE SHOULD BE ONE OF A .. K OR M OR O OR Q", true},
      {"size_code", "BX", "SIZE CODE SHOULD BE ONE OF A .. K OR M OR O OR Q", true},
      {"timeout_timer", "0090", "FIELD SHOULD BE ONE OF 0 .. 255", true},
      {"system_id", "\"2A070\"", "SYSTEM ID SHOULD BE A 4 DIGIT HEX NUMBER", true},
      {"control_chan_1", "853.53750", "AT MOST 8 CHARACTERS FIT", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.key) + ": " + k.value);
    TextPc c;
    c.write("base.cpl", factory(5));
    int line = 0;
    c.write_text("t.yaml", with_value(c.exported("base.cpl"), k.key, k.value, &line));
    const Outcome r =
        c.run({"import", c.path("t.yaml"), "--onto", c.path("base.cpl"), "-o", c.path("out.cpl")});
    if (k.refused) {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(std::string(k.key) + " (line " + std::to_string(line) +
                           "): " + k.expected + "\n"),
                std::string::npos)
          << r.err;
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string after = c.exported("out.cpl");
    EXPECT_EQ(after.substr(after.find(" " + std::string(k.key) + ": ") + 1,
                           std::string(k.expected).size()),
              k.expected);
  }
}

// A text is one YAML document of the size and depth of a codeplug text;
// anything else is refused before a value is read, by import and apply.
TEST(TextImport, OneDocumentOfACodeplugTextsSizeAndDepth) {
  TextPc c;
  c.write("base.cpl", factory(5));
  const std::string text = c.exported("base.cpl");
  const std::string lines = std::to_string(std::count(text.begin(), text.end(), '\n') + 1);
  struct Case {
    const char* what;
    std::string text;
    std::string expected;
  };
  std::string deep = "format: kvr350-codeplug/1\nsystems: ";
  deep += std::string(100, '[') + std::string(100, ']') + "\n";
  std::string wide = "format: kvr350-codeplug/1\nsystems: [";
  for (int i = 0; i < 30000; ++i) wide += "1,";
  wide += "1]\n";
  const Case cases[] = {
      {"a second document", text + "---\nformat: kvr350-codeplug/1\n",
       "line " + lines + ": a second YAML document: a codeplug text is one document"},
      {"an empty second document", text + "---\n",
       "line " + lines + ": a second YAML document: a codeplug text is one document"},
      {"a merge key",
       "format: kvr350-codeplug/1\nsystems:\n  1:\n    general:\n      <<: {timeout_timer: 9}\n",
       "line 5: a YAML merge key (<<) is not taken: write the values out"},
      {"nested too deep", deep, "line 2: nested deeper than 16 levels: a codeplug text has 4"},
      {"too many values", wide, "line 2: more than 20000 values: no codeplug text has as many"},
      {"larger than a MiB", text + "#" + std::string(1 << 20, 'x') + "\n",
       "larger than 1 MiB: no codeplug text is as large"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c.write_text("t.yaml", k.text);
    const Outcome r =
        c.run({"import", c.path("t.yaml"), "--onto", c.path("base.cpl"), "-o", c.path("out.cpl")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.path("t.yaml") + ": " + k.expected + "\n"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(c.path("out.cpl")));
  }
  // apply programs nothing of a text with two documents.
  c.write_text("plan.yaml", replaced(text, "timeout_timer: 60", "timeout_timer: 120") +
                                "---\nformat: kvr350-codeplug/1\n");
  const auto before = c.pc.radio->memory();
  const Outcome r = c.run({"apply", c.path("plan.yaml"), "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("a second YAML document"), std::string::npos) << r.err;
  EXPECT_EQ(c.pc.radio->memory(), before);
}

// The export has every key of the model, with a comment saying when a
// value the others hide applies, and the units and rules of the values.
