// EMERGENCY OPTIONS: how one system handles the radio's emergency function
// and the talkgroup address it calls.
#include <array>
#include <memory>

#include "codeplug/fleetmap.hpp"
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

constexpr int tact = 1, nontact = 0, none = 9;
const ChoiceList type_list{
    {{tact, "TACT   "}, {nontact, "NONTACT"}, {none, "NONE   "}}, "???????", nontact};
const ChoiceList yes_no{{{1, "Y"}, {0, "N"}}, "?", 0};
constexpr int silent = 1, non_silent = 0, off = 2;
const ChoiceList alarm_list{
    {{silent, "SILENT    "}, {non_silent, "NON-SILENT"}, {off, "DISABLED  "}},
    "??????????",
    non_silent};
const ChoiceList retry_list = [] {
  std::vector<Choice> items{{0, "UNLIMITED"}};
  for (int k = 1; k <= 9; ++k) items.push_back({k, left(k, 9)});
  return ChoiceList(std::move(items), "?????????", 1);
}();

// FLEETWIDE, 1 .. limit, DISABLED.
const ChoiceList& subfleet_list(int limit) {
  static std::array<std::unique_ptr<ChoiceList>, 16> lists;
  auto& l = lists[static_cast<std::size_t>(limit)];
  if (!l) {
    std::vector<Choice> items{{0, "FLEETWIDE"}};
    for (int k = 1; k <= limit; ++k) items.push_back({k, left(k, 9)});
    items.push_back({disabled, "DISABLED "});
    l = std::make_unique<ChoiceList>(std::move(items), "?????????", 1);
  }
  return *l;
}

bool in_use(const sys_rec& r) { return r.emg_call != 0 || r.emg_alarm == 1; }

Binding<V> yes_no_of(uint8_t sys_rec::*m) {
  return {[m](const V& v) { return std::string(v.rec().*m ? "Y" : "N"); },
          [m](V& v, const std::string& t) {
            if (auto c = yes_no.code_of(t)) v.rec().*m = static_cast<uint8_t>(*c);
          }};
}

const Fields& emergency_fields() {
  static const Validator refuse = keys_only;
  static const Validator hex3 = hex_digits(3, "FIELD SHOULD BE A 3 DIGIT", "HEX NUMBER");
  static const Fields table = {
      {{"SYSTEM: ", 2, 3, " ", selectable, true, inline_layout, 3},
       bind::decimal<V>(at<&sys_rec::system_no>())},
      {{"EMRG TYPE...............", 2, 5, std::string(7, ' '), selectable, true, inline_layout, 4},
       {[](const V& v) {
          const sys_rec& r = v.rec();
          return type_list.text_of(!in_use(r) ? none : r.emg_tactical ? tact : nontact);
        },
        [](V& v, const std::string& t) {
          const auto c = type_list.code_of(t);
          if (c == tact || c == nontact) v.rec().emg_tactical = c == tact ? 1 : 0;
        }},
       nullptr,
       refuse},
      {{"EMRG CALL ENABLE........", 2, 6, " ", selectable, true, inline_layout, 4},
       yes_no_of(&sys_rec::emg_call),
       &yes_no,
       refuse},
      {{"EMRG ALARM..............", 2, 7, std::string(10, ' '), selectable, true, inline_layout, 4},
       {[](const V& v) {
          const sys_rec& r = v.rec();
          return alarm_list.text_of(r.emg_alarm != 1          ? off
                                    : r.emg_alarm_silent == 1 ? silent
                                                              : non_silent);
        },
        [](V& v, const std::string& t) {
          sys_rec& r = v.rec();
          const auto c = alarm_list.code_of(t);
          if (!c) return;
          r.emg_alarm = *c == off ? 0 : 1;
          if (*c != off) r.emg_alarm_silent = *c == silent ? 1 : 0;
        }},
       &alarm_list,
       refuse},
      {{"EMRG CONSOLE ACK REQD...", 2, 8, " ", selectable, true, inline_layout, 4},
       yes_no_of(&sys_rec::emg_console_ack),
       &yes_no,
       refuse},
      {{"EMRG PTT ID ENABLE......", 2, 9, " ", selectable, true, inline_layout, 4},
       {[](const V& v) -> std::string {
          const sys_rec& r = v.rec();
          if (r.emg_ptt_id == 1 && r.trunking_type == 1) return "Y";
          if ((r.emg_ptt_id == 0 && (r.trunking_type == 1 || r.trunking_type == 2)) ||
              (r.emg_ptt_id == 1 && r.trunking_type == 2))
            return "N";
          return "?";
        },
        [](V& v, const std::string& t) {
          sys_rec& r = v.rec();
          if (auto c = yes_no.code_of(t)) r.emg_ptt_id = (*c == 1 && r.trunking_type == 1) ? 1 : 0;
        }},
       nullptr,
       refuse},
      {{"EMRG RETRY CTR..........", 38, 5, std::string(9, ' '), selectable, true, inline_layout, 4},
       bind::choice<V>(at<&sys_rec::emg_retries>(), retry_list),
       &retry_list,
       refuse},
      {{"EMRG DEFAULT SIZE CODE..", 38, 6, " ", selectable, true, inline_layout, 1},
       {[](const V& v) { return size_letter(v.rec().emg_size_code); },
        [](V& v, const std::string& t) {
          if (auto i = size_index(t)) v.rec().emg_size_code = static_cast<int16_t>(*i);
        }}},
      {{"EMRG DEFAULT FLEET......", 38, 7, "   ", selectable, true, inline_layout, 1},
       bind::hex<V>(at<&sys_rec::emg_fleet_id>(), 3),
       nullptr,
       hex3},
      {{"EMRG DEFAULT SUBFLEET...", 38, 8, std::string(9, ' '), selectable, true, inline_layout, 4},
       {[](const V& v) -> std::string {
          const int s = v.rec().emg_subfleet;
          if (s == 0) return "FLEETWIDE";
          if (s == disabled) return "DISABLED ";
          if (s >= 1 && s <= 15) return left(s, 9);
          return "?????????";
        },
        [](V& v, const std::string& t) {
          const std::string s = trim(t);
          int16_t& value = v.rec().emg_subfleet;
          if (s == "FLEETWIDE")
            value = 0;
          else if (s == "DISABLED")
            value = disabled;
          else if (auto n = parse_decimal(s))
            value = static_cast<int16_t>(*n);
        }},
       nullptr,
       refuse},
      {{"EMRG DEFAULT INDIV ID...", 38, 9, "   ", selectable, true, inline_layout, 1},
       bind::hex<V>(at<&sys_rec::emg_indiv_id>(), 3),
       nullptr,
       hex3},
  };
  return table;
}

