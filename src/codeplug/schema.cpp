#include "codeplug/schema.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

#include "codeplug/fleetmap.hpp"
#include "platform/text.hpp"

namespace codeplug::schema {

namespace {

namespace S = layout::sys;
using platform::left_text;
using platform::parse_decimal;
using platform::parse_hex;
using platform::trim;
using platform::trim_right;
using platform::zero_filled;

constexpr Band band(const platform::BandPlan& b, const char* range_why) {
  return {b.low, b.gap_top, b.base, b.high, range_why};
}
constexpr Band standard = band(platform::standard_band, "THE RANGE IS 851.0125 .. 869.9875");
constexpr Band splinter = band(platform::splinter_band, "THE RANGE IS 851.0000 .. 869.9750");
constexpr std::string_view typed_letters = "ABCDEFGHIJKMOQ";
constexpr std::array<const char*, 8> tones = {"105.88", " 76.60", " 83.72", " 90.00",
                                              " 97.30", "116.13", "128.57", "138.46"};

std::string fit(std::string t, int width) {
  t.resize(static_cast<std::size_t>(width), ' ');
  return t;
}

// The name of a label: without leading blanks and trailing leader dots.
std::string name_of(std::string_view label) {
  const auto end = label.find_last_not_of(". ");
  if (end == std::string_view::npos) return {};
  const auto start = label.find_first_not_of(' ');
  return std::string(label.substr(start, end - start + 1));
}

// ---- The lists ----------------------------------------------------------------

const Choices yes_no{{{1, "Y"}, {0, "N"}}, "?", 0};
const Choices univ_list{{{1, "SYS #1 "},
                         {2, "SYS #2 "},
                         {3, "SYS #3 "},
                         {4, "SYS #4 "},
                         {5, "SYS #5 "},
                         {6, "SYS #6 "},
                         {0, "CUR-SYS"}},
                        "???????",
                        1};
const Choices talk_list{{{1, "TONE  "}, {2, "SILENT"}}, "??????", 2};
const Choices channel_list{{{0, "STANDARD"}, {1, "SPLINTER"}}, "????????", 1};
// Trunking type * 10 + PTT ID flag.
const Choices trunk_ptt_list{{{11, "PTT ID "}, {10, "MESSAGE"}, {20, "TRANS  "}}, "???????", 11};
const Choices trunk_list{{{10, "MESSAGE"}, {20, "TRANS  "}}, "???????", 10};
const Choices channels_list{{{20, "Y"}, {5, "N"}}, "?", 5};
const Choices tone_list{
    {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "7"}}, "?", {}};
const Choices fast_list{{{2, "FORCED  "}, {1, "DISABLED"}, {3, "INIT_RX "}}, "????????", 1};

constexpr int fs_none = 0, fs_by_fleet = 1, fs_by_subfleet = 2;
const Choices failsoft_subfleet_list{
    {{fs_none, "NONE       "}, {fs_by_fleet, "BY FLEET   "}, {fs_by_subfleet, "BY SUBFLEET"}},
    "???????????",
    {}};
const Choices failsoft_fleet_list{
    {{fs_none, "NONE       "}, {fs_by_fleet, "BY FLEET   "}}, "???????????", {}};

constexpr int tact = 1, nontact = 0, emg_none = 9;
const Choices emg_type_list{
    {{tact, "TACT   "}, {nontact, "NONTACT"}, {emg_none, "NONE   "}}, "???????", nontact};
constexpr int silent = 1, non_silent = 0, alarm_off = 2;
const Choices alarm_list{
    {{silent, "SILENT    "}, {non_silent, "NON-SILENT"}, {alarm_off, "DISABLED  "}},
    "??????????",
    non_silent};
const Choices retry_list = [] {
  Choices c{{{0, "UNLIMITED"}}, "?????????", 1};
  for (int k = 1; k <= 9; ++k) c.items.push_back({k, left_text(k, 9)});
  return c;
}();

const Choices& trunk_list_of(const SysRef& v) {
  return v.has(Feature::ptt_id_trunking) ? trunk_ptt_list : trunk_list;
}
const Choices& failsoft_list_of(const SysRef& v) {
  return v.has(Feature::failsoft_by_subfleet) ? failsoft_subfleet_list : failsoft_fleet_list;
}

int trunk_code(const sys_rec& r) {
  if ((r.trunking_type == 1 && r.ptt_id <= 1) || (r.trunking_type == 2 && r.ptt_id == 0))
    return r.trunking_type * 10 + r.ptt_id;
  return -1;
}

bool emergency_in_use(const sys_rec& r) { return r.emg_call != 0 || r.emg_alarm == 1; }

// ---- Rules --------------------------------------------------------------------

Verdict hex3_rule(const std::string& typed) {
  const std::string t = trim(typed);
  if (t.size() == 3 && parse_hex(t)) return Verdict::accept(t);
  return Verdict::reject("FIELD SHOULD BE A 3 DIGIT", "HEX NUMBER");
}

Verdict system_id_rule(const std::string& typed) {
  const std::string t = trim(typed);
  if (t.size() != 4 || !parse_hex(t))
    return Verdict::reject("SYSTEM ID SHOULD BE A 4 DIGIT", "HEX NUMBER");
  if (t[2] < '0' || t[2] > '3')
    return Verdict::reject("THE THIRD HEX DIGIT SHOULD BE", "ONE OF 0 .. 3  ");
  return Verdict::accept(t);
}

// A value of a list: one of its texts (for a text form of the codeplug; the
// screens take none typed).
Verdict list_rule(const Choices& list, const std::string& typed) {
  if (auto c = list.code_of(trim(typed))) return Verdict::accept(list.text_of(*c));
  std::string texts;
  for (const Choice& c : list.items)
    texts += (texts.empty() ? "" : ", ") + std::string(trim_right(c.text));
  return Verdict::reject("FIELD SHOULD BE ONE OF", texts);
}

// ---- Row builders -------------------------------------------------------------------

Row base(std::string label, Section s, Codec c, int width, bool typed,
         std::vector<layout::Field> bits, std::string name = {}) {
  Row r;
  r.label = std::move(label);
  r.name = name.empty() ? name_of(r.label) : std::move(name);
  r.key = key_of(r.name);
  r.section = s;
  r.bits = std::move(bits);
  r.codec = c;
  r.width = width;
  r.typed = typed;
  return r;
}

Row with_feature(Row r, Feature f) {
  r.feature = f;
  r.has_feature = true;
  return r;
}

layout::Field byte_at(uint16_t offset) { return {offset, 7, 0}; }

// A code of a fixed list, read and written through get and set.
template <class Get, class Set>
Row choice_row(std::string label, Section s, std::vector<layout::Field> bits, const Choices& list,
               Get get, Set set) {
  Row r = base(std::move(label), s, Codec::choice, static_cast<int>(list.items[0].text.size()),
               false, std::move(bits));
  r.choices = &list;
  r.text = [&list, get](const SysRef& v) { return list.text_of(get(v.rec())); };
  r.store = [&list, set](const SysRef& v, const std::string& t) {
    if (auto c = list.code_of(t)) set(v.rec(), *c);
  };
  r.check = [&list](const SysRef&, const std::string& t) { return list_rule(list, t); };
  return r;
}

// A Y/N flag of the record.
Row flag_row(std::string label, Section s, layout::Field bit, uint8_t sys_rec::*m) {
  Row r = choice_row(
      std::move(label), s, {bit}, yes_no, [m](const sys_rec& rec) { return rec.*m ? 1 : 0; },
      [m](sys_rec& rec, int c) { rec.*m = static_cast<uint8_t>(c); });
  return r;
}

// Hexadecimal of digits digits.
template <class M>
Row hex_row(std::string label, Section s, std::vector<layout::Field> bits, M sys_rec::*m,
            int digits, Verdict (*rule)(const std::string&)) {
  Row r = base(std::move(label), s, Codec::hex, digits, true, std::move(bits));
  r.digits = digits;
  r.text = [m, digits](const SysRef& v) { return platform::hex_text(v.rec().*m, digits); };
  r.store = [m](const SysRef& v, const std::string& t) {
    if (auto n = parse_hex(t)) v.rec().*m = static_cast<M>(*n);
  };
  r.check = [rule](const SysRef&, const std::string& t) { return rule(t); };
  return r;
}

// A size code letter.
Row size_row(std::string label, Section s, std::vector<layout::Field> bits, int16_t sys_rec::*m,
             bool question_mark_when_invalid) {
  Row r = base(std::move(label), s, Codec::size_letter, 1, true, std::move(bits));
  r.text = [m, question_mark_when_invalid](const SysRef& v) {
    if (question_mark_when_invalid && !v.in_use()) return std::string("?");
    return size_letter(v.rec().*m);
  };
  r.store = [m](const SysRef& v, const std::string& t) {
    if (auto i = size_index(t)) v.rec().*m = static_cast<int16_t>(*i);
  };
  r.check = [](const SysRef&, const std::string& t) { return check_size_text(t); };
  return r;
}

// Call alert decode (bit 1) and encode (bit 2) of call_alert.
Row alert_row(std::string label, int bit) {
  Row r = base(std::move(label), Section::general, Codec::choice, 1, false,
               {bit == 1 ? S::call_alert_decode : S::call_alert_encode});
  r.choices = &yes_no;
  r.text = [bit](const SysRef& v) -> std::string {
    const sys_rec& rec = v.rec();
    if (bit == 2 && v.has(Feature::call_alert_enc) && v.cp->call_alert_encode != 1) return "N";
    if (rec.call_alert > 3) return "?";
    return (rec.call_alert & bit) ? "Y" : "N";
  };
  r.store = [bit](const SysRef& v, const std::string& t) {
    const auto yes = yes_no.code_of(t);
    if (!yes) return;
    sys_rec& rec = v.rec();
    int ca = rec.call_alert <= 3 ? rec.call_alert : 0;
    ca = *yes ? (ca | bit) : (ca & ~bit);
    rec.call_alert = static_cast<uint8_t>(ca);
    if (bit == 2 && *yes && v.has(Feature::call_alert_enc)) v.cp->call_alert_encode = 1;
  };
  r.check = [](const SysRef&, const std::string& t) { return list_rule(yes_no, t); };
  return r;
}

// A channel shown as MHz by the system's channel type.
template <class Get, class Set>
Row channel_row(std::string label, Section s, std::vector<layout::Field> bits, Get get, Set set) {
  Row r = base(std::move(label), s, Codec::channel, 8, true, std::move(bits));
  r.lo = 0;
  r.hi = 1023;
  r.text = [get](const SysRef& v) { return freq_text(get(v.rec()), v.rec().channel_type); };
  r.store = [set](const SysRef& v, const std::string& t) {
    if (auto n = channel_of(t, v.rec().channel_type)) set(v.rec(), *n);
  };
  r.check = [](const SysRef& v, const std::string& t) {
    return check_channel_text(t, v.rec().channel_type);
  };
  return r;
}

// The limits the size code in size puts on a fleet and an individual ID.
std::function<std::string(const SysRef&)> fleet_note(int16_t sys_rec::*size) {
  return [size](const SysRef& v) {
    const std::string letter = size_letter(v.rec().*size), d = fleet_digits_text(letter[0]);
    return d.empty() ? std::string() : "with size code " + letter + ": " + d;
  };
}
std::function<std::string(const SysRef&)> indiv_note(int16_t sys_rec::*size) {
  return [size](const SysRef& v) {
    const std::string letter = size_letter(v.rec().*size), d = indiv_range_text(letter[0]);
    return d.empty() ? std::string() : "with size code " + letter + ": " + d;
  };
}

// ---- The general screen --------------------------------------------------------

void general_rows(std::vector<Row>& rows) {
  constexpr Section G = Section::general;
  {
    Row r = base("VALID SYSTEM......", G, Codec::choice, 1, false, {byte_at(S::block_marker)});
    r.choices = &yes_no;
    r.text = [](const SysRef& v) { return std::string(v.in_use() ? "Y" : "N"); };
    r.check = [](const SysRef&, const std::string& t) { return list_rule(yes_no, t); };
    rows.push_back(std::move(r));
  }
  {
    Row r = hex_row("SYSTEM ID......", G, {byte_at(S::system_id_hi), {S::system_id_lo, 5, 0}},
                    &sys_rec::system_id, 4, system_id_rule);
    r.note = [](const SysRef&) { return std::string("the 3rd 0 .. 3"); };
    rows.push_back(std::move(r));
  }
  rows.push_back(size_row("SIZE CODE......", G, {S::size_code}, &sys_rec::size_code, true));
  rows.push_back(hex_row("FLEET..........", G,
                         {byte_at(S::unit_id_word), byte_at(S::unit_id_word + 1)},
                         &sys_rec::fleet_id, 3, hex3_rule));
  rows.back().note = fleet_note(&sys_rec::size_code);
  rows.push_back(hex_row("INDIVID ID.....", G,
                         {byte_at(S::unit_id_word), byte_at(S::unit_id_word + 1)},
                         &sys_rec::indiv_id, 3, hex3_rule));
  rows.back().note = indiv_note(&sys_rec::size_code);
  rows.push_back(choice_row(
      "UNIV SYS ID....", G, {S::univ_system}, univ_list,
      [](const sys_rec& r) { return static_cast<int>(r.univ_system); },
      [](sys_rec& r, int c) { r.univ_system = c; }));
  {
    Row r = base("CALL ALERT ID..", G, Codec::derived, 6, false,
                 {byte_at(S::unit_id_word), byte_at(S::unit_id_word + 1)});
    r.lo = 0;
    r.hi = 266239;
    r.text = [](const SysRef& v) { return call_alert_text(v.rec().call_alert_id); };
    r.store = [](const SysRef& v, const std::string& t) {
      if (auto n = parse_decimal(t)) v.rec().call_alert_id = static_cast<int32_t>(*n);
    };
    rows.push_back(std::move(r));
  }
  rows.push_back(choice_row(
      "TALK PERMIT....", G, {S::talk_permit_tone}, talk_list,
      [](const sys_rec& r) { return static_cast<int>(r.talk_permit); },
      [](sys_rec& r, int c) { r.talk_permit = static_cast<uint8_t>(c); }));
  rows.push_back(choice_row(
      "CHANNEL TYPE...", G, {S::channel_standard}, channel_list,
      [](const sys_rec& r) { return static_cast<int>(r.channel_type); },
      [](sys_rec& r, int c) { r.channel_type = static_cast<uint8_t>(c); }));
  {
    Row r = base("TRUNKING TYPE.....", G, Codec::choice, 7, false, {S::trunking_trans, S::ptt_id});
    r.choices_for = [](const SysRef& v) { return &trunk_list_of(v); };
    r.text = [](const SysRef& v) { return trunk_list_of(v).text_of(trunk_code(v.rec())); };
    r.store = [](const SysRef& v, const std::string& t) {
      if (auto c = trunk_list_of(v).code_of(t)) {
        v.rec().trunking_type = static_cast<uint8_t>(*c / 10);
        v.rec().ptt_id = static_cast<uint8_t>(*c % 10);
      }
    };
    r.check = [](const SysRef& v, const std::string& t) { return list_rule(trunk_list_of(v), t); };
    rows.push_back(std::move(r));
  }
  rows.push_back(choice_row(
      "20 CHANNELS.......", G, {S::max_channels_20}, channels_list,
      [](const sys_rec& r) { return static_cast<int>(r.max_channels); },
      [](sys_rec& r, int c) { r.max_channels = static_cast<int16_t>(c); }));
  {
    Row r = base("TIMEOUT TIMER.....", G, Codec::decimal, 3, true, {byte_at(S::timeout_timer)});
    r.lo = 0;
    r.hi = 255;
    r.text = [](const SysRef& v) {
      const std::string t = std::to_string(v.rec().timeout_timer);
      return t.size() <= 3 ? t : std::string("?");
    };
    r.store = [](const SysRef& v, const std::string& t) {
      if (auto n = parse_decimal(t)) v.rec().timeout_timer = static_cast<int16_t>(*n);
    };
    r.check = [](const SysRef&, const std::string& t) {
      const auto v = parse_decimal(t);
      if (v && *v >= 0 && *v <= 255) return Verdict::accept(std::to_string(*v));
      return Verdict::reject("FIELD SHOULD BE ONE OF", "0 .. 255");
    };
    r.note = [](const SysRef&) { return std::string("seconds, 0 no time-out"); };
    rows.push_back(std::move(r));
  }
  rows.push_back(choice_row(
      "CONNECT TONE(Hz)..", G, {S::connect_tone}, tone_list,
      [](const sys_rec& r) { return r.connect_tone & 7; },
      [](sys_rec& r, int c) { r.connect_tone = static_cast<int16_t>(c); }));
  rows.back().note = [](const SysRef& v) {
    const int code = v.rec().connect_tone & 7;
    std::string t = std::to_string(code) + " is " + trim(tone_hz(code)) + " Hz (";
    for (int c = 0; c < 8; ++c) t += (c ? ", " : "") + trim(tone_hz(c));
    return t + " Hz)";
  };
  rows.push_back(alert_row("CALL ALERT DEC....", 1));
  rows.push_back(
      with_feature(flag_row("PHONE ENABLE......", G, S::phone, &sys_rec::phone), Feature::phone));
  rows.back().text = [](const SysRef& v) { return yes_no.text_of(v.rec().phone); };
  rows.push_back(with_feature(alert_row("CALL ALERT ENC....", 2), Feature::call_alert_enc));
  for (int k = 1; k <= 4; ++k) {
    const auto at = static_cast<uint16_t>(S::control_chan + 2 * (k - 1));
    rows.push_back(channel_row(
        "CONTROL CHAN #" + std::to_string(k) + "..", G,
        {{at, 6, 0}, {static_cast<uint16_t>(at + 1), 7, 5}},
        [k](const sys_rec& r) { return static_cast<int>(r.control_chan[k]); },
        [k](sys_rec& r, int n) { r.control_chan[k] = static_cast<int16_t>(n); }));
  }
  rows.push_back(choice_row(
      "FAST ACCESS......", G, {S::fast_access}, fast_list,
      [](const sys_rec& r) { return static_cast<int>(r.fast_access); },
      [](sys_rec& r, int c) { r.fast_access = static_cast<uint8_t>(c); }));
  rows.push_back(
      with_feature(flag_row("DYNAMIC REGROUP..", G, S::dyn_regroup, &sys_rec::dyn_regroup),
                   Feature::dyn_regroup));
  {
    Row r = base("", G, Codec::derived, 8, false, {S::connect_tone}, "CONNECT TONE FREQ");
    r.text = [](const SysRef& v) { return tone_text(v.rec().connect_tone & 7); };
    rows.push_back(std::move(r));
  }
}

// ---- The failsoft screen -------------------------------------------------------

void failsoft_rows(std::vector<Row>& rows) {
  constexpr Section F = Section::failsoft;
  {
    Row r = base("FAILSOFT...............", F, Codec::choice, 11, false,
                 {S::failsoft_fleet, S::failsoft_subfleet});
    r.choices_for = [](const SysRef& v) { return &failsoft_list_of(v); };
    r.text = [](const SysRef& v) { return failsoft_list_of(v).text_of(v.rec().failsoft_type); };
    r.store = [](const SysRef& v, const std::string& t) {
      if (auto c = failsoft_list_of(v).code_of(t)) v.rec().failsoft_type = static_cast<uint8_t>(*c);
    };
    r.check = [](const SysRef& v, const std::string& t) {
      return list_rule(failsoft_list_of(v), t);
    };
    rows.push_back(std::move(r));
  }
  {
    Row r = channel_row(
        "FAILSOFT CHANNEL.......", F,
        {{S::failsoft_chan, 6, 0}, {static_cast<uint16_t>(S::failsoft_chan + 1), 7, 5}},
        [](const sys_rec& r) { return static_cast<int>(r.failsoft_chan); },
        [](sys_rec& r, int n) {
          if (r.failsoft_type == fs_by_fleet) r.failsoft_chan = static_cast<int16_t>(n);
        });
    r.check = [](const SysRef& v, const std::string& t) {
      if (platform::parse_fixed(t)) return check_channel_text(t, v.rec().channel_type);
      return Verdict::reject("FIELD SHOULD BE A NUMBER or", "\"DISABLED\"");
    };
    r.shown = [](const SysRef& v) { return v.rec().failsoft_type == fs_by_fleet; };
    r.shown_when = "with failsoft BY FLEET";
    rows.push_back(std::move(r));
  }
  for (int k = 1; k <= 6; ++k) {
    std::string label = "FAILSOFT SUBFLEET CHAN-A..";
    label[23] = static_cast<char>('A' + k - 1);
    const auto at = static_cast<uint16_t>(S::failsoft_sub_chan + 2 * (k - 1));
    Row r = base(label, F, Codec::channel, 8, true,
                 {byte_at(at), byte_at(static_cast<uint16_t>(at + 1))});
    r.lo = 0;
    r.hi = 1023;
    r.text = [k](const SysRef& v) -> std::string {
      const sys_rec& rec = v.rec();
      if (rec.failsoft_sub_chan[k] == disabled || rec.subfleet[k] == disabled) return "DISABLED";
      return freq_text(rec.failsoft_sub_chan[k], rec.channel_type);
    };
    r.store = [k](const SysRef& v, const std::string& t) {
      sys_rec& rec = v.rec();
      if (rec.failsoft_type != fs_by_subfleet) return;
      if (trim(t) == "DISABLED") {
        if (rec.subfleet[k] != disabled) rec.failsoft_sub_chan[k] = disabled;
      } else if (auto n = channel_of(t, rec.channel_type)) {
        rec.failsoft_sub_chan[k] = static_cast<int16_t>(*n);
      }
    };
    r.check = [k](const SysRef& v, const std::string& t) {
      const sys_rec& rec = v.rec();
      if (rec.subfleet[k] == disabled)
        return Verdict::reject("The Subfleet is disabled!", "Cannot be edited .");
      if (platform::parse_fixed(t)) return check_channel_text(t, rec.channel_type);
      if (trim(t) == "DISABLED") return Verdict::accept("DISABLED");
      return Verdict::reject("FIELD SHOULD BE A NUMBER or", "\"DISABLED\"");
    };
    r.shown = [](const SysRef& v) {
      return v.rec().failsoft_type == fs_by_subfleet && v.has(Feature::failsoft_by_subfleet);
    };
    r.shown_when = "with failsoft BY SUBFLEET, DISABLED while subfleet_" +
                   std::string(1, static_cast<char>('a' + k - 1)) + " is";
    rows.push_back(with_feature(std::move(r), Feature::failsoft_by_subfleet));
  }
}

// ---- The subfleet screen -------------------------------------------------------

// The subfleet entry a switch row shows: the letter rows (0 to 5) by the
// model's switch, the single row (6) on the model without one; 0 for none.
int entry_of(const SysRef& v, int position) {
  const Model* m = v.model();
  if (!m) return 0;
  if (m->has(Feature::single_subfleet)) return position == 6 ? 1 : 0;
  if (position > 5) return 0;
  return m->letter_entries[static_cast<std::size_t>(position)];
}

bool dynamic(const SysRef& v) { return v.has(Feature::dyn_regroup) && v.rec().dyn_regroup == 1; }

const Choices& numbers_of(const SysRef& v) {
  return subfleet_choices(max_subfleet(v.rec().size_code), dynamic(v));
}

void subfleet_rows(std::vector<Row>& rows) {
  for (int p = 0; p <= 6; ++p) {
    std::string label = "  A                ";
    label[2] = static_cast<char>('A' + p);
    std::string name = "SUBFLEET " + std::string(1, label[2]);
    if (p == 6) label = name = "SUBFLEET NUMBER IS ";
    Row r = base(label, Section::subfleets, Codec::choice, 9, false,
                 {{S::slot_enable, 5, 0},
                  byte_at(S::slot_nibbles),
                  byte_at(S::slot_nibbles + 1),
                  byte_at(S::slot_nibbles + 2)},
                 name_of(name));
    r.choices_for = [](const SysRef& v) { return &numbers_of(v); };
    r.text = [p](const SysRef& v) -> std::string {
      const int k = entry_of(v, p);
      if (k == 0) return "";
      const int value = v.rec().subfleet[k];
      if (value == 0 || value == disabled) return numbers_of(v).text_of(value);
      if (value < 1 || value > max_subfleet(v.rec().size_code)) return "?????????";
      return left_text(value, 9);
    };
    r.store = [p](const SysRef& v, const std::string& t) {
      const int k = entry_of(v, p);
      if (k == 0) return;
      const std::string s = trim(t);
      int16_t& value = v.rec().subfleet[k];
      if (s == "FLEETWIDE")
        value = 0;
      else if (s == "PRIVACY" || s == "DYNAMIC" || s == "DISABLED")
        value = disabled;
      else if (auto n = parse_decimal(s))
        value = static_cast<int16_t>(*n);
    };
    r.check = [](const SysRef& v, const std::string& t) { return list_rule(numbers_of(v), t); };
    r.shown = [p](const SysRef& v) { return entry_of(v, p) != 0; };
    rows.push_back(std::move(r));
  }
}

// ---- The emergency screen ------------------------------------------------------

int emg_limit(const SysRef& v) { return max_subfleet(v.rec().emg_size_code); }

void emergency_rows(std::vector<Row>& rows) {
  constexpr Section E = Section::emergency;
  auto add = [&rows](Row r, bool when_in_use) {
    r = with_feature(std::move(r), Feature::emergency_screen);
    if (when_in_use) {
      r.shown = [](const SysRef& v) { return emergency_in_use(v.rec()); };
      r.shown_when = "with emrg_type TACT or NONTACT";
    }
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
    add(std::move(r), false);
  }
  add(flag_row("EMRG CALL ENABLE........", E, S::emg_call, &sys_rec::emg_call), false);
  add(choice_row(
          "EMRG ALARM..............", E, {S::emg_alarm, S::emg_alarm_silent}, alarm_list,
          [](const sys_rec& r) {
            return r.emg_alarm != 1 ? alarm_off : r.emg_alarm_silent == 1 ? silent : non_silent;
          },
          [](sys_rec& r, int c) {
            r.emg_alarm = c == alarm_off ? 0 : 1;
            if (c != alarm_off) r.emg_alarm_silent = c == silent ? 1 : 0;
          }),
      false);
  add(flag_row("EMRG CONSOLE ACK REQD...", E, S::emg_console_ack, &sys_rec::emg_console_ack), true);
  {
    Row r = base("EMRG PTT ID ENABLE......", E, Codec::choice, 1, false, {S::emg_ptt_id});
    r.choices = &yes_no;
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
    add(std::move(r), true);
  }
  add(choice_row(
          "EMRG RETRY CTR..........", E, {byte_at(S::emg_retries)}, retry_list,
          [](const sys_rec& r) { return static_cast<int>(r.emg_retries); },
          [](sys_rec& r, int c) { r.emg_retries = static_cast<int16_t>(c); }),
      true);
  add(size_row("EMRG DEFAULT SIZE CODE..", E, {{S::emg_size_code, 4, 0}}, &sys_rec::emg_size_code,
               false),
      true);
  {
    Row r = hex_row("EMRG DEFAULT FLEET......", E,
                    {byte_at(S::emg_unit_id_word), byte_at(S::emg_unit_id_word + 1)},
                    &sys_rec::emg_fleet_id, 3, hex3_rule);
    r.note = fleet_note(&sys_rec::emg_size_code);
    add(std::move(r), true);
  }
  {
    Row r = base("EMRG DEFAULT SUBFLEET...", E, Codec::choice, 9, false,
                 {byte_at(S::emg_unit_id_word), byte_at(S::emg_unit_id_word + 1)});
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
    add(std::move(r), true);
  }
  {
    Row r = hex_row("EMRG DEFAULT INDIV ID...", E,
                    {byte_at(S::emg_unit_id_word), byte_at(S::emg_unit_id_word + 1)},
                    &sys_rec::emg_indiv_id, 3, hex3_rule);
    r.note = indiv_note(&sys_rec::emg_size_code);
    add(std::move(r), true);
  }
}

// ---- The radio ------------------------------------------------------------------

std::string softpot_name(std::string_view key) {
  static const std::map<std::string_view, std::string> names = {
      {"vco_bandsplit_1", "VCO bandsplit 1"},
      {"vco_bandsplit_2", "VCO bandsplit 2"},
      {"vco_bandsplit_3", "VCO bandsplit 3"},
      {"vco_bandsplit_4", "VCO bandsplit 4"},
      {"phase", "phase"},
      {"volume", "volume"},
      {"tx_data", "TX data"},
      {"tx_dtmf", "TX DTMF"},
      {"tx_high_speed", "TX high speed"},
      {"tx_connect_tone", "TX connect tone"}};
  return names.at(key);
}

// ---- The printout's words ------------------------------------------------------

std::string print_hex(long v, int w) {
  char b[32];
  std::snprintf(b, sizeof b, "%0*lX", w, static_cast<unsigned long>(v < 0 ? 0 : v));
  return b;
}
// A channel in MHz, 14 characters; the standard raster unless splinter.
std::string print_mhz(int channel, int channel_type) {
  std::string t = mhz_text(channel, channel_type == 1 ? 1 : 0);
  t.resize(14, ' ');
  return t;
}
using Lines = std::vector<std::string>;
Lines one(std::string s) { return {std::move(s)}; }

// The printout's words of each value, by key.
void add_printouts(std::vector<Row>& rows) {
  // Printed only where the model has the value and the system shows it.
  auto set = [&rows](std::string_view key, std::function<Lines(const SysRef&)> f,
                     bool as_shown = true) {
    for (Row& r : rows)
      if (r.key == key)
        r.printed = [f, feature = r.feature, has = r.has_feature,
                     shown = as_shown ? r.shown : nullptr](const SysRef& v) -> Lines {
          if (has && !v.has(feature)) return {};
          if (shown && !shown(v)) return {};
          return f(v);
        };
  };
  set("system_id", [](const SysRef& v) {
    return one("System ID.......................... " + print_hex(v.rec().system_id, 4));
  });
  set("size_code", [](const SysRef& v) {
    return one("Size Code.......................... " +
               std::string(1, size_code_letter(v.rec().size_code)));
  });
  set("fleet", [](const SysRef& v) {
    return one("Fleet ID........................... " + print_hex(v.rec().fleet_id, 3));
  });
  set("individ_id", [](const SysRef& v) {
    return one("Individual ID...................... " + print_hex(v.rec().indiv_id, 3));
  });
  set("univ_sys_id", [](const SysRef& v) {
    const int32_t u = v.rec().univ_system;
    return one("Universal ID....................... " + (u == 0 ? std::string("Current System")
                                                         : (u >= 1 && u <= 6)
                                                             ? "System #" + std::to_string(u)
                                                             : std::string("Invalid")));
  });
  set("call_alert_id", [](const SysRef& v) {
    return one("Call Alert ID ..................... " + zero_filled(v.rec().call_alert_id, 6));
  });
  set("talk_permit", [](const SysRef& v) -> Lines {
    if (v.rec().talk_permit == 2) return one("Talk permit........................ Silent");
    if (v.rec().talk_permit == 1) return one("Talk Permit........................ Tone");
    return {};
  });
  set("channel_type", [](const SysRef& v) {
    return one(std::string("Channel Type....................... ") +
               (v.rec().channel_type == 1 ? "Splinter" : "Standard"));
  });
  set("trunking_type", [](const SysRef& v) {
    const sys_rec& r = v.rec();
    const char* t = "???????";
    if (r.trunking_type == 1 && r.ptt_id == 0) t = "Message";
    if (r.trunking_type == 2 && r.ptt_id == 0) t = "Transmission";
    if (r.trunking_type == 1 && r.ptt_id == 1) t = "PTT ID";
    return one(std::string("Trunking Type...................... ") + t);
  });
  set("20_channels", [](const SysRef& v) {
    return one("Maximum Number of System Channels.. " + left_text(v.rec().max_channels, 3));
  });
  set("timeout_timer", [](const SysRef& v) {
    return one("Timeout Timer (seconds)............ " + left_text(v.rec().timeout_timer, 4));
  });
  set("connect_tone_hz", [](const SysRef& v) {
    const int c = v.rec().connect_tone & 7;
    return one("Connect Tone....................... " + std::to_string(c) + "(" + tone_hz(c) +
               " HZ)");
  });
  set("phone_enable", [](const SysRef& v) {
    const uint8_t p = v.rec().phone;
    return one(std::string("Phone.............................. ") + (p == 0   ? "Disabled"
                                                                      : p == 1 ? "Enabled"
                                                                               : "invalid"));
  });
  // Decode and encode together, as one status.
  set("call_alert_dec", [](const SysRef& v) {
    const uint8_t ca = v.rec().call_alert;
    const char* alert = "??";
    if (v.has(Feature::call_alert_enc)) {
      static constexpr const char* both[] = {"No Call Alert", "Decode only", "Encode only",
                                             "Encode & Decode"};
      if (ca <= 3) alert = both[ca];
    } else if (ca == 1) {
      alert = "Decode only";
    } else if (ca == 0) {
      alert = "No Call Alert";
    }
    return one(std::string("Call Alert Status.................. ") + alert);
  });
  for (int k = 1; k <= 4; ++k)
    set("control_chan_" + std::to_string(k), [k](const SysRef& v) {
      return one("Control Channel #" + std::to_string(k) + " (MHZ)........... " +
                 print_mhz(v.rec().control_chan[k], v.rec().channel_type));
    });
  set("fast_access", [](const SysRef& v) {
    const uint8_t f = v.rec().fast_access;
    return one(std::string("Fast Access........................ ") + (f == 2   ? "Forced"
                                                                      : f == 3 ? "Init_RX"
                                                                      : f == 1 ? "Disabled"
                                                                               : "????????"));
  });
  set("dynamic_regroup", [](const SysRef& v) {
    return one(std::string("Dynamic Regrouping................. ") +
               (v.rec().dyn_regroup == 1 ? "Enabled" : "Disabled"));
  });

  set("failsoft", [](const SysRef& v) {
    const sys_rec& r = v.rec();
    const bool by_subfleet = v.has(Feature::failsoft_by_subfleet);
    const char* type = "???????????";
    if (r.failsoft_type == fs_none) type = "None";
    if (r.failsoft_type == fs_by_fleet) type = "By Fleet";
    if (r.failsoft_type == fs_by_subfleet && by_subfleet) type = "By Subfleet";
    return one(std::string("Failsoft Type............................... ") + type);
  });
  set("failsoft_channel", [](const SysRef& v) {
    return one("Failsoft Channel(MHZ)....................... " +
               print_mhz(v.rec().failsoft_chan, v.rec().channel_type));
  });
  for (int k = 1; k <= 6; ++k)
    set(std::string("failsoft_subfleet_chan_") + static_cast<char>('a' + k - 1),
        [k](const SysRef& v) {
          const int ch = v.rec().failsoft_sub_chan[k];
          return one(
              std::string("Failsoft Subfleet Channel ") + static_cast<char>('A' + k - 1) +
              "(MHZ)............ " +
              (ch == disabled ? std::string("Disabled") : print_mhz(ch, v.rec().channel_type)));
        });

  // Subfleet positions: the letters the model's switch has.
  for (int p = 0; p <= 6; ++p) {
    const std::string key =
        p == 6 ? "subfleet_number_is" : std::string("subfleet_") + static_cast<char>('a' + p);
    set(
        key,
        [p](const SysRef& v) -> Lines {
          // A model we do not know is printed with six positions.
          const int k = v.model() ? entry_of(v, p) : p < 6 ? p + 1 : 0;
          if (k == 0) return {};
          const int value = v.rec().subfleet[k];
          const bool single = p == 6;
          std::string text;
          if (value == 0) {
            text = "......................... Fleetwide";
          } else if (value == disabled) {
            text = dynamic(v) ? "......................... Dynamic Position"
                              : "......................... Disabled";
          } else {
            text = std::string(single ? ".................... " : "......................... ") +
                   (value == not_valid ? std::string("??") : left_text(value, 3));
          }
          return one((single ? std::string("Subfleet Number is")
                             : "Subfleet " + std::string(1, static_cast<char>('A' + p))) +
                     text);
        },
        false);
  }

  set("emrg_type", [](const SysRef& v) {
    const sys_rec& r = v.rec();
    if (r.emg_call != 1 && r.emg_alarm != 1) return one("Emergency Type..................... None");
    return one(r.emg_tactical == 1 ? "Emergency Type..................... Tact"
                                   : "Emergency Type..................... Nontactical");
  });
  set("emrg_console_ack_reqd", [](const SysRef& v) {
    return one(v.rec().emg_console_ack == 1 ? "Emergency Console Ack Reqd......... Yes"
                                            : "Emergency Console Ack Reqd......... No");
  });
  // With the function out of use only its type is printed.
  set("emrg_call_enable", [](const SysRef& v) -> Lines {
    if (!emergency_in_use(v.rec())) return {};
    return one(v.rec().emg_call == 1 ? "Emergency Call..................... Enabled"
                                     : "Emergency Call..................... Disabled");
  });
  set("emrg_alarm", [](const SysRef& v) -> Lines {
    const sys_rec& r = v.rec();
    if (!emergency_in_use(r)) return {};
    if (r.emg_alarm != 1) return one("Emergency Alarm.................... Disabled");
    return one(r.emg_alarm_silent == 1 ? "Emergency Alarm.................... Silent"
                                       : "Emergency Alarm.................... Non_Silent");
  });
  set("emrg_ptt_id_enable", [](const SysRef& v) {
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
  set("emrg_retry_ctr", [](const SysRef& v) {
    const int16_t n = v.rec().emg_retries;
    if (n > 9) return one("Emergency Retry Counter............ ????");
    if (n == 0) return one("Emergency Retry Counter............ Unlimited");
    return one("Emergency Retry Counter............ " + left_text(n, 4));
  });
  set("emrg_default_subfleet", [](const SysRef& v) {
    const int16_t s = v.rec().emg_subfleet;
    if (s == 0) return one("Emergency Default Subfleet......... Fleetwide");
    if (s > 15) return one("Emergency Default Subfleet......... ???");
    return one("Emergency Default Subfleet......... " + print_hex(s, 3));
  });
  set("emrg_default_size_code", [](const SysRef& v) {
    return one("Emergency Default Size Code........ " +
               std::string(1, size_code_letter(v.rec().emg_size_code)));
  });
  set("emrg_default_fleet", [](const SysRef& v) {
    return one("Emergency Default Fleet............ " + print_hex(v.rec().emg_fleet_id, 3));
  });
  set("emrg_default_indiv_id", [](const SysRef& v) {
    return one("Emergency Default Indiv ID......... " + print_hex(v.rec().emg_indiv_id, 3));
  });
}

}  // namespace

// ---- Lists ----------------------------------------------------------------------

Verdict keys_only() { return Verdict::reject(keys_only_why); }

std::string typed_text(std::string_view typed) {
  std::string t = trim(typed);
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

const Choices& subfleet_choices(int max, bool dyn) {
  static std::array<std::unique_ptr<Choices>, 34> lists;
  max = std::max(0, std::min(max, 16));
  auto& l = lists[static_cast<std::size_t>(max * 2 + (dyn ? 1 : 0))];
  if (!l) {
    l = std::make_unique<Choices>(Choices{{}, "?????????", 1});
    for (int k = 1; k <= max; ++k) l->items.push_back({k, left_text(k, 9)});
    l->items.push_back({disabled, dyn ? "DYNAMIC  " : "DISABLED "});
    l->items.push_back({0, "FLEETWIDE"});
  }
  return *l;
}

const Choices& emergency_subfleet_choices(int limit) {
  static std::array<std::unique_ptr<Choices>, 17> lists;
  limit = std::max(0, std::min(limit, 16));
  auto& l = lists[static_cast<std::size_t>(limit)];
  if (!l) {
    l = std::make_unique<Choices>(Choices{{{0, "FLEETWIDE"}}, "?????????", 1});
    for (int k = 1; k <= limit; ++k) l->items.push_back({k, left_text(k, 9)});
    l->items.push_back({disabled, "DISABLED "});
  }
  return *l;
}

// ---- Conversions ----------------------------------------------------------------

const Band* band_of(int channel_type) {
  if (channel_type == 0) return &standard;
  if (channel_type == 1) return &splinter;
  return nullptr;
}

std::string freq_text(int n, int channel_type) {
  const Band* b = band_of(channel_type);
  if (!b) return "????????";
  return platform::fixed_text(b->base + channel_spacing * n, 4, 8);
}

std::string mhz_text(int n, int channel_type) {
  const Band* b = band_of(channel_type);
  if (!b) return "????????";
  // In tenths of kHz, so the four decimals are exact.
  const long tenth_khz = std::lround(b->base * 10000) + 250L * n;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld.%04ld", tenth_khz / 10000, tenth_khz % 10000);
  return buf;
}

std::optional<int> channel_of(std::string_view text, int channel_type) {
  const Band* b = band_of(channel_type);
  const auto f = platform::parse_fixed(text);
  if (!b || !f) return std::nullopt;
  return static_cast<int>(std::lround((*f - b->base) / channel_spacing));
}

Verdict check_frequency(double v, int channel_type) {
  const Band& b = band_of(channel_type) ? *band_of(channel_type) : standard;
  if (!platform::to_receive_band({b.low, b.gap_top, b.base, b.high}, v))
    return Verdict::reject(b.range_why, "WITH A SPACING OF 0.0250");
  const double w = (&b == &standard ? v : v + 0.0125) / channel_spacing;
  if (std::fabs((w - std::floor(w)) - 0.5) > 0.00001)
    return Verdict::reject("THE SPACING SHOULD BE 0.0250");
  return Verdict::accept(platform::fixed_text(v, 4, 8));
}

Verdict check_channel_text(std::string_view typed, int channel_type) {
  const auto v = platform::parse_fixed(typed);
  if (!v) return Verdict::reject("FIELD SHOULD BE A NUMBER");
  return check_frequency(*v, channel_type);
}

std::string size_letter(int size_code) {
  if (size_code < 0 || size_code > 16 || size_code == 11 || size_code == 13 || size_code == 15)
    return "?";
  return std::string(1, static_cast<char>('A' + size_code));
}

bool typed_size_letter(char c) { return typed_letters.find(c) != std::string_view::npos; }

std::optional<int> size_index(std::string_view text) {
  const std::string t = trim(text);
  if (t.empty() || !typed_size_letter(t[0])) return std::nullopt;
  return t[0] - 'A';
}

Verdict check_size_text(std::string_view typed) {
  const std::string t = trim(typed);
  if (t.empty() || !typed_size_letter(t[0]))
    return Verdict::reject("SIZE CODE SHOULD BE ONE OF", "A .. K OR M OR O OR Q");
  return Verdict::accept(t.substr(0, 1));
}

int max_subfleet(int size_code) { return largest_subfleet(size_code); }

std::string tone_text(int code) {
  if (code < 0 || code > 7) return "????????";
  return "(" + std::string(tones[static_cast<std::size_t>(code)]) + ")";
}

std::string tone_hz(int code) {
  if (code < 0 || code > 7) return "??????";
  return tones[static_cast<std::size_t>(code)];
}

std::string call_alert_text(long call_alert_id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06ld", call_alert_id % 1000000);
  return buf;
}

std::optional<std::string> derived_call_alert(std::string_view size, std::string_view fleet,
                                              std::string_view indiv) {
  const auto s = size_index(size);
  const auto f = parse_hex(fleet);
  const auto i = parse_hex(indiv);
  if (!s || !f || !i) return std::nullopt;
  const uint16_t word = encode_unit_id(*s, static_cast<int>(*f), static_cast<int>(*i));
  return call_alert_text(call_alert_of(*s, word));
}

std::optional<Inconsistency> fleet_map_rule(std::string_view size, std::string_view fleet,
                                            std::string_view indiv) {
  const auto i = parse_hex(indiv);
  const FleetMap r =
      check_fleet_map(fleet, size.empty() ? '?' : size[0], i ? static_cast<int>(*i) : -1);
  if (r == FleetMap::consistent) return std::nullopt;
  Inconsistency out;
  if (r == FleetMap::invalid_size_code) {
    out.why1 = "Invalid Size code in Code Plug";
    out.why2 = "Change it to a valid value";
  } else {
    out.why1 = "Size code,Fleet id and Indiv id";
    out.why2 = "not consistent with one another";
  }
  out.warning = {"           Size code, Fleet id and Indiv id",
                 "           not consistent with one another. ",
                 "           The changes made in this screen  ", "           will be lost !!!."};
  out.key = "size_code";
  return out;
}

std::optional<Inconsistency> leaving_rule(Section s, const TextOf& text) {
  if (s == Section::general) {
    if (trim(text("valid_system")) != "Y") return std::nullopt;
    return fleet_map_rule(text("size_code"), text("fleet"), text("individ_id"));
  }
  if (s != Section::emergency) return std::nullopt;
  const std::string type = text("emrg_type"), call = text("emrg_call_enable"),
                    alarm = text("emrg_alarm"), size = text("emrg_default_size_code"),
                    fleet = text("emrg_default_fleet"), sub = text("emrg_default_subfleet"),
                    indiv = text("emrg_default_indiv_id");
  return emergency_rule({type, call, alarm, size, fleet, sub, indiv});
}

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
  const auto n = parse_decimal(sub);
  const bool sub_ok = !sub.starts_with("?") && (!n || *n <= max_subfleet(*size));
  if (map_ok && sub_ok) return std::nullopt;
  return address;
}

// ---- Sections and rows --------------------------------------------------------------

std::string_view section_key(Section s) {
  switch (s) {
    case Section::general:
      return "general";
    case Section::failsoft:
      return "failsoft";
    case Section::subfleets:
      return "subfleets";
    case Section::emergency:
      return "emergency";
  }
  return {};
}

std::string_view section_title(Section s) {
  switch (s) {
    case Section::general:
      return "GENERAL SYSTEM FEATURES";
    case Section::failsoft:
      return "FAILSOFT OPTIONS";
    case Section::subfleets:
      return "SUBFLEET LISTS";
    case Section::emergency:
      return "EMERGENCY OPTIONS";
  }
  return {};
}

bool section_present(Section s, const State& cp) {
  return s != Section::emergency || has_feature(cp.model_text, Feature::emergency_screen);
}

std::string key_of(std::string_view label) {
  std::string k;
  bool gap = false;
  for (char c : label) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (gap && !k.empty()) k += '_';
      gap = false;
      k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      gap = true;
    }
  }
  return k;
}

