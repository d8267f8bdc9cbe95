// GENERAL SYSTEM FEATURES: identity, fleet map position and the general
// trunking settings of one system.
#include <cstdio>

#include "codeplug/fleetmap.hpp"
#include "codeplug/packer.hpp"
#include "trunking/places.hpp"
#include "trunking/screens.hpp"
#include "trunking/values.hpp"
#include "ui/number.hpp"
#include "ui/ui.hpp"

namespace trunking {

namespace {

using namespace ui;
using V = SysView;
using codeplug::Feature;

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

const ChoiceList univ_list{{{1, "SYS #1 "},
                            {2, "SYS #2 "},
                            {3, "SYS #3 "},
                            {4, "SYS #4 "},
                            {5, "SYS #5 "},
                            {6, "SYS #6 "},
                            {0, "CUR-SYS"}},
                           "???????",
                           1};
const ChoiceList talk_list{{{1, "TONE  "}, {2, "SILENT"}}, "??????", 2};
const ChoiceList channel_list{{{0, "STANDARD"}, {1, "SPLINTER"}}, "????????", 1};
// Trunking type * 10 + PTT ID flag.
const ChoiceList trunk_ptt_list{{{11, "PTT ID "}, {10, "MESSAGE"}, {20, "TRANS  "}}, "???????", 11};
const ChoiceList trunk_list{{{10, "MESSAGE"}, {20, "TRANS  "}}, "???????", 10};
const ChoiceList channels_list{{{20, "Y"}, {5, "N"}}, "?", 5};
const ChoiceList yes_no{{{1, "Y"}, {0, "N"}}, "?", 0};
const ChoiceList tone_list{
    {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "7"}}, "?"};
const ChoiceList fast_list{{{2, "FORCED  "}, {1, "DISABLED"}, {3, "INIT_RX "}}, "????????", 1};
constexpr const char* tone_freqs[8] = {"(105.88)", "( 76.60)", "( 83.72)", "( 90.00)",
                                       "( 97.30)", "(116.13)", "(128.57)", "(138.46)"};

const ChoiceList& trunk_list_of(const V& v) {
  return v.has(Feature::ptt_id_trunking) ? trunk_ptt_list : trunk_list;
}

int trunk_code(const sys_rec& r) {
  if ((r.trunking_type == 1 && r.ptt_id <= 1) || (r.trunking_type == 2 && r.ptt_id == 0))
    return r.trunking_type * 10 + r.ptt_id;
  return -1;
}

bool alert_known(const sys_rec& r) { return r.call_alert <= 3; }

// Call alert decode (bit 0) and encode (bit 1) shown in two fields.
Binding<V> alert_bit(int bit) {
  return {[bit](const V& v) -> std::string {
            const sys_rec& r = v.rec();
            if (bit == 2 && v.is(codeplug::r40tsh) && v.cp->call_alert_encode != 1) return "N";
            if (!alert_known(r)) return "?";
            return (r.call_alert & bit) ? "Y" : "N";
          },
          [bit](V& v, const std::string& t) {
            const auto yes = yes_no.code_of(t);
            if (!yes) return;
            sys_rec& r = v.rec();
            int ca = alert_known(r) ? r.call_alert : 0;
            ca = *yes ? (ca | bit) : (ca & ~bit);
            r.call_alert = static_cast<uint8_t>(ca);
            if (bit == 2 && *yes && v.is(codeplug::r40tsh)) v.cp->call_alert_encode = 1;
          }};
}

Binding<V> control_chan(int k) {
  return {[k](const V& v) { return freq_text(v.rec().control_chan[k], v.rec().channel_type); },
          [k](V& v, const std::string& t) {
            if (auto n = channel_of(t, v.rec().channel_type))
              v.rec().control_chan[k] = static_cast<int16_t>(*n);
          }};
}

Verdict check_system_id(Screen&, int, const std::string& typed) {
  const std::string t = trim(typed);
  if (t.size() != 4 || !parse_hex(t))
    return Verdict::reject("SYSTEM ID SHOULD BE A 4 DIGIT", "HEX NUMBER");
  if (t[2] < '0' || t[2] > '3')
    return Verdict::reject("THE THIRD HEX DIGIT SHOULD BE", "ONE OF 0 .. 3  ");
  return Verdict::accept(t);
}

Verdict check_size_code(Screen&, int, const std::string& typed) {
  const std::string t = trim(typed);
  if (t.empty() || !typed_size_letter(t[0]))
    return Verdict::reject("SIZE CODE SHOULD BE ONE OF", "A .. K OR M OR O OR Q");
  return Verdict::accept(t.substr(0, 1));
}

Verdict check_control_chan(Screen& s, int, const std::string& typed) {
  const auto v = parse_fixed(typed);
  if (!v) return Verdict::reject("FIELD SHOULD BE A NUMBER");
  return check_frequency(*v, trim(s.text(f_channel_type)) == "SPLINTER" ? 1 : 0);
}

Binding<V> none_stored(std::function<std::string(const V&)> load) {
  return {std::move(load), [](V&, const std::string&) {}};
}

const Fields& general_fields() {
  static const Validator refuse = keys_only;
  static const Fields table = {
      {{"SYSTEM: ", 2, 3, " ", selectable, true, inline_layout, 3},
       bind::decimal<V>(at<&sys_rec::system_no>())},
      {{"VALID SYSTEM......", 25, 3, " ", selectable, true, inline_layout, 4},
       none_stored([](const V& v) {
         return codeplug::system_in_use(*v.cp, v.n) ? std::string("Y") : std::string("N");
       }),
       nullptr,
       refuse},
      {{"SYSTEM ID......", 2, 5, "    ", selectable, true, inline_layout, 1},
       bind::hex<V>(at<&sys_rec::system_id>(), 4)},
      {{"SIZE CODE......", 2, 6, " ", selectable, true, inline_layout, 1},
       {[](const V& v) {
          return codeplug::system_in_use(*v.cp, v.n) ? size_letter(v.rec().size_code)
                                                     : std::string("?");
        },
        [](V& v, const std::string& t) {
          if (auto i = size_index(t)) v.rec().size_code = static_cast<int16_t>(*i);
        }}},
      {{"FLEET..........", 2, 7, "   ", selectable, true, inline_layout, 1},
       bind::hex<V>(at<&sys_rec::fleet_id>(), 3),
       nullptr,
       hex_digits(3, "FIELD SHOULD BE A 3 DIGIT", "HEX NUMBER")},
      {{"INDIVID ID.....", 2, 8, "   ", selectable, true, inline_layout, 1},
       bind::hex<V>(at<&sys_rec::indiv_id>(), 3),
       nullptr,
       hex_digits(3, "FIELD SHOULD BE A 3 DIGIT", "HEX NUMBER")},
      {{"UNIV SYS ID....", 2, 9, "       ", selectable, true, inline_layout, 4},
       bind::choice<V>(at<&sys_rec::univ_system>(), univ_list),
       &univ_list,
       refuse},
      {{"CALL ALERT ID..", 2, 10, "      ", display_only, true, inline_layout, 1},
       {[](const V& v) {
          char buf[16];
          std::snprintf(buf, sizeof buf, "%06ld",
                        static_cast<long>(v.rec().call_alert_id) % 1000000);
          return std::string(buf);
        },
        [](V& v, const std::string& t) {
          if (auto n = parse_decimal(t)) v.rec().call_alert_id = static_cast<int32_t>(*n);
        }}},
      {{"TALK PERMIT....", 2, 11, "      ", selectable, true, inline_layout, 4},
       bind::choice<V>(at<&sys_rec::talk_permit>(), talk_list),
       &talk_list,
       refuse},
      {{"CHANNEL TYPE...", 2, 12, "        ", selectable, true, inline_layout, 4},
       bind::choice<V>(at<&sys_rec::channel_type>(), channel_list),
       &channel_list,
       refuse},
      {{"TRUNKING TYPE.....", 25, 5, "       ", selectable, true, inline_layout, 4},
       {[](const V& v) { return trunk_list_of(v).text_of(trunk_code(v.rec())); },
        [](V& v, const std::string& t) {
          if (auto c = trunk_list_of(v).code_of(t)) {
            v.rec().trunking_type = static_cast<uint8_t>(*c / 10);
            v.rec().ptt_id = static_cast<uint8_t>(*c % 10);
          }
        }},
       nullptr,
       refuse},
      {{"20 CHANNELS.......", 25, 6, " ", selectable, true, inline_layout, 4},
       bind::choice<V>(at<&sys_rec::max_channels>(), channels_list),
       &channels_list,
       refuse},
      {{"TIMEOUT TIMER.....", 25, 7, "   ", selectable, true, inline_layout, 1},
       {[](const V& v) {
          const std::string t = std::to_string(v.rec().timeout_timer);
          return t.size() <= 3 ? t : std::string("?");
        },
        bind::decimal<V>(at<&sys_rec::timeout_timer>()).store},
       nullptr,
       whole_number(0, 255, "FIELD SHOULD BE ONE OF", "0 .. 255")},
      {{"CONNECT TONE(Hz)..", 25, 8, " ", selectable, true, inline_layout, 4},
       {[](const V& v) { return tone_list.text_of(v.rec().connect_tone & 7); },
        [](V& v, const std::string& t) {
          if (auto c = tone_list.code_of(t)) v.rec().connect_tone = static_cast<int16_t>(*c);
        }},
       &tone_list,
       refuse},
      {{"CALL ALERT DEC....", 25, 9, " ", selectable, true, inline_layout, 4},
       alert_bit(1),
       &yes_no,
       refuse},
      {{"PHONE ENABLE......", 25, 10, " ", selectable, true, inline_layout, 4},
       bind::choice<V>(at<&sys_rec::phone>(), yes_no),
       &yes_no,
       refuse,
       variants({model::tsh, model::tse, model::tnr})},
      {{"CALL ALERT ENC....", 25, 11, " ", selectable, true, inline_layout, 4},
       alert_bit(2),
       &yes_no,
       refuse,
       variants({model::tsh})},
      {{"CONTROL CHAN #1..", 54, 5, "        ", selectable, true, inline_layout, 1},
       control_chan(1)},
      {{"CONTROL CHAN #2..", 54, 6, "        ", selectable, true, inline_layout, 1},
       control_chan(2)},
      {{"CONTROL CHAN #3..", 54, 7, "        ", selectable, true, inline_layout, 1},
       control_chan(3)},
      {{"CONTROL CHAN #4..", 54, 8, "        ", selectable, true, inline_layout, 1},
       control_chan(4)},
      {{"FAST ACCESS......", 54, 9, "        ", selectable, true, inline_layout, 4},
       bind::choice<V>(at<&sys_rec::fast_access>(), fast_list),
       &fast_list,
       refuse},
      {{"DYNAMIC REGROUP..", 54, 10, " ", selectable, true, inline_layout, 4},
       {[](const V& v) { return std::string(v.rec().dyn_regroup ? "Y" : "N"); },
        [](V& v, const std::string& t) {
          if (auto c = yes_no.code_of(t)) v.rec().dyn_regroup = static_cast<uint8_t>(*c);
        }},
       &yes_no,
       refuse,
       variants({model::tne, model::tse})},
      {{"", 44, 8, "        ", display_only, true, inline_layout, 1},
       none_stored([](const V& v) { return std::string(tone_freqs[v.rec().connect_tone & 7]); })},
  };
  return table;
}

// The records of a system that is put into use for the first time.
void new_system_defaults(Screen& s) {
  sys_rec& r = s.view.rec();
  r.system_no = static_cast<int16_t>(s.view.n);
  r.system_id = 0;
  r.size_code = 0;
  r.fleet_id = 0;
  r.indiv_id = 0;
  r.univ_system = 0;
  r.call_alert_id = 0;
  r.talk_permit = 2;
  r.channel_type = 0;
  for (auto& c : r.control_chan) c = 0;
  r.trunking_type = 2;
  r.ptt_id = 0;
  r.max_channels = 5;
  r.timeout_timer = 0;
  r.connect_tone = 0;
  r.call_alert = 0;
  r.phone = 0;
  r.fast_access = 1;
  r.dyn_regroup = 0;
  r.failsoft_type = 0;
  r.failsoft_chan = 0;
  for (auto& c : r.failsoft_sub_chan) c = codeplug::disabled;
  for (auto& c : r.subfleet) c = codeplug::disabled;
  r.emg_call = 0;
  r.emg_alarm = 0;
  r.emg_tactical = 0;
  r.emg_console_ack = 0;
  r.emg_ptt_id = 0;
  r.emg_retries = 1;
  r.emg_size_code = 0;
  r.emg_fleet_id = 0;
  r.emg_indiv_id = 0;
  r.emg_subfleet = codeplug::disabled;
  if (s.view.is(codeplug::r40tsh)) s.app.cp.call_alert_encode = 0;
}

// The fleet map rule on the shown texts.
Consistency fleet_map(Screen& s, bool leaving) {
  const std::string size = s.text(f_size_code);
  const auto indiv = parse_hex(s.text(f_indiv));
  const auto r = codeplug::check_fleet_map(s.text(f_fleet), size.empty() ? '?' : size[0],
                                           indiv ? static_cast<int>(*indiv) : -1);
  if (r == codeplug::FleetMap::consistent) return Consistency::holds();
  if (!leaving) {
    s.beep();
    if (r == codeplug::FleetMap::invalid_size_code)
      s.status("Invalid Size code in Code Plug", "Change it to a valid value");
    else
      s.status("Size code,Fleet id and Indiv id", "not consistent with one another");
  }
  return {false,
          f_size_code,
          {"           Size code, Fleet id and Indiv id",
           "           not consistent with one another. ",
           "           The changes made in this screen  ", "           will be lost !!!."}};
}

Consistency consistency(Screen& s, bool leaving) {
  if (trim(s.text(f_valid)) != "Y") return Consistency::holds();
  return fleet_map(s, leaving);
}

void apply_validity(Screen& s) {
  if (!s.valid()) {
    s.base_access(f_valid);
    s.set(f_valid, "N");
    return;
  }
  s.set(f_valid, "Y");
  if (!fleet_map(s, false).ok) s.form.current = s.just_loaded() ? f_system : f_size_code;
}

// The call alert ID of the shown size code, fleet and individual ID.
void derive_call_alert(Screen& s) {
  if (trim(s.text(f_valid)) != "Y") return;
  const auto size = size_index(s.text(f_size_code));
  const auto fleet = parse_hex(s.text(f_fleet));
  const auto indiv = parse_hex(s.text(f_indiv));
  if (!size || !fleet || !indiv) return;
  const uint16_t word =
      codeplug::encode_unit_id(*size, static_cast<int>(*fleet), static_cast<int>(*indiv));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06ld",
                static_cast<long>(codeplug::call_alert_of(*size, word)) % 1000000);
  s.set(f_call_alert_id, buf);
  s.form.draw_value(f_call_alert_id);
}

