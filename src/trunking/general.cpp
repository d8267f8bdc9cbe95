// GENERAL SYSTEM FEATURES: identity, fleet map position and the general
// trunking settings of one system.
#include "codeplug/packer.hpp"
#include "codeplug/schema.hpp"
#include "trunking/screen.hpp"
#include "trunking/screens.hpp"
#include "trunking/values.hpp"
#include "ui/number.hpp"
#include "ui/ui.hpp"

namespace trunking {

namespace {

using namespace ui;
using V = SysView;

// The control channels take four consecutive numbers, 18 to 21; the second and third have no names
// and are written as f_control_1 + 1 and + 2. Code that loops over them relies on this, so no
// field may be put in between.
enum : int {
  f_system = 1,
  f_valid,
  f_system_id,
  f_size_code,
  f_fleet,
  f_indiv,
  f_univ,
  f_call_alert_id,
  f_talk_permit,
  f_channel_type,
  f_trunking,
  f_channels_20,
  f_timeout,
  f_connect_tone,
  f_alert_dec,
  f_phone,
  f_alert_enc,
  f_control_1,
  f_control_4 = f_control_1 + 3,
  f_fast_access,
  f_dyn_regroup,
  f_tone_freq,
};

namespace schema = codeplug::schema;

// The trunking types offered depend on the system in view, which is why the field has its own step
// function.
const ChoiceList& trunk_list_of(const V& v) { return *schema::row("trunking_type").choices_for(v); }

// The channel type is taken from the screen, so a frequency is checked against a type that the
// user has changed but not yet stored.
Verdict check_control_chan(Screen& s, int, const std::string& typed) {
  return schema::check_channel_text(typed, trim(s.text(f_channel_type)) == "SPLINTER" ? 1 : 0);
}

// The two display_only fields are results: the call alert ID comes from derive_call_alert and the
// tone frequency from the connect tone in on_change. They have to be refreshed there, as the user
// cannot type into them.
const Fields& general_fields() {
  static const Fields table = field_table(
      "SYSTEM: ", {
                      {.no = f_valid, .key = "valid_system", .col = 25, .row = 3},
                      {.no = f_system_id, .key = "system_id", .col = 2, .row = 5},
                      {.no = f_size_code, .key = "size_code", .col = 2, .row = 6},
                      {.no = f_fleet, .key = "fleet", .col = 2, .row = 7},
                      {.no = f_indiv, .key = "individ_id", .col = 2, .row = 8},
                      {.no = f_univ, .key = "univ_sys_id", .col = 2, .row = 9},
                      {.no = f_call_alert_id,
                       .key = "call_alert_id",
                       .col = 2,
                       .row = 10,
                       .access = display_only},
                      {.no = f_talk_permit, .key = "talk_permit", .col = 2, .row = 11},
                      {.no = f_channel_type, .key = "channel_type", .col = 2, .row = 12},
                      {.no = f_trunking, .key = "trunking_type", .col = 25, .row = 5},
                      {.no = f_channels_20, .key = "20_channels", .col = 25, .row = 6},
                      {.no = f_timeout, .key = "timeout_timer", .col = 25, .row = 7},
                      {.no = f_connect_tone, .key = "connect_tone_hz", .col = 25, .row = 8},
                      {.no = f_alert_dec, .key = "call_alert_dec", .col = 25, .row = 9},
                      {.no = f_phone, .key = "phone_enable", .col = 25, .row = 10},
                      {.no = f_alert_enc, .key = "call_alert_enc", .col = 25, .row = 11},
                      {.no = f_control_1, .key = "control_chan_1", .col = 54, .row = 5},
                      {.no = f_control_1 + 1, .key = "control_chan_2", .col = 54, .row = 6},
                      {.no = f_control_1 + 2, .key = "control_chan_3", .col = 54, .row = 7},
                      {.no = f_control_4, .key = "control_chan_4", .col = 54, .row = 8},
                      {.no = f_fast_access, .key = "fast_access", .col = 54, .row = 9},
                      {.no = f_dyn_regroup, .key = "dynamic_regroup", .col = 54, .row = 10},
                      {.no = f_tone_freq,
                       .key = "connect_tone_freq",
                       .col = 44,
                       .row = 8,
                       .access = display_only},
                  });
  return table;
}

// The fleet map rule on the shown texts (of a valid system).
Consistency consistency(Screen& s, bool leaving) {
  const auto bad = s.leaving_rule();
  if (!bad) return Consistency::holds();
  if (!leaving) {
    s.beep();
    s.status(bad->why1, bad->why2);
  }
  return {false, f_size_code, bad->warning};
}

void apply_validity(Screen& s) {
  // An invalid system returns before the fleet map rule is tested, so its values raise no
  // complaint until it is made valid.
  if (!s.valid()) {
    s.base_access(f_valid);
    s.set(f_valid, "N");
    return;
  }
  s.set(f_valid, "Y");
  // A broken rule moves the cursor: to the system number when the system was just loaded, so the
  // user can go on to another one, and to the size code after an edit.
  if (!consistency(s, false).ok) s.form.current = s.just_loaded() ? f_system : f_size_code;
}

// The call alert ID of the shown size code, fleet and individual ID.
void derive_call_alert(Screen& s) {
  if (trim(s.text(f_valid)) != "Y") return;
  const auto id = schema::derived_call_alert(s.text(f_size_code), s.text(f_fleet), s.text(f_indiv));
  if (!id) return;
  s.set(f_call_alert_id, *id);
  s.form.draw_value(f_call_alert_id);
}

void toggle_valid(Screen& s, int, key_code) {
  if (trim(s.text(f_valid)) == "Y") {
    s.set_valid(false);
    s.set(f_valid, "N");
  } else {
    const codeplug::Model* m = s.view.model();
    // When the model is not known, six systems are assumed. The limit itself is allowed: with 6,
    // system 6 can be made valid and system 7 is refused before anything is changed.
    const int most = m ? m->systems : 6;
    if (most < s.view.n) {
      s.beep();
      s.status("You cannot make this system valid.",
               "Number of systems supported is " + std::to_string(most));
      return;
    }
    s.set_valid(true);
    // Defaults are given only to a system that was loaded as invalid and while the form is
    // unchanged. This function marks the form as changed at its end, so switching to N and back to
    // Y does not wipe out what was entered.
    if (!s.form.changed && !s.loaded_valid()) {
      schema::new_system_defaults(s.app.cp, s.view.n);
      s.fill();
    }
    // Set after the fill, which replaces the shown texts.
    s.set(f_valid, "Y");
  }
  s.apply_validity();
  s.form.changed = true;
  s.redraw();
}

void step_trunking(Screen& s, int n, key_code dir) {
  s.form.step_through(n, trunk_list_of(s.view), dir);
}

// Control channel texts follow a change of channel type by half a channel.
void follow_channel_type(Screen& s) {
  const double shift = trim(s.text(f_channel_type)) == "SPLINTER" ? -0.0125 : 0.0125;
  for (int n = f_control_1; n <= f_control_4; ++n) {
    if (auto v = parse_fixed(s.text(n))) s.set(n, fixed_text(*v + shift, 4, 8));
    s.form.draw_value(n);
  }
  s.status("Control chan freq are updated to", "reflect new channel type");
}

void on_change(Screen& s, int n) {
  switch (n) {
    case f_size_code:
    case f_fleet:
    case f_indiv:
      // The old ID no longer fits the edited values, so it is blanked and the new one announced.
      // When the edit ends with F10, Escape or an exit to the main menu, this is skipped, as the
      // user is already on the way out.
      if (s.form.key != k_f10 && s.form.key != k_escape && !s.app.exit_to_main) {
        s.set(f_call_alert_id, std::string(6, ' '));
        s.form.draw_value(f_call_alert_id);
        s.status("NEW CALL ALERT ID WILL BE CALCULATED", "BEFORE EXITING THIS SCREEN");
      }
      break;
    case f_channel_type:
      follow_channel_type(s);
      break;
    case f_connect_tone:
      // A tone without a known code leaves the frequency text as it was.
      if (auto c = schema::row("connect_tone_hz").choices->code_of(s.text(f_connect_tone)))
        s.set(f_tone_freq, schema::tone_text(*c));
      s.form.draw_value(f_tone_freq);
      break;
    default:
      break;
  }
}

// After the fields are stored: the validity markers as VALID SYSTEM says,
// and on the model with the radio-wide call-alert-encode flag, while that
// flag is not 1 (CALL ALERT ENC was shown "N" whatever the system held), the
// call alert bits as the two fields show them.
void write_general(Screen& s) {
  codeplug::sys_rec& r = s.view.rec();
  schema::set_validity_markers(r, trim(s.text(f_valid)) == "Y");
  if (s.view.has(codeplug::Feature::call_alert_enc) && s.app.cp.call_alert_encode != 1) {
    const auto& yes_no = *schema::row("call_alert_dec").choices;
    const auto dec = yes_no.code_of(s.text(f_alert_dec));
    const auto enc = yes_no.code_of(s.text(f_alert_enc));
    // Decode is worth 1 and encode 2: codes 1 and 1 give 3, while 0 and 1 give 2. Both texts must
    // be known choices, or the stored value stays, so that half a result is never written.
    if (dec && enc) r.call_alert = static_cast<uint8_t>(*dec + 2 * *enc);
  }
}

}  // namespace

const ScreenDef& general_screen() {
  static const ScreenDef def = [] {
    ScreenDef d;
    d.number = 1;
    d.title = ":GENERAL SYSTEM FEATURES";
    d.help_title = "CHANGE/VIEW : GEN SYS FEATURES";
    d.help_item = "Display Trunking Information Help";
    d.help_file = "system.hlp";
    d.help_pages = 10;
    d.fields = &general_fields();
    d.messages = {"Type In Desired Value", "", "Type In Desired Value OR",
                  "Press Up/Down Arrow Keys to Adjust", ""};
    // The four channels share one check, but each needs its own entry, because checks are looked
    // up by field number.
    d.checks = {{f_control_1, check_control_chan},
                {f_control_1 + 1, check_control_chan},
                {f_control_1 + 2, check_control_chan},
                {f_control_4, check_control_chan}};
    d.steps = {{f_valid, toggle_valid}, {f_trunking, step_trunking}};
    d.hint_when_invalid = true;
    d.apply_validity = apply_validity;
    d.consistency = consistency;
    // The hook that makes good the promise in on_change: the blanked call alert ID is worked out
    // again before the values are confirmed.
    d.before_confirm = derive_call_alert;
    d.on_change = on_change;
    d.write_back = write_general;
    return d;
  }();
  return def;
}

void run_general(App& app, int legend) {
  Screen s(app, general_screen());
  s.run(legend);
}

}  // namespace trunking
