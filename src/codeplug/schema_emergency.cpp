// codeplug/schema_emergency.cpp: the values of the emergency screen and its rule.
#include "codeplug/schema_build.hpp"

namespace codeplug::schema::build {

namespace {

// ---- The emergency screen ------------------------------------------------------

int emg_limit(const SysRef& v) { return max_subfleet(v.rec().emg_size_code); }

}  // namespace

void emergency_rows(std::vector<Row>& rows) {
  constexpr Section E = Section::emergency;
  auto add = [&rows](Row r, bool when_in_use, int place, std::function<Lines(const SysRef&)> f) {
    r = with_feature(std::move(r), Feature::emergency_screen);
    if (when_in_use) {
      r.shown = [](const SysRef& v) { return emergency_in_use(v.rec()); };
      r.shown_when = "with emrg_type TACT or NONTACT";
    }
    prints(r, place, std::move(f));
    rows.push_back(std::move(r));
  };
  {
    Row r = choice_row(
        "EMRG TYPE...............", E, {S::emg_tactical, S::emg_call, S::emg_alarm}, emg_type_list,
        [](const sys_rec& r) {
          return !emergency_in_use(r) ? emg_none : r.emg_tactical ? tact : nontact;
        },
        [](sys_rec& r, int c) {
          if (c == tact || c == nontact) r.emg_tactical = c == tact ? 1 : 0;
          // The function out of use: call and alarm enable go off, the
          // rest is kept.
          if (c == emg_none) r.emg_call = r.emg_alarm = 0;
        });
    r.kept = {member(&sys_rec::emg_tactical, 0, flag_bits(S::emg_tactical))};
    add(std::move(r), false, 1, [](const SysRef& v) {
      const sys_rec& r = v.rec();
      if (r.emg_call != 1 && r.emg_alarm != 1)
        return one("Emergency Type..................... None");
      return one(r.emg_tactical == 1 ? "Emergency Type..................... Tact"
                                     : "Emergency Type..................... Nontactical");
    });
  }
  // With the function out of use only its type is printed.
  add(flag_row("EMRG CALL ENABLE........", E, S::emg_call, &sys_rec::emg_call), false, 3,
      [](const SysRef& v) -> Lines {
        if (!emergency_in_use(v.rec())) return {};
        return one(v.rec().emg_call == 1 ? "Emergency Call..................... Enabled"
                                         : "Emergency Call..................... Disabled");
      });
  {
    Row r = choice_row(
        "EMRG ALARM..............", E, {S::emg_alarm, S::emg_alarm_silent}, alarm_list,
        [](const sys_rec& r) {
          return r.emg_alarm != 1 ? alarm_off : r.emg_alarm_silent == 1 ? silent : non_silent;
        },
        [](sys_rec& r, int c) {
          r.emg_alarm = c == alarm_off ? 0 : 1;
          if (c != alarm_off) r.emg_alarm_silent = c == silent ? 1 : 0;
        });
    // A new system keeps its silent flag: the alarm is off.
    r.kept = {member(&sys_rec::emg_alarm, 0, flag_bits(S::emg_alarm)),
              member(&sys_rec::emg_alarm_silent, std::nullopt, flag_bits(S::emg_alarm_silent))};
    add(std::move(r), false, 4, [](const SysRef& v) -> Lines {
      const sys_rec& r = v.rec();
      if (!emergency_in_use(r)) return {};
      if (r.emg_alarm != 1) return one("Emergency Alarm.................... Disabled");
      return one(r.emg_alarm_silent == 1 ? "Emergency Alarm.................... Silent"
                                         : "Emergency Alarm.................... Non_Silent");
    });
  }
  add(flag_row("EMRG CONSOLE ACK REQD...", E, S::emg_console_ack, &sys_rec::emg_console_ack), true,
      2, [](const SysRef& v) {
        return one(v.rec().emg_console_ack == 1 ? "Emergency Console Ack Reqd......... Yes"
                                                : "Emergency Console Ack Reqd......... No");
      });
  {
    Row r = base("EMRG PTT ID ENABLE......", E, Codec::choice, 1, false, {S::emg_ptt_id});
    r.choices = &yes_no;
    r.kept = {member(&sys_rec::emg_ptt_id, 0, flag_bits(S::emg_ptt_id))};
    r.text = [](const SysRef& v) -> std::string {
      const sys_rec& rec = v.rec();
      if (rec.emg_ptt_id == 1 && rec.trunking_type == 1) return "Y";
      if ((rec.emg_ptt_id == 0 && (rec.trunking_type == 1 || rec.trunking_type == 2)) ||
          (rec.emg_ptt_id == 1 && rec.trunking_type == 2))
        return "N";
      return "?";
    };
    r.store = [](const SysRef& v, const std::string& t) {
      sys_rec& rec = v.rec();
      if (auto c = yes_no.code_of(t)) rec.emg_ptt_id = (*c == 1 && rec.trunking_type == 1) ? 1 : 0;
    };
    r.check = [](const SysRef& v, const std::string& t) {
      const Verdict ok = list_rule(yes_no, t);
      if (ok.accepted && ok.text == "Y" && v.rec().trunking_type != 1)
        return Verdict::reject("Trunking Type should be MESSAGE ",
                               "or PTT ID to enable this field");
      return ok;
    };
    add(std::move(r), true, 5, [](const SysRef& v) {
      const sys_rec& r = v.rec();
      Lines out;
      if (r.emg_ptt_id == 1 && r.trunking_type == 1)
        out.push_back("Emergency PTT ID................... Yes");
      if (r.emg_ptt_id == 0 && (r.trunking_type == 1 || r.trunking_type == 2))
        out.push_back("Emergency PTT ID................... No");
      if (r.emg_ptt_id == 1 && r.trunking_type == 2)
        out.push_back("Emergency PTT ID................... ??");
      return out;
    });
  }
  {
    Row r = choice_row(
        "EMRG RETRY CTR..........", E, {byte_at(S::emg_retries)}, retry_list,
        [](const sys_rec& r) { return static_cast<int>(r.emg_retries); },
        [](sys_rec& r, int c) { r.emg_retries = static_cast<int16_t>(c); });
    r.kept = {member(&sys_rec::emg_retries, 1, plain(byte_at(S::emg_retries)))};
    add(std::move(r), true, 6, [](const SysRef& v) {
      const int16_t n = v.rec().emg_retries;
      if (n > 9) return one("Emergency Retry Counter............ ????");
      if (n == 0) return one("Emergency Retry Counter............ Unlimited");
      return one("Emergency Retry Counter............ " + left_text(n, 4));
    });
  }
  {
    const layout::Field bits{S::emg_size_code, 4, 0};
    Row r = size_row("EMRG DEFAULT SIZE CODE..", E, {bits}, &sys_rec::emg_size_code, false);
    r.kept = {member(&sys_rec::emg_size_code, 0, plain(bits))};
    add(std::move(r), true, 8, [](const SysRef& v) {
      return one("Emergency Default Size Code........ " +
                 std::string(1, size_code_letter(v.rec().emg_size_code)));
    });
  }
  {
    Row r = hex_row("EMRG DEFAULT FLEET......", E,
                    {byte_at(S::emg_unit_id_word), byte_at(S::emg_unit_id_word + 1)},
                    &sys_rec::emg_fleet_id, 3, hex3_rule);
    r.kept = {member(&sys_rec::emg_fleet_id, 0)};
    r.note = fleet_note(&sys_rec::emg_size_code);
    add(std::move(r), true, 9, [](const SysRef& v) {
      return one("Emergency Default Fleet............ " + print_hex(v.rec().emg_fleet_id, 3));
    });
  }
  {
    Row r = base("EMRG DEFAULT SUBFLEET...", E, Codec::choice, 9, false,
                 {byte_at(S::emg_unit_id_word), byte_at(S::emg_unit_id_word + 1)});
    r.kept = {member(&sys_rec::emg_subfleet, disabled)};
    r.choices_for = [](const SysRef& v) { return &emergency_subfleet_choices(emg_limit(v)); };
    r.text = [](const SysRef& v) -> std::string {
      const int s = v.rec().emg_subfleet;
      if (s == 0) return "FLEETWIDE";
      if (s == disabled) return "DISABLED ";
      if (s >= 1 && s <= 15) return left_text(s, 9);
      return "?????????";
    };
    r.store = [](const SysRef& v, const std::string& t) {
      const std::string s = trim(t);
      int16_t& value = v.rec().emg_subfleet;
      if (s == "FLEETWIDE")
        value = 0;
      else if (s == "DISABLED")
        value = disabled;
      else if (auto n = parse_decimal(s))
        value = static_cast<int16_t>(*n);
    };
    r.check = [](const SysRef& v, const std::string& t) {
      return list_rule(emergency_subfleet_choices(emg_limit(v)), t);
    };
    r.note = [](const SysRef&) {
      return std::string("DISABLED is refused: the codeplug cannot hold it");
    };
    add(std::move(r), true, 7, [](const SysRef& v) {
      const int16_t s = v.rec().emg_subfleet;
      if (s == 0) return one("Emergency Default Subfleet......... Fleetwide");
      if (s > 15) return one("Emergency Default Subfleet......... ???");
      return one("Emergency Default Subfleet......... " + print_hex(s, 3));
    });
  }
  {
    Row r = hex_row("EMRG DEFAULT INDIV ID...", E,
                    {byte_at(S::emg_unit_id_word), byte_at(S::emg_unit_id_word + 1)},
                    &sys_rec::emg_indiv_id, 3, hex3_rule);
    r.kept = {member(&sys_rec::emg_indiv_id, 0)};
    r.note = indiv_note(&sys_rec::emg_size_code);
    add(std::move(r), true, 10, [](const SysRef& v) {
      return one("Emergency Default Indiv ID......... " + print_hex(v.rec().emg_indiv_id, 3));
    });
  }
}

}  // namespace codeplug::schema::build

