// The schema's texts are what the trunking screens show: every screen of
// every system of the factory codeplugs and of random images, loaded as the
// screen loads it, against the values the schema reports for the system.
#include <gtest/gtest.h>

#include <random>
#include <span>

#include "codeplug/schema.hpp"
#include "sim/default_codeplug.hpp"
#include "trunking/screen.hpp"
#include "trunking/screens.hpp"
#include "trunking_fixture.hpp"

using namespace trunking_fixture;
namespace schema = codeplug::schema;

namespace {

// Returns the factory codeplug of each simulated model, 1 to sim::model_count, followed by 60
// images of random bytes. The random ones reach field values and combinations that a factory
// codeplug need not hold.
std::vector<codeplug::Image> images() {
  std::vector<codeplug::Image> out;
  for (int model = 1; model <= sim::model_count; ++model)
    out.push_back(sim::default_codeplug(model));
  // The seed is fixed and the engine's sequence is set by the C++ standard, so each run builds the
  // same 60 images and a failure can be repeated.
  std::mt19937 rng(20);
  for (int i = 0; i < 60; ++i) {
    codeplug::Image img;
    for (auto& b : img) b = static_cast<uint8_t>(rng());
    // Set after the random fill, which would overwrite it. The remainder runs 0 to 8 in turn, so
    // 60 images give codes 0 to 5 seven times each and 6 to 8 six times each.
    img[codeplug::layout::model_code_at] = static_cast<uint8_t>(i % 9);
    // About three blocks in four get 0x1F as their first byte; the others keep the random one.
    for (int n = 1; n <= 6; ++n)
      if (rng() % 4) img[codeplug::layout::system_block_at(n)] = 0x1F;
    // Comes last, because a byte changed afterwards would leave the checksums out of date.
    sim::fix_checksums(img);
    out.push_back(img);
  }
  return out;
}

// A field's name as reports give it: the label without its leader dots; a
// switch row by its position.
std::string name_of(const std::string& label, int screen) {
  // A label of nothing but dots and blanks gives npos here and an empty name, which on_screen
  // drops.
  const auto end = label.find_last_not_of(". ");
  if (end == std::string::npos) return {};
  std::string name = label.substr(label.find_first_not_of(' '));
  name = name.substr(0, name.find_last_not_of(". ") + 1);
  // On screen 3 "  A                " is cut to "A" and becomes "SUBFLEET A"; on the others "SIZE
  // CODE......" becomes "SIZE CODE".
  return screen == 3 && name.size() == 1 ? "SUBFLEET " + name : name;
}

// name=value of every field a screen shows with a label and a value.
std::vector<std::string> on_screen(App& app, const trunking::ScreenDef& def) {
  trunking::Screen s(app, def);
  s.load();
  // Must run before the loop, which reads each field's access to leave out the hidden ones.
  s.apply_validity();
  std::vector<std::string> out;
  // Field numbers run up to and including count(); field 1 is not compared.
  for (int k = 2; k <= s.form.count(); ++k) {
    const ui::fld_rec& f = s.form.field(k);
    if (f.access == ui::hidden) continue;
    const std::string name = name_of(f.label, def.number);
    const std::string value(ui::trim_right(f.value));
    if (!name.empty() && !value.empty()) out.push_back(name + "=" + value);
  }
  return out;
}

TEST(Schema, ReportsWhatTheScreensShowOnEverySystem) {
  for (const codeplug::Image& img : images()) {
    // A fresh PC for each image, so no screen or codeplug state carries over from the one before.
    VirtualPc pc;
    codeplug_fixture::load(pc.app->cp, img);
    App& app = *pc.app;
    for (int n = 1; n <= 6; ++n) {
      if (!codeplug::system_in_use(app.cp, n)) continue;
      // on_screen is given no system number, so the system has to be chosen here before the
      // screens are loaded.
      app.current_system = n;
      // The order matters: sections are matched to screens by index, with the emergency screen
      // last on models that have it.
      std::vector<std::vector<std::string>> screens = {on_screen(app, trunking::general_screen()),
                                                       on_screen(app, trunking::failsoft_screen()),
                                                       on_screen(app, trunking::subfleet_screen())};
      if (codeplug::has_feature(app.cp.model_text, codeplug::Feature::emergency_screen))
        screens.push_back(on_screen(app, trunking::emergency_screen()));
      const auto sections = schema::shown(app.cp, n);
      // An ASSERT, since the loop below indexes screens by the number of sections and could run
      // past its end.
      ASSERT_EQ(sections.size(), screens.size()) << app.cp.model_text;
      for (std::size_t i = 0; i < sections.size(); ++i) {
        std::vector<std::string> got;
        for (const schema::Shown& v : sections[i].values)
          got.push_back(v.row->name + "=" + v.value);
        // Compares order as well as content, so a missing, extra or moved value fails too.
        EXPECT_EQ(got, screens[i])
            << app.cp.model_text << " system " << n << " " << sections[i].title;
      }
    }
  }
}

// The screens' fields where the layout tables put them, with their labels as
// literal text, and what they show of the factory codeplug of R40TSE2260_V:
// written out here, not taken from the schema the screens read.
struct Drawn {
  const char* label;
  int col, row;
  const char* value;  // trimmed
};

// Rows stand in the form's field order, not sorted by position, because the lists are compared
// element by element.
const Drawn general_fields[] = {
    {"VALID SYSTEM......", 25, 3, "Y"},       {"SYSTEM ID......", 2, 5, "2A07"},
    {"SIZE CODE......", 2, 6, "B"},           {"FLEET..........", 2, 7, "205"},
    {"INDIVID ID.....", 2, 8, "011"},         {"UNIV SYS ID....", 2, 9, "CUR-SYS"},
    {"CALL ALERT ID..", 2, 10, "018769"},     {"TALK PERMIT....", 2, 11, "TONE"},
    {"CHANNEL TYPE...", 2, 12, "STANDARD"},   {"TRUNKING TYPE.....", 25, 5, "PTT ID"},
    {"20 CHANNELS.......", 25, 6, "Y"},       {"TIMEOUT TIMER.....", 25, 7, "60"},
    {"CONNECT TONE(Hz)..", 25, 8, "3"},       {"CALL ALERT DEC....", 25, 9, "Y"},
    {"PHONE ENABLE......", 25, 10, "Y"},      {"CONTROL CHAN #1..", 54, 5, "853.5375"},
    {"CONTROL CHAN #2..", 54, 6, "856.1375"}, {"CONTROL CHAN #3..", 54, 7, "858.9625"},
    {"CONTROL CHAN #4..", 54, 8, "861.5625"}, {"FAST ACCESS......", 54, 9, "DISABLED"},
    {"DYNAMIC REGROUP..", 54, 10, "N"},
};
const Drawn failsoft_fields[] = {
    {"FAILSOFT...............", 2, 5, "BY FLEET"},
    {"FAILSOFT CHANNEL.......", 2, 6, "861.3125"},
};
const Drawn emergency_fields[] = {
    {"EMRG TYPE...............", 2, 5, "NONTACT"},    {"EMRG CALL ENABLE........", 2, 6, "Y"},
    {"EMRG ALARM..............", 2, 7, "NON-SILENT"}, {"EMRG CONSOLE ACK REQD...", 2, 8, "Y"},
    {"EMRG PTT ID ENABLE......", 2, 9, "N"},          {"EMRG RETRY CTR..........", 38, 5, "5"},
    {"EMRG DEFAULT SIZE CODE..", 38, 6, "B"},         {"EMRG DEFAULT FLEET......", 38, 7, "205"},
    {"EMRG DEFAULT SUBFLEET...", 38, 8, "FLEETWIDE"}, {"EMRG DEFAULT INDIV ID...", 38, 9, "001"},
};
// The blanks around each letter count: this comparison uses the label untrimmed, unlike name_of.
const Drawn subfleet_fields[] = {
    {"  A                ", 2, 8, "1"},         {"  B                ", 2, 9, "2"},
    {"  C                ", 2, 10, "3"},        {"  D                ", 2, 11, "4"},
    {"  E                ", 2, 12, "DISABLED"}, {"  F                ", 2, 13, "DISABLED"},
};

TEST(Schema, TheScreensDrawTheLayoutTablesFieldsAndTexts) {
  VirtualPc pc;
  codeplug_fixture::load(pc.app->cp, sim::default_codeplug(5));
  App& app = *pc.app;
  app.current_system = 1;
  const std::pair<const trunking::ScreenDef&, std::span<const Drawn>> screens[] = {
      {trunking::general_screen(), general_fields},
      {trunking::failsoft_screen(), failsoft_fields},
      {trunking::emergency_screen(), emergency_fields},
      {trunking::subfleet_screen(), subfleet_fields},
  };
  for (const auto& [def, want] : screens) {
    trunking::Screen s(app, def);
    s.load();
    s.apply_validity();
    std::vector<std::string> got, expected;
    for (int k = 2; k <= s.form.count(); ++k) {
      const ui::fld_rec& f = s.form.field(k);
      if (f.access == ui::hidden || std::string(ui::trim_right(f.value)).empty()) continue;
      if (f.label.find_first_not_of(" -") == std::string::npos) continue;  // rules and blanks
      // rfind with position 0 matches only at the start of the label, so this skips labels
      // beginning with these words, which the tables above do not list.
      if (f.label.rfind("SUBFLEET ", 0) == 0 || f.label.rfind("SWITCH ", 0) == 0) continue;
      // One string holds label, position and value, for example "SIZE CODE......@2,6=B", so a
      // failure shows which of them differs.
      got.push_back(f.label + "@" + std::to_string(f.col) + "," + std::to_string(f.row) + "=" +
                    std::string(ui::trim_right(f.value)));
    }
    for (const Drawn& d : want)
      expected.push_back(std::string(d.label) + "@" + std::to_string(d.col) + "," +
                         std::to_string(d.row) + "=" + d.value);
    EXPECT_EQ(got, expected) << def.number;
  }
}

}  // namespace