std::string Row::allowed(const SysRef& s) const {
  std::string out = values_allowed(s);
  if (note)
    if (const std::string n = note(s); !n.empty()) out += (out.empty() ? "" : "; ") + n;
  return out;
}

Verdict Row::take(const SysRef& s, std::string_view typed) const {
  const std::string t = typed_text(typed);
  if (!check) return keys_only();
  if (static_cast<int>(t.size()) <= width) return check(s, t);
  if (Verdict v = check(s, t); !v.accepted) return v;
  // The field's rule refuses what does not fit in it, where it has words.
  if (codec == Codec::hex || codec == Codec::decimal || codec == Codec::size_letter)
    if (Verdict v = check(s, ""); !v.accepted) return v;
  return Verdict::reject("AT MOST " + std::to_string(width) + " CHARACTERS FIT");
}

std::string Row::values_allowed(const SysRef& s) const {
  const Choices* list = choices_for ? choices_for(s) : choices;
  if (list) {
    std::string out;
    for (const Choice& c : list->items)
      out += (out.empty() ? "" : ", ") + std::string(trim_right(c.text));
    return out;
  }
  switch (codec) {
    case Codec::hex:
      return std::to_string(digits) + " hex digits";
    case Codec::decimal:
      return std::to_string(lo) + " .. " + std::to_string(hi);
    case Codec::channel: {
      const Band* b = band_of(s.rec().channel_type);
      return b ? "MHz " + platform::fixed_text(b->base, 4, 8) + " .. " +
                     platform::fixed_text(b->high, 4, 8) + ", spacing 0.0250"
               : "MHz";
    }
    case Codec::size_letter:
      return "A .. K, M, O, Q";
    case Codec::derived:
      return "derived, read only";
    case Codec::choice:
      break;
  }
  return {};
}