namespace codeplug::schema {

using namespace build;

std::optional<Inconsistency> emergency_rule(const EmergencyTexts& t) {
  const bool none = emg_type_list.code_of(t.type) == emg_none;
  const bool call = trim(t.call) == "Y";
  const bool off = alarm_list.code_of(t.alarm) == alarm_off;
  const std::string tail1 = "  not consistent with one another. ",
                    tail2 = "  The changes made in this screen will be lost !!!";
  if (none ? (call || !off) : (!call && off))
    return Inconsistency{"Emg type,Emg alarm and Emg enable ",
                         "not consistent with one another",
                         false,
                         {"  Emrg Type, Emrg Enable,Emrg Alarm", tail1, tail2},
                         "emrg_type"};
  if (none) return std::nullopt;
  Inconsistency address{"Emrg Size code,Fleet id,Indiv id",
                        "Subflt not consistent ",
                        false,
                        {"  Emrg Size code, Fleet id, Subflt and Indiv id", tail1, tail2},
                        "emrg_default_size_code"};
  const auto size = size_index(t.size);
  if (!size) {
    address.why1 = "Invalid Emrg Size code in Code-";
    address.why2 = "plug.Change it to a valid value";
    address.told_when_leaving = true;
    return address;
  }
  const auto i = parse_hex(t.indiv);
  const bool map_ok = check_fleet_map(t.fleet, trim(t.size)[0], i ? static_cast<int>(*i) : -1) ==
                      FleetMap::consistent;
  const std::string sub = trim(t.subfleet);
  // The unit ID word has no code for a disabled default subfleet: refused
  // rather than stored as another.
  if (sub == "DISABLED")
    return Inconsistency{
        "Emrg Default Subfleet DISABLED",
        "cannot be stored: choose another",
        false,
        {"  Emrg Default Subfleet DISABLED cannot be", "  stored in the codeplug. ", tail2},
        "emrg_default_subfleet"};
  const auto n = parse_decimal(sub);
  const bool sub_ok = !sub.starts_with("?") && (!n || *n <= max_subfleet(*size));
  if (map_ok && sub_ok) return std::nullopt;
  return address;
}

}  // namespace codeplug::schema
