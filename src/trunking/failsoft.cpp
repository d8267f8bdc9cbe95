// FAILSOFT OPTIONS: where the radio goes when its trunked system fails.
#include "trunking/screen.hpp"
#include "trunking/screens.hpp"
#include "trunking/values.hpp"
#include "ui/ui.hpp"

namespace trunking {

namespace {

using namespace ui;
using V = SysView;

// The six subfleet positions must stay consecutive: f_sub_a is 4 and f_sub_f is 9. The four
// between have no names and are reached by counting from f_sub_a.
enum : int { f_system = 1, f_type, f_channel, f_sub_a, f_sub_f = f_sub_a + 5 };

namespace schema = codeplug::schema;
constexpr int by_fleet = 1, by_subfleet = 2;

// The choices depend on the system in view, so both stepping and decoding of the type go through
// here. A fixed list could give a text the wrong code, or none.
const ChoiceList& types_of(const V& v) { return *schema::row("failsoft").choices_for(v); }

const Fields& failsoft_fields() {
  static const Fields table = [] {
    std::vector<FieldRow> rows = {
        {.no = f_type, .key = "failsoft", .col = 2, .row = 5},
        {.no = f_channel, .key = "failsoft_channel", .col = 2, .row = 6},
    };
    // One pass makes one position: k = 1 gives field 4 with the key ending in a on row 5, and k =
    // 6 gives field 9 with the key ending in f on row 10.
    for (int k = 1; k <= 6; ++k) {
      static const char* const keys[] = {"failsoft_subfleet_chan_a", "failsoft_subfleet_chan_b",
                                         "failsoft_subfleet_chan_c", "failsoft_subfleet_chan_d",
                                         "failsoft_subfleet_chan_e", "failsoft_subfleet_chan_f"};
      rows.push_back({.no = f_sub_a + k - 1, .key = keys[k - 1], .col = 38, .row = 4 + k});
    }
    return field_table("SYSTEM: ", rows);
  }();
  return table;
}

// Fields by failsoft type: the channel for BY FLEET, the positions for BY
// SUBFLEET.
void show_by_type(Screen& s) {
  if (!s.valid()) return;
  const auto t = types_of(s.view).code_of(s.text(f_type));
  if (t == by_fleet)
    s.show(f_channel, f_channel);
  else
    s.hide(f_channel, f_channel);
  if (t == by_subfleet)
    s.show(f_sub_a, f_sub_f);
  else
    s.hide(f_sub_a, f_sub_f);
}

void step_type(Screen& s, int n, key_code dir) {
  // An unknown type shown as question marks is not in the list, so it is replaced by NONE to give
  // the step a known starting point.
  if (s.text(f_type).starts_with("?")) s.set(f_type, "NONE       ");
  s.form.step_through(n, types_of(s.view), dir);
}

// Only the group that the new type uses is reloaded from the system in view, and this happens
// before it is shown, so that it does not appear with stale text. The redraw comes last because
// whole groups may have appeared or gone.
void on_change(Screen& s, int n) {
  if (n != f_type) return;
  const auto t = types_of(s.view).code_of(s.text(f_type));
  if (t == by_fleet) s.form.reload(f_channel, s.view);
  if (t == by_subfleet)
    for (int k = f_sub_a; k <= f_sub_f; ++k) s.form.reload(k, s.view);
  show_by_type(s);
  s.redraw();
}

}  // namespace

const ScreenDef& failsoft_screen() {
  static const ScreenDef def = [] {
    ScreenDef d;
    d.number = 2;
    d.title = ":FAILSOFT OPTIONS";
    d.help_item = "Display Failsoft Features Help";
    d.help_file = "sysfsft.hlp";
    d.help_pages = 3;
    d.fields = &failsoft_fields();
    d.messages = {"Type In Desired Value", "", "Type In Desired Value OR",
                  "Press Up/Down Arrow Keys to Adjust", ""};
    d.steps = {{f_type, step_type}};
    // The same function serves here and in on_change, so the visible fields follow one rule
    // whether the type was loaded or edited.
    d.apply_validity = show_by_type;
    d.on_change = on_change;
    return d;
  }();
  return def;
}

void run_failsoft(App& app, int legend) {
  Screen s(app, failsoft_screen());
  s.run(legend);
}

}  // namespace trunking