void toggle_valid(Screen& s, int, key_code) {
  if (trim(s.text(f_valid)) == "Y") {
    s.set_valid(false);
    s.set(f_valid, "N");
  } else {
    const codeplug::Model* m = s.view.model();
    const int most = m ? m->systems : 6;
    if (most < s.view.n) {
      s.beep();
      s.status("You cannot make this system valid.",
               "Number of systems supported is " + std::to_string(most));
      return;
    }
    s.set_valid(true);
    if (!s.form.changed && !s.loaded_valid()) {
      new_system_defaults(s);
      s.fill();
    }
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
      if (auto c = tone_list.code_of(s.text(f_connect_tone))) s.set(f_tone_freq, tone_freqs[*c]);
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
  sys_rec& r = s.view.rec();
  if (trim(s.text(f_valid)) == "Y") {
    r.block_marker = 31;
    r.block_length = 26;
  } else {
    r.block_marker = 0;
  }
  if (s.view.is(codeplug::r40tsh) && s.app.cp.call_alert_encode != 1) {
    const auto dec = yes_no.code_of(s.text(f_alert_dec));
    const auto enc = yes_no.code_of(s.text(f_alert_enc));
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
    d.checks = {{f_system_id, check_system_id},        {f_size_code, check_size_code},
                {f_control_1, check_control_chan},     {f_control_1 + 1, check_control_chan},
                {f_control_1 + 2, check_control_chan}, {f_control_4, check_control_chan}};
    d.steps = {{f_valid, toggle_valid}, {f_trunking, step_trunking}};
    d.hint_when_invalid = true;
    d.apply_validity = apply_validity;
    d.consistency = consistency;
    d.before_confirm = derive_call_alert;
    d.on_change = on_change;
    d.write_back = write_general;
    return d;
  }();
  return def;
}

void system_m(App& app, int legend) {
  Screen s(app, general_screen());
  s.run(legend);
}

}  // namespace trunking
