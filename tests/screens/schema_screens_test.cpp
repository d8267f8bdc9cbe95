// The schema's texts are what the trunking screens show: every screen of
// every system of the factory codeplugs and of random images, loaded as the
// screen loads it, against the values the schema reports for the system.
#include <gtest/gtest.h>

#include <random>

#include "codeplug/schema.hpp"
#include "sim/default_codeplug.hpp"
#include "trunking/screen.hpp"
#include "trunking/screens.hpp"
#include "trunking_fixture.hpp"

using namespace trunking_fixture;
namespace schema = codeplug::schema;

namespace {

std::vector<codeplug::Image> images() {
  std::vector<codeplug::Image> out;
  for (int model = 1; model <= 7; ++model) out.push_back(sim::default_codeplug(model));
  std::mt19937 rng(20);
  for (int i = 0; i < 60; ++i) {
    codeplug::Image img;
    for (auto& b : img) b = static_cast<uint8_t>(rng());
    img[codeplug::layout::model_code_at] = static_cast<uint8_t>(i % 9);
    for (int n = 1; n <= 6; ++n)
      if (rng() % 4) img[codeplug::layout::system_block_at(n)] = 0x1F;
    sim::fix_checksums(img);
    out.push_back(img);
  }
  return out;
}

// A field's name as reports give it: the label without its leader dots; a
// switch row by its position.
std::string name_of(const std::string& label, int screen) {
  const auto end = label.find_last_not_of(". ");
  if (end == std::string::npos) return {};
  std::string name = label.substr(label.find_first_not_of(' '));
  name = name.substr(0, name.find_last_not_of(". ") + 1);
  return screen == 3 && name.size() == 1 ? "SUBFLEET " + name : name;
}

// name=value of every field a screen shows with a label and a value.
std::vector<std::string> on_screen(App& app, const trunking::ScreenDef& def) {
  trunking::Screen s(app, def);
  s.load();
  s.apply_validity();
  std::vector<std::string> out;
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
    VirtualPc pc;
    codeplug_fixture::load(pc.app->cp, img);
    App& app = *pc.app;
    for (int n = 1; n <= 6; ++n) {
      if (!codeplug::system_in_use(app.cp, n)) continue;
      app.current_system = n;
      std::vector<std::vector<std::string>> screens = {on_screen(app, trunking::general_screen()),
                                                       on_screen(app, trunking::failsoft_screen()),
                                                       on_screen(app, trunking::subfleet_screen())};
      if (codeplug::has_feature(app.cp.model_text, codeplug::Feature::emergency_screen))
        screens.push_back(on_screen(app, trunking::emergency_screen()));
      const auto sections = schema::shown(app.cp, n);
      ASSERT_EQ(sections.size(), screens.size()) << app.cp.model_text;
      for (std::size_t i = 0; i < sections.size(); ++i) {
        std::vector<std::string> got;
        for (const schema::Shown& v : sections[i].values)
          got.push_back(v.row->name + "=" + v.value);
        EXPECT_EQ(got, screens[i])
            << app.cp.model_text << " system " << n << " " << sections[i].title;
      }
    }
  }
}

}  // namespace
