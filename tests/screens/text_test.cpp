// Codeplugs as text: export then import gives back the same bytes (factory
// codeplugs and random valid images), an edited text changes only what it
// names, the refusals leave no file, and apply puts a plan into the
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

using testing_support::VirtualPc;
namespace fs = std::filesystem;
namespace cs = codeplug::schema;

namespace {

using cli_fixture::Outcome;

struct TextPc : cli_fixture::CommandPc {
  std::string exported(const std::string& archive) {
    const Outcome r = run({"export", path(archive)});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
};

codeplug::Image factory(int model) {
  const auto mem = sim::default_codeplug(model);
  codeplug::Image img{};
  std::copy_n(mem.begin(), img.size(), img.begin());
  return img;
}

// The text with the first from replaced by to; the line it is on.
std::string replaced(std::string text, const std::string& from, const std::string& to,
                     int* line = nullptr) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return text;
  if (line) *line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
  return text.replace(at, from.size(), to);
}

// The text with the value of the first key replaced (its comment kept).
std::string with_value(std::string text, const std::string& key, const std::string& value,
                       int* line = nullptr) {
  const std::size_t at = text.find(" " + key + ": ");
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return text;
  if (line) *line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
  const std::size_t from = at + key.size() + 3;
  const std::size_t end = std::min(text.find("  #", from), text.find('\n', from));
  return text.replace(from, end - from, value);
}

// The text without its heading line, which names the file.
std::string body(const std::string& text) { return text.substr(text.find('\n')); }

// A valid codeplug with random values: every list value one of its list, the
// numbers and channels in range, fleet maps that fit.
codeplug::Image random_image(std::mt19937& rng, int model) {
  codeplug::State cp;
  codeplug_fixture::load(cp, factory(model));
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int n = 1; n <= 6; ++n) {
    if (!codeplug::system_in_use(cp, n)) continue;
    const cs::SysRef ref{&cp, n};
    codeplug::sys_rec& r = cp.rdb[n];
    // The fleet maps first: they decide the subfleet lists.
    for (int tries = 0; tries < 1000; ++tries) {
      const std::string letters = "ABCDEFGHIJKMOQ";
      r.size_code = static_cast<int16_t>(letters[static_cast<std::size_t>(pick(14))] - 'A');
      r.fleet_id = static_cast<int16_t>(pick(0x800));
      r.indiv_id = static_cast<int16_t>(pick(0x800));
      if (cs::fleet_map_holds(cs::size_letter(r.size_code), platform::hex_text(r.fleet_id, 3),
                              platform::hex_text(r.indiv_id, 3)))
        break;
    }
    r.emg_size_code = r.size_code;
    r.emg_fleet_id = r.fleet_id;
    r.emg_indiv_id = r.indiv_id;
    r.system_id = pick(0x10000) & ~0xC0;
    r.timeout_timer = static_cast<int16_t>(pick(256));
    r.channel_type = static_cast<uint8_t>(pick(2));
    for (int k = 1; k <= 4; ++k) r.control_chan[k] = static_cast<int16_t>(pick(760));
    for (const cs::Row& row : cs::system_rows()) {
      if (!row.store || !row.on_model(cp) || row.codec != cs::Codec::choice) continue;
      const cs::Choices* list = row.choices_for ? row.choices_for(ref) : row.choices;
      if (!list || (row.shown && !row.shown(ref))) continue;
      const auto& items = list->items;
      const cs::Verdict ok = row.check(
          ref, items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))].text);
      if (ok.accepted) row.store(ref, ok.text);
    }
    const auto call_alert =
        cs::derived_call_alert(cs::size_letter(r.size_code), platform::hex_text(r.fleet_id, 3),
                               platform::hex_text(r.indiv_id, 3));
    if (call_alert) cs::row("call_alert_id").store(ref, *call_alert);
  }
  codeplug::Image img;
  codeplug::pack(cp, img);
  codeplug::compute_checksums(img);
  return img;
}

}  // namespace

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
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"export", c.path("a.cpl"), "-o", fifo},
        {"import", c.path("a.cpl"), "--onto", c.path("a.cpl"), "-o", fifo}}) {
    SCOPED_TRACE(args[0]);
    const Outcome r = c.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("it is not a regular file"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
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
  for (const std::string name : {"tab\there.cpl", "quote\"here.cpl", "cr\rnl\n.cpl"}) {
    SCOPED_TRACE(name);
    TextPc c;
    c.write(name, factory(3));
    const Outcome r = c.run({"show", c.path(name), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    nlohmann::json doc;
    ASSERT_NO_THROW(doc = nlohmann::json::parse(r.out)) << r.out;
    EXPECT_EQ(doc["file"], c.path(name));
    EXPECT_EQ(doc["systems"][0]["screens"][0]["fields"][0]["key"], "valid_system");
  }
}