int limit_of(const Screen& s) {
  const auto i = size_index(s.text(f_size_code));
  return max_subfleet(i ? *i : -1);
}

Verdict check_size_code(Screen&, int, const std::string& typed) {
  const std::string t = trim(typed);
  if (t.empty() || !typed_size_letter(t[0]))
    return Verdict::reject("SIZE CODE SHOULD BE ONE OF", "A .. K OR M OR O OR Q");
  return Verdict::accept(t.substr(0, 1));
}

bool type_none(const Screen& s) { return type_list.code_of(s.text(f_type)) == none; }

void show_by_type(Screen& s) {
  if (!s.valid()) return;
  if (type_none(s))
    s.hide(f_console_ack, f_indiv);
  else
    s.show(f_console_ack, f_indiv);
}

Consistency consistency(Screen& s, bool leaving) {
  const bool call = trim(s.text(f_call)) == "Y";
  const bool alarm_off = alarm_list.code_of(s.text(f_alarm)) == off;
  const bool bad_type = type_none(s) ? (call || !alarm_off) : (!call && alarm_off);
  const std::vector<std::string> tail = {"  not consistent with one another. ",
                                         "  The changes made in this screen will be lost !!!"};
  if (bad_type) {
    if (!leaving) {
      s.beep();
      s.status("Emg type,Emg alarm and Emg enable ", "not consistent with one another");
    }
    return {false, f_type, {"  Emrg Type, Emrg Enable,Emrg Alarm", tail[0], tail[1]}, true};
  }
  if (type_none(s)) return Consistency::holds();

  const Consistency address{false,
                            f_size_code,
                            {"  Emrg Size code, Fleet id, Subflt and Indiv id", tail[0], tail[1]},
                            true};
  const std::string size = s.text(f_size_code);
  if (!size_index(size)) {
    s.beep();
    s.status("Invalid Emrg Size code in Code-", "plug.Change it to a valid value");
    return address;
  }
  const auto indiv = parse_hex(s.text(f_indiv));
  const bool map_ok =
      codeplug::check_fleet_map(s.text(f_fleet), size[0], indiv ? static_cast<int>(*indiv) : -1) ==
      codeplug::FleetMap::consistent;
  const std::string sub = trim(s.text(f_subfleet));
  const auto n = parse_decimal(sub);
  const bool sub_ok = !sub.starts_with("?") && (!n || *n <= limit_of(s));
  if (map_ok && sub_ok) return Consistency::holds();
  if (!leaving) {
    s.beep();
    s.status("Emrg Size code,Fleet id,Indiv id", "Subflt not consistent ");
  }
  return address;
}

void apply_validity(Screen& s) {
  if (!s.valid()) return;
  show_by_type(s);
  if (consistency(s, false).ok) s.status("", "");
}

void step_type(Screen& s, int n, key_code dir) {
  s.form.step_through(n, type_list, dir);
  show_by_type(s);
  s.redraw();
}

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

void step_subfleet(Screen& s, int n, key_code dir) {
  const auto v = parse_decimal(s.text(n));
  if (v && *v > limit_of(s)) {
    s.beep();
    return;
  }
  s.form.step_through(n, subfleet_list(limit_of(s)), dir);
}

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
  if (type_none(s)) {
    if (s.edited(f_type)) {
      s.view.rec().emg_call = 0;
      s.view.rec().emg_alarm = 0;
    }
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
    d.checks = {{f_size_code, check_size_code}};
    d.steps = {{f_type, step_type}, {f_ptt_id, step_ptt_id}, {f_subfleet, step_subfleet}};
    d.any_step_changes = true;
    d.store_fields = false;
    d.apply_validity = apply_validity;
    d.consistency = consistency;
    d.on_change = on_change;
    d.write_back = write_back;
    return d;
  }();
  return def;
}

void sys_emg(App& app, int legend) {
  Screen s(app, emergency_screen());
  s.run(legend);
}

}  // namespace trunking