const std::vector<Row>& system_rows() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> r;
    general_rows(r);
    failsoft_rows(r);
    subfleet_rows(r);
    emergency_rows(r);
    add_printouts(r);
    return r;
  }();
  return rows;
}

const Row* find_row(std::string_view key) {
  for (const Row& r : system_rows())
    if (r.key == key) return &r;
  return nullptr;
}

const Row& row(std::string_view key) {
  if (const Row* r = find_row(key)) return *r;
  throw std::logic_error("no schema row " + std::string(key));
}

std::vector<ShownSection> shown(State& cp, int n) {
  std::vector<ShownSection> out;
  const SysRef v{&cp, n};
  for (Section s : sections) {
    if (!section_present(s, cp)) continue;
    ShownSection sec{s, std::string(section_title(s)), {}};
    for (const Row& r : system_rows()) {
      if (r.section != s || r.label.empty() || !r.on_model(cp)) continue;
      if (r.shown && !r.shown(v)) continue;
      std::string value(trim_right(fit(r.text(v), r.width)));
      if (value.empty()) continue;
      sec.values.push_back({&r, std::move(value)});
    }
    out.push_back(std::move(sec));
  }
  return out;
}

std::vector<const Row*> printout_rows(Section s) {
  static const std::vector<std::string_view> general = {
      "system_id",      "size_code",       "fleet",          "individ_id",     "univ_sys_id",
      "call_alert_id",  "talk_permit",     "channel_type",   "trunking_type",  "20_channels",
      "timeout_timer",  "connect_tone_hz", "phone_enable",   "call_alert_dec", "control_chan_1",
      "control_chan_2", "control_chan_3",  "control_chan_4", "fast_access",    "dynamic_regroup"};
  static const std::vector<std::string_view> emergency = {"emrg_type",
                                                          "emrg_console_ack_reqd",
                                                          "emrg_call_enable",
                                                          "emrg_alarm",
                                                          "emrg_ptt_id_enable",
                                                          "emrg_retry_ctr",
                                                          "emrg_default_subfleet",
                                                          "emrg_default_size_code",
                                                          "emrg_default_fleet",
                                                          "emrg_default_indiv_id"};
  std::vector<const Row*> out;
  if (s == Section::general || s == Section::emergency) {
    for (std::string_view k : s == Section::general ? general : emergency) out.push_back(&row(k));
    return out;
  }
  for (const Row& r : system_rows())
    if (r.section == s && r.printed) out.push_back(&r);
  return out;
}

