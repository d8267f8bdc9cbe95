// SUBFLEET LISTS: what each position of the subfleet switch selects.
#include <array>
#include <memory>

#include "trunking/places.hpp"
#include "trunking/screens.hpp"
#include "trunking/values.hpp"
#include "ui/ui.hpp"

namespace trunking {

namespace {

using namespace ui;
using V = SysView;
using codeplug::disabled;

enum : int {
  f_system = 1,
  f_heading_1,
  f_heading_2,
  f_blank,
  f_underline,
  f_dash,
  f_row_a,
  f_single = 13
};

// A system with dynamic regrouping shows its switched-off positions as
// DYNAMIC on the models that regroup.
bool dynamic(const V& v) {
  return v.has(codeplug::Feature::dyn_regroup) && v.rec().dyn_regroup == 1;
}

// Up order 1 .. the size code's largest number, DISABLED (or DYNAMIC),
// FLEETWIDE; a "?" text steps to 1.
const ChoiceList& numbers(int max, bool dyn) {
  static std::array<std::unique_ptr<ChoiceList>, 32> lists;
  auto& l = lists[static_cast<std::size_t>(max * 2 + (dyn ? 1 : 0))];
  if (!l) {
    std::vector<Choice> items;
    for (int k = 1; k <= max; ++k) items.push_back({k, left(k, 9)});
    items.push_back({disabled, dyn ? "DYNAMIC  " : "DISABLED "});
    items.push_back({0, "FLEETWIDE"});
    l = std::make_unique<ChoiceList>(std::move(items), "?????????", 1);
  }
  return *l;
}

const ChoiceList& numbers_of(const V& v) {
  return numbers(max_subfleet(v.rec().size_code), dynamic(v));
}

// The subfleet entry a field shows: the letter rows by the model's switch,
// the single field on the model without one; 0 for none.
int entry_of(const V& v, int field) {
  const codeplug::Model* m = v.model();
  if (!m) return 0;
  if (v.is(codeplug::r40tlg)) return field == f_single ? 1 : 0;
  if (field < f_row_a || field >= f_single) return 0;
  return m->letter_entries[static_cast<std::size_t>(field - f_row_a)];
}

Binding<V> entry(int field) {
  return {[field](const V& v) -> std::string {
            const int k = entry_of(v, field);
            if (k == 0) return "";
            const int value = v.rec().subfleet[k];
            if (value == 0 || value == disabled) return numbers_of(v).text_of(value);
            if (value < 1 || value > max_subfleet(v.rec().size_code)) return "?????????";
            return left(value, 9);
          },
          [field](V& v, const std::string& t) {
            const int k = entry_of(v, field);
            if (k == 0) return;
            const std::string s = trim(t);
            int16_t& value = v.rec().subfleet[k];
            if (s == "FLEETWIDE")
              value = 0;
            else if (s == "PRIVACY" || s == "DYNAMIC" || s == "DISABLED")
              value = disabled;
            else if (auto n = parse_decimal(s))
              value = static_cast<int16_t>(*n);
          }};
}

const Fields& subfleet_fields() {
  static const Validator refuse = keys_only;
  static const Fields table = [] {
    Fields t = {
        {{"SYSTEM : ", 2, 3, " ", selectable, true, inline_layout, 3},
         bind::decimal<V>(at<&sys_rec::system_no>())},
        {{"SUBFLEET           SUBFLEET", 2, 5, "", display_only, true, inline_layout, 3}},
        {{"SWITCH             NUMBER ", 2, 6, "", display_only, true, inline_layout, 3}},
        {{" ", 28, 7, "", display_only, true, inline_layout, 3}},
        {{"--------           --------", 2, 7, "", display_only, true, inline_layout, 3}},
        {{"-", 28, 8, "", display_only, true, inline_layout, 3}},
    };
    for (int i = 0; i < 6; ++i) {
      std::string label = "  A                ";
      label[2] = static_cast<char>('A' + i);
      t.push_back({{label, 2, 8 + i, std::string(9, ' '), hidden, true, inline_layout, 4},
                   entry(f_row_a + i),
                   nullptr,
                   refuse});
    }
    t.push_back({{" ", 2, 15, std::string(9, ' '), hidden, true, inline_layout, 4},
                 entry(f_single),
                 nullptr,
                 refuse});
    return t;
  }();
  return table;
}

// The rows the model's switch has; the single field instead on the model
// without a switch.
void model_rows(Screen& s) {
  for (int n = f_row_a; n <= f_single; ++n) s.access(n, entry_of(s.view, n) ? selectable : hidden);
  if (!s.view.is(codeplug::r40tlg)) return;
  for (int n : {f_heading_1, f_heading_2, f_underline, f_dash})
    s.form.field(n).label = std::string(26, ' ');
  s.access(f_blank, hidden);
  fld_rec& single = s.form.field(f_single);
  single.label = "SUBFLEET NUMBER IS ";
  single.col = 2;
  single.row = 5;
}

void step(Screen& s, int n, key_code dir) { s.form.step_through(n, numbers_of(s.view), dir); }

}  // namespace

const ScreenDef& subfleet_screen() {
  static const ScreenDef def = [] {
    ScreenDef d;
    d.number = 3;
    d.title = ":SUBFLEET LISTS";
    d.help_item = "Display Subfleet List Help";
    d.help_file = "sublist.hlp";
    d.help_pages = 6;
    d.fields = &subfleet_fields();
    d.messages = {"", "", "Type In Desired Value OR", "Press Up/Down Arrow Keys to Adjust", ""};
    for (int n = f_row_a; n <= f_single; ++n) d.steps.push_back({n, step});
    d.any_step_changes = true;
    d.redraw_area = ScreenDef::Area{2, 11, 79, 21};
    d.after_load = model_rows;
    return d;
  }();
  return def;
}

void subflt_m(App& app, int legend) {
  Screen s(app, subfleet_screen());
  s.run(legend);
}

}  // namespace trunking
