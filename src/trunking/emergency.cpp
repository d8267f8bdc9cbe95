// EMERGENCY OPTIONS: how one system handles the radio's emergency function
// and the talkgroup address it calls.
#include "trunking/screen.hpp"
#include "trunking/screens.hpp"
#include "trunking/values.hpp"
#include "ui/ui.hpp"

namespace trunking {

namespace {

using namespace ui;
using V = SysView;

// The order matters. The range from f_console_ack to f_indiv is hidden and shown as one, and
// write_back loops from f_type to f_indiv. Call and alarm stand before the hidden range and so are
// not touched by it. A new field must be placed with both ranges in mind.
enum : int {
  f_system = 1,
  f_type,
  f_call,
  f_alarm,
  f_console_ack,
  f_ptt_id,
  f_retries,
  f_size_code,
  f_fleet,
  f_subfleet,
  f_indiv,
};

namespace schema = codeplug::schema;

// The emrg_type choice code that means the emergency function is out of use.
constexpr int none = 9;
const ChoiceList& type_list() { return *schema::row("emrg_type").choices; }
const ChoiceList& subfleet_list(int limit) { return schema::emergency_subfleet_choices(limit); }

// Built on the first call and kept, because the screen definition holds a pointer to it.
const Fields& emergency_fields() {
  static const Fields table = field_table(
      "SYSTEM: ", {
                      {.no = f_type, .key = "emrg_type", .col = 2, .row = 5},
                      {.no = f_call, .key = "emrg_call_enable", .col = 2, .row = 6},
                      {.no = f_alarm, .key = "emrg_alarm", .col = 2, .row = 7},
                      {.no = f_console_ack, .key = "emrg_console_ack_reqd", .col = 2, .row = 8},
                      {.no = f_ptt_id, .key = "emrg_ptt_id_enable", .col = 2, .row = 9},
                      {.no = f_retries, .key = "emrg_retry_ctr", .col = 38, .row = 5},
                      {.no = f_size_code, .key = "emrg_default_size_code", .col = 38, .row = 6},
                      {.no = f_fleet, .key = "emrg_default_fleet", .col = 38, .row = 7},
                      {.no = f_subfleet, .key = "emrg_default_subfleet", .col = 38, .row = 8},
                      {.no = f_indiv, .key = "emrg_default_indiv_id", .col = 38, .row = 9},
                  });
  return table;
}

// The limit follows the size code shown on the screen, not the stored one, so an edit counts at
// once. A text that is no known size code is passed on as -1.
int limit_of(const Screen& s) {
  const auto i = size_index(s.text(f_size_code));
  return max_subfleet(i ? *i : -1);
}

// A text that matches no choice has no code and so does not count as none; the dependent fields
// then stay shown.
bool type_none(const Screen& s) { return type_list().code_of(s.text(f_type)) == none; }

void show_by_type(Screen& s) {
  if (!s.valid()) return;
  if (type_none(s))
    s.hide(f_console_ack, f_indiv);
  else
    s.show(f_console_ack, f_indiv);
}

// While the user is still on the screen, a broken rule is signalled with a beep and its reasons.
// On leaving, that happens only for rules marked told_when_leaving. The field returned follows
// from the rule's key, with the size code standing for any key other than type and subfleet.
Consistency consistency(Screen& s, bool leaving) {
  const auto bad = s.leaving_rule();
  if (!bad) return Consistency::holds();
  if (!leaving || bad->told_when_leaving) {
    s.beep();
    s.status(bad->why1, bad->why2);
  }
  const int at = bad->key == "emrg_type"               ? f_type
                 : bad->key == "emrg_default_subfleet" ? f_subfleet
                                                       : f_size_code;
  return {false, at, bad->warning, true};
}

// The fields are shown or hidden before the rule is tested. Old status lines are cleared only when
// the rule holds, as otherwise the reasons just written would be lost.
void apply_validity(Screen& s) {
  if (!s.valid()) return;
  show_by_type(s);
  if (consistency(s, false).ok) s.status("", "");
}

void step_type(Screen& s, int n, key_code dir) {
  s.form.step_through(n, type_list(), dir);
  show_by_type(s);
  s.redraw();
}

// The direction is ignored, since there are only two values. Switching to N is always allowed,
// also from an unknown "?" text, but Y needs trunking type 1. That type is read from the system's
// record because this screen has no field for it. A refusal returns before the redraw and leaves
// the text unchanged.
void step_ptt_id(Screen& s, int n, key_code) {
  if (trim(s.text(n)) == "Y" || s.text(n).starts_with("?")) {
    s.set(n, "N");
  } else if (s.view.rec().trunking_type == 1) {
    s.set(n, "Y");
  } else {
    s.beep();
    s.status("Trunking Type should be MESSAGE ", "or PTT ID to enable this field");
    return;
  }
  s.form.draw_value(n);
}

// A number above the limit is refused rather than stepped, as the list offered is made for that
// limit. With a limit of 8, a shown 10 only beeps, while 8 steps on. A text that is not a number
// skips this test.
void step_subfleet(Screen& s, int n, key_code dir) {
  const auto v = parse_decimal(s.text(n));
  if (v && *v > limit_of(s)) {
    s.beep();
    return;
  }
  s.form.step_through(n, subfleet_list(limit_of(s)), dir);
}

// A smaller size code can leave the shown subfleet out of range. Say the limit drops from 15 to 7:
// a subfleet of 10 becomes question marks, so that a new one has to be chosen, while 5 stays.
void on_change(Screen& s, int n) {
  if (n != f_size_code) return;
  const auto v = parse_decimal(s.text(f_subfleet));
  if (v && *v > limit_of(s)) {
    s.set(f_subfleet, "?????????");
    s.form.draw_value(f_subfleet);
  }
}

// Only what the user changed is stored; with the function out of use only
// call and alarm enable go off.
void write_back(Screen& s) {
  s.store_if_edited(f_system);
  // With type none the loop below is skipped, so edits made to the other fields before the type
  // was changed are not stored from here.
  if (type_none(s)) {
    s.store_if_edited(f_type);
    return;
  }
  for (int n = f_type; n <= f_indiv; ++n) s.store_if_edited(n);
}

}  // namespace

const ScreenDef& emergency_screen() {
  static const ScreenDef def = [] {
    ScreenDef d;
    d.number = 4;
    d.title = ":EMERGENCY OPTIONS";
    d.help_item = "Display Emergency Information Help";
    d.help_file = "sysemg.hlp";
    d.help_pages = 6;
    d.fields = &emergency_fields();
    d.messages = {"Type In Desired Value", "", "Type In Desired Value OR",
                  "Press Up/Down Arrow Keys to Adjust", ""};
    d.steps = {{f_type, step_type}, {f_ptt_id, step_ptt_id}, {f_subfleet, step_subfleet}};
    d.any_step_changes = true;
    // Storing is left to write_back, which has to look at the type before it decides which fields
    // to store.
    d.store_fields = false;
    d.apply_validity = apply_validity;
    d.consistency = consistency;
    d.on_change = on_change;
    d.write_back = write_back;
    return d;
  }();
  return def;
}

void run_emergency(App& app, int legend) {
  Screen s(app, emergency_screen());
  s.run(legend);
}

}  // namespace trunking