int switch_positions(const Model* m) {
  if (!m) return 6;
  int n = 0;
  for (uint8_t e : m->letter_entries) n += e != 0;
  return m->six_position ? 6 : n == 1 ? 1 : 3;
}

void set_validity_markers(sys_rec& r, bool in_use) {
  if (in_use) {
    r.block_marker = layout::sys::in_use_marker;
    r.block_length = layout::sys::in_use_length;
  } else {
    r.block_marker = 0;
  }
}

bool vco_spread_fits(const rab& r) {
  const auto [low, high] = std::minmax_element(r.vco.begin(), r.vco.end());
  return *high - *low <= max_vco_spread;
}

void new_system_defaults(State& cp, int n) {
  sys_rec& r = cp.rdb[n];
  r.system_no = static_cast<int16_t>(n);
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
  for (auto& c : r.failsoft_sub_chan) c = disabled;
  for (auto& c : r.subfleet) c = disabled;
  r.emg_call = 0;
  r.emg_alarm = 0;
  r.emg_tactical = 0;
  r.emg_console_ack = 0;
  r.emg_ptt_id = 0;
  r.emg_retries = 1;
  r.emg_size_code = 0;
  r.emg_fleet_id = 0;
  r.emg_indiv_id = 0;
  r.emg_subfleet = disabled;
  if (has_feature(cp.model_text, Feature::call_alert_enc)) cp.call_alert_encode = 0;
}

