#pragma once
// trunking/shown.hpp: what the four trunking screens show for one system as they open on it: the
// labels and texts a technician sees, for reports and comparisons made
// without the screens.
#include <string>
#include <vector>

struct App;

namespace trunking {

struct ScreenDef;
const ScreenDef& general_screen();
const ScreenDef& failsoft_screen();
const ScreenDef& subfleet_screen();
const ScreenDef& emergency_screen();

struct ShownField {
  std::string name;   // the label without its leader dots
  std::string value;  // the text, without trailing blanks
};
struct ShownScreen {
  std::string title;  // "GENERAL SYSTEM FEATURES"
  std::vector<ShownField> fields;
};

// The screens the model has (Emergency Options only where it has them), each
// loaded on system n of the codeplug in memory: the fields that are not
// hidden and have a label and a value.  Nothing in the codeplug changes;
// the work window and the status lines of app are drawn on.
std::vector<ShownScreen> shown_screens(App& app, int n);

}  // namespace trunking
