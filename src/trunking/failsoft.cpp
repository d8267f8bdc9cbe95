// FAILSOFT OPTIONS: where the radio goes when its trunked system fails.
#include "trunking/places.hpp"
#include "trunking/screens.hpp"
#include "trunking/values.hpp"
#include "ui/number.hpp"
#include "ui/ui.hpp"

namespace trunking {

namespace {

using namespace ui;
using V = SysView;
using codeplug::disabled;

enum : int { f_system = 1, f_type, f_channel, f_sub_a, f_sub_f = f_sub_a + 5 };

constexpr int none = 0, by_fleet = 1, by_subfleet = 2;

const ChoiceList types_subfleet{
    {{none, "NONE       "}, {by_fleet, "BY FLEET   "}, {by_subfleet, "BY SUBFLEET"}},
    "???????????"};
const ChoiceList types_fleet{{{none, "NONE       "}, {by_fleet, "BY FLEET   "}}, "???????????"};

const ChoiceList& types_of(const V& v) {
  return v.has(codeplug::Feature::failsoft_by_subfleet) ? types_subfleet : types_fleet;
}

Binding<V> channel() {
  return {[](const V& v) { return freq_text(v.rec().failsoft_chan, v.rec().channel_type); },
          [](V& v, const std::string& t) {
            sys_rec& r = v.rec();
            if (r.failsoft_type != by_fleet) return;
            if (auto n = channel_of(t, r.channel_type)) r.failsoft_chan = static_cast<int16_t>(*n);
          }};
}

// Switch position k: its own channel, or DISABLED with the position.
Binding<V> sub_channel(int k) {
  return {[k](const V& v) -> std::string {
            const sys_rec& r = v.rec();
            if (r.failsoft_sub_chan[k] == disabled || r.subfleet[k] == disabled) return "DISABLED";
            return freq_text(r.failsoft_sub_chan[k], r.channel_type);
          },
          [k](V& v, const std::string& t) {
            sys_rec& r = v.rec();
            if (r.failsoft_type != by_subfleet) return;
            if (trim(t) == "DISABLED") {
              if (r.subfleet[k] != disabled) r.failsoft_sub_chan[k] = disabled;
            } else if (auto n = channel_of(t, r.channel_type)) {
              r.failsoft_sub_chan[k] = static_cast<int16_t>(*n);
            }
          }};
}

Verdict check_channel(Screen& s, int n, const std::string& typed) {
  const sys_rec& r = s.view.rec();
  const bool position = n >= f_sub_a;
  if (position && r.subfleet[n - f_sub_a + 1] == disabled)
    return Verdict::reject("The Subfleet is disabled!", "Cannot be edited .");
  if (auto v = parse_fixed(typed)) return check_frequency(*v, r.channel_type);
  if (position && trim(typed) == "DISABLED") return Verdict::accept("DISABLED");
  return Verdict::reject("FIELD SHOULD BE A NUMBER or", "\"DISABLED\"");
}

Binding<V> type() {
  return {[](const V& v) { return types_of(v).text_of(v.rec().failsoft_type); },
          [](V& v, const std::string& t) {
            if (auto c = types_of(v).code_of(t)) v.rec().failsoft_type = static_cast<uint8_t>(*c);
          }};
}

const Fields& failsoft_fields() {
  static const Validator refuse = keys_only;
  static const Fields table = [] {
    Fields t = {
        {{"SYSTEM: ", 2, 3, " ", selectable, true, inline_layout, 3},
         bind::decimal<V>(at<&sys_rec::system_no>())},
        {{"FAILSOFT...............", 2, 5, std::string(11, ' '), selectable, true, inline_layout,
          4},
         type(),
         nullptr,
         refuse},
        {{"FAILSOFT CHANNEL.......", 2, 6, std::string(8, ' '), selectable, true, inline_layout, 1},
         channel()},
    };
    for (int k = 1; k <= 6; ++k) {
      std::string label = "FAILSOFT SUBFLEET CHAN-A..";
      label[23] = static_cast<char>('A' + k - 1);
      t.push_back({{label, 38, 4 + k, std::string(8, ' '), selectable, true, inline_layout, 1},
                   sub_channel(k)});
    }
    return t;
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
  if (s.text(f_type).starts_with("?")) s.set(f_type, "NONE       ");
  s.form.step_through(n, types_of(s.view), dir);
}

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
    for (int n = f_channel; n <= f_sub_f; ++n) d.checks.push_back({n, check_channel});
    d.steps = {{f_type, step_type}};
    d.apply_validity = show_by_type;
    d.on_change = on_change;
    return d;
  }();
  return def;
}

void sys_fsft(App& app, int legend) {
  Screen s(app, failsoft_screen());
  s.run(legend);
}

}  // namespace trunking