std::string default_text(const Row& row, const State& cp, int n) {
  State fresh = cp;
  new_system_defaults(fresh, n);
  mark_in_use(fresh, n);
  return std::string(trim_right(fit(row.text({&fresh, n}), row.width)));
}

const std::vector<RadioRow>& radio_rows() {
  static const std::vector<RadioRow> rows = [] {
    namespace R = layout::rcb;
    std::vector<RadioRow> out;
    auto identity = [&out](std::string key, std::string name, std::vector<layout::Field> bits,
                           std::function<std::string(const State&)> text) {
      RadioRow r;
      r.key = std::move(key);
      r.name = std::move(name);
      r.section = RadioSection::identity;
      r.bits = std::move(bits);
      r.read_only = true;
      r.text = std::move(text);
      out.push_back(std::move(r));
    };
    identity("model", "Model Number", {{layout::model_code_at, 7, 0}},
             [](const State& cp) { return cp.model_text; });
    identity("serial", "Serial Number", {{layout::serial_at, 7, 0}},
             [](const State& cp) { return cp.codeplug_serial; });
    identity("software_version", "Radio Software Version", {},
             [](const State& cp) { return cp.radio_sw_version; });
    {
      RadioRow r;
      r.key = "call_alert_encode";
      r.name = "CALL ALERT ENCODE";
      r.section = RadioSection::trunking;
      r.bits = {{static_cast<uint16_t>(layout::rsb::three_entry_at + 1), 5, 4}};
      r.feature = Feature::call_alert_enc;
      r.has_feature = true;
      r.text = [](const State& cp) { return yes_no.text_of(cp.call_alert_encode); };
      r.store = [](State& cp, const std::string& t) {
        if (auto c = yes_no.code_of(t)) cp.call_alert_encode = *c;
      };
      r.check = [](const std::string& t) { return list_rule(yes_no, t); };
      out.push_back(std::move(r));
    }
    auto softpot = [&out](std::string key, std::vector<layout::Field> bits, long hi,
                          std::function<int16_t&(rab&)> at) {
      RadioRow r;
      r.name = softpot_name(key);
      r.key = std::move(key);
      r.section = RadioSection::softpots;
      r.bits = std::move(bits);
      r.lo = 0;
      r.hi = hi;
      r.softpot = at;
      r.text = [at](const State& cp) {
        rab values = cp.cur_rab;
        return std::to_string(at(values));
      };
      r.store = [at](State& cp, const std::string& t) {
        if (auto n = parse_decimal(t)) at(cp.cur_rab) = static_cast<int16_t>(*n);
      };
      r.check = [hi](const std::string& t) {
        const auto v = parse_decimal(t);
        if (v && *v >= 0 && *v <= hi) return Verdict::accept(std::to_string(*v));
        return Verdict::reject("FIELD SHOULD BE ONE OF", "0 .. " + std::to_string(hi));
      };
      out.push_back(std::move(r));
    };
    for (int k = 1; k <= 4; ++k)
      softpot("vco_bandsplit_" + std::to_string(k),
              {R::vco_base, R::vco_offsets[static_cast<std::size_t>(k - 1)]}, 31,
              [k](rab& r) -> int16_t& { return r.vco[k]; });
    softpot("phase", {R::phase}, 15, [](rab& r) -> int16_t& { return r.phase; });
    softpot("volume", {R::volume}, 255, [](rab& r) -> int16_t& { return r.volume; });
    softpot("tx_data", {R::tx_data}, 15, [](rab& r) -> int16_t& { return r.tx_data; });
    softpot("tx_dtmf", {R::tx_dtmf}, 15, [](rab& r) -> int16_t& { return r.tx_dtmf; });
    softpot("tx_high_speed", {R::tx_hispeed}, 15, [](rab& r) -> int16_t& { return r.tx_hispeed; });
    softpot("tx_connect_tone", {R::tx_connect}, 15,
            [](rab& r) -> int16_t& { return r.tx_connect; });
    return out;
  }();
  return rows;
}

const RadioRow* find_radio_row(std::string_view key) {
  for (const RadioRow& r : radio_rows())
    if (r.key == key) return &r;
  return nullptr;
}

}  // namespace codeplug::schema
