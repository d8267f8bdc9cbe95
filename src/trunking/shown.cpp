// The trunking screens loaded without running them: each screen's own
// loading, validity and model rules decide what is shown.
#include "trunking/shown.hpp"

#include "codeplug/models.hpp"
#include "trunking/screen.hpp"

namespace trunking {

namespace {

std::string name_of(const std::string& label) {
  const auto end = label.find_last_not_of(". ");
  if (end == std::string::npos) return {};
  const auto start = label.find_first_not_of(' ');
  return label.substr(start, end - start + 1);
}

std::string value_of(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

ShownScreen shown(App& app, const ScreenDef& def) {
  Screen s(app, def);
  s.load();
  s.apply_validity();
  ShownScreen out;
  out.title = def.title.substr(def.title.find_first_not_of(':'));
  // Field 1 picks the system; it is not one of the system's values.
  for (int k = 2; k <= s.form.count(); ++k) {
    const ui::fld_rec& f = s.form.field(k);
    if (f.access == ui::hidden) continue;
    std::string name = name_of(f.label), value = value_of(f.value);
    if (name.empty() || value.empty()) continue;
    // A row of the subfleet table is named by its switch position alone.
    if (def.number == 3 && name.size() == 1) name = "SUBFLEET " + name;
    out.fields.push_back({std::move(name), std::move(value)});
  }
  return out;
}

}  // namespace

std::vector<ShownScreen> shown_screens(App& app, int n) {
  const int kept = app.current_system;
  const bool kept_exit = app.exit_to_main;
  app.current_system = n;
  std::vector<ShownScreen> out;
  out.push_back(shown(app, general_screen()));
  out.push_back(shown(app, failsoft_screen()));
  out.push_back(shown(app, subfleet_screen()));
  if (codeplug::has_feature(app.cp.model_text, codeplug::Feature::emergency_screen))
    out.push_back(shown(app, emergency_screen()));
  app.current_system = kept;
  app.exit_to_main = kept_exit;
  return out;
}

}  // namespace trunking
