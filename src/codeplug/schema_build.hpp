#pragma once
// codeplug/schema_build.hpp: what the schema's section files share to build
// their rows: the value lists, the rules of typed texts, the row builders and
// the printout's words.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codeplug/fleetmap.hpp"
#include "codeplug/schema.hpp"
#include "platform/text.hpp"

namespace codeplug::schema::build {

namespace S = layout::sys;
using platform::left_text;
using platform::parse_decimal;
using platform::parse_hex;
using platform::trim;
using platform::trim_right;
using platform::zero_filled;

inline std::string fit(std::string t, int width) {
  t.resize(static_cast<std::size_t>(width), ' ');
  return t;
}

// The name of a label: without leading blanks and trailing leader dots.
inline std::string name_of(std::string_view label) {
  const auto end = label.find_last_not_of(". ");
  if (end == std::string_view::npos) return {};
  const auto start = label.find_first_not_of(' ');
  return std::string(label.substr(start, end - start + 1));
}

// ---- The lists ----------------------------------------------------------------

inline const Choices yes_no{{{1, "Y"}, {0, "N"}}, "?", 0};
inline const Choices univ_list{{{1, "SYS #1 "},
                                {2, "SYS #2 "},
                                {3, "SYS #3 "},
                                {4, "SYS #4 "},
                                {5, "SYS #5 "},
                                {6, "SYS #6 "},
                                {0, "CUR-SYS"}},
                               "???????",
                               1};
inline const Choices talk_list{{{1, "TONE  "}, {2, "SILENT"}}, "??????", 2};
inline const Choices channel_list{{{0, "STANDARD"}, {1, "SPLINTER"}}, "????????", 1};
// Trunking type * 10 + PTT ID flag.
inline const Choices trunk_ptt_list{
    {{11, "PTT ID "}, {10, "MESSAGE"}, {20, "TRANS  "}}, "???????", 11};
inline const Choices trunk_list{{{10, "MESSAGE"}, {20, "TRANS  "}}, "???????", 10};
inline const Choices channels_list{{{20, "Y"}, {5, "N"}}, "?", 5};
inline const Choices tone_list{
    {{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5"}, {6, "6"}, {7, "7"}}, "?", {}};
inline const Choices fast_list{{{2, "FORCED  "}, {1, "DISABLED"}, {3, "INIT_RX "}}, "????????", 1};

inline constexpr int fs_none = 0, fs_by_fleet = 1, fs_by_subfleet = 2;
inline const Choices failsoft_subfleet_list{
    {{fs_none, "NONE       "}, {fs_by_fleet, "BY FLEET   "}, {fs_by_subfleet, "BY SUBFLEET"}},
    "???????????",
    {}};
inline const Choices failsoft_fleet_list{
    {{fs_none, "NONE       "}, {fs_by_fleet, "BY FLEET   "}}, "???????????", {}};

inline constexpr int tact = 1, nontact = 0, emg_none = 9;
inline const Choices emg_type_list{
    {{tact, "TACT   "}, {nontact, "NONTACT"}, {emg_none, "NONE   "}}, "???????", nontact};
inline constexpr int silent = 1, non_silent = 0, alarm_off = 2;
inline const Choices alarm_list{
    {{silent, "SILENT    "}, {non_silent, "NON-SILENT"}, {alarm_off, "DISABLED  "}},
    "??????????",
    non_silent};
inline const Choices retry_list = [] {
  Choices c{{{0, "UNLIMITED"}}, "?????????", 1};
  for (int k = 1; k <= 9; ++k) c.items.push_back({k, left_text(k, 9)});
  return c;
}();

inline const Choices& trunk_list_of(const SysRef& v) {
  return v.has(Feature::ptt_id_trunking) ? trunk_ptt_list : trunk_list;
}
inline const Choices& failsoft_list_of(const SysRef& v) {
  return v.has(Feature::failsoft_by_subfleet) ? failsoft_subfleet_list : failsoft_fleet_list;
}

inline int trunk_code(const sys_rec& r) {
  if ((r.trunking_type == 1 && r.ptt_id <= 1) || (r.trunking_type == 2 && r.ptt_id == 0))
    return r.trunking_type * 10 + r.ptt_id;
  return -1;
}

inline bool emergency_in_use(const sys_rec& r) { return r.emg_call != 0 || r.emg_alarm == 1; }

// ---- Rules --------------------------------------------------------------------

inline Verdict hex3_rule(const std::string& typed) {
  const std::string t = trim(typed);
  if (t.size() == 3 && parse_hex(t)) return Verdict::accept(t);
  return Verdict::reject("FIELD SHOULD BE A 3 DIGIT", "HEX NUMBER");
}

inline Verdict system_id_rule(const std::string& typed) {
  const std::string t = trim(typed);
  if (t.size() != 4 || !parse_hex(t))
    return Verdict::reject("SYSTEM ID SHOULD BE A 4 DIGIT", "HEX NUMBER");
  if (t[2] < '0' || t[2] > '3')
    return Verdict::reject("THE THIRD HEX DIGIT SHOULD BE", "ONE OF 0 .. 3  ");
  return Verdict::accept(t);
}

// A value of a list: one of its texts (for a text form of the codeplug; the
// screens take none typed).
inline Verdict list_rule(const Choices& list, const std::string& typed) {
  if (auto c = list.code_of(trim(typed))) return Verdict::accept(list.text_of(*c));
  std::string texts;
  for (const Choice& c : list.items)
    texts += (texts.empty() ? "" : ", ") + std::string(trim_right(c.text));
  return Verdict::reject("FIELD SHOULD BE ONE OF", texts);
}

// ---- Row builders -------------------------------------------------------------------

inline Row base(std::string label, Section s, Codec c, int width, bool typed,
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

inline Row with_feature(Row r, Feature f) {
  r.feature = f;
  r.has_feature = true;
  return r;
}

inline layout::Field byte_at(uint16_t offset) { return {offset, 7, 0}; }

// A code kept in a member of the record.
template <class M>
Kept member(M sys_rec::*m, std::optional<int> fresh, std::optional<BitCodec> bits = {}) {
  return {[m](const sys_rec& r) { return static_cast<int>(r.*m); },
          [m](sys_rec& r, int c) { r.*m = static_cast<M>(c); }, fresh, std::move(bits)};
}
// The code in its bits as it is; a flag read as its bit and written as set
// when not 0.
inline BitCodec plain(layout::Field f) { return {{{f, 0}}, {}, {}, {}}; }
inline BitCodec flag_bits(layout::Field f) { return {{{f, 0}}, {0, 1}, {}, 1}; }

// The printout's words.
inline std::string print_hex(long v, int w) {
  char b[32];
  std::snprintf(b, sizeof b, "%0*lX", w, static_cast<unsigned long>(v < 0 ? 0 : v));
  return b;
}
// A channel in MHz, 14 characters; the standard raster unless splinter.
inline std::string print_mhz(int channel, int channel_type) {
  std::string t = mhz_text(channel, channel_type == 1 ? 1 : 0);
  t.resize(14, ' ');
  return t;
}
using Lines = std::vector<std::string>;
inline Lines one(std::string s) { return {std::move(s)}; }
inline void prints(Row& r, int place, std::function<Lines(const SysRef&)> f) {
  r.printed = std::move(f);
  r.print_place = place;
}

// A code of a fixed list, read and written through get and set.
template <class Get, class Set>
inline Row choice_row(std::string label, Section s, std::vector<layout::Field> bits,
                      const Choices& list, Get get, Set set) {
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
inline Row flag_row(std::string label, Section s, layout::Field bit, uint8_t sys_rec::*m) {
  Row r = choice_row(
      std::move(label), s, {bit}, yes_no, [m](const sys_rec& rec) { return rec.*m ? 1 : 0; },
      [m](sys_rec& rec, int c) { rec.*m = static_cast<uint8_t>(c); });
  r.kept = {member(m, 0, flag_bits(bit))};
  return r;
}

// Hexadecimal of digits digits.
template <class M>
inline Row hex_row(std::string label, Section s, std::vector<layout::Field> bits, M sys_rec::*m,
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
inline Row size_row(std::string label, Section s, std::vector<layout::Field> bits,
                    int16_t sys_rec::*m, bool question_mark_when_invalid) {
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
inline Row alert_row(std::string label, int bit) {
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
inline Row channel_row(std::string label, Section s, std::vector<layout::Field> bits, Get get,
                       Set set) {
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
inline std::function<std::string(const SysRef&)> fleet_note(int16_t sys_rec::*size) {
  return [size](const SysRef& v) {
    const std::string letter = size_letter(v.rec().*size), d = fleet_digits_text(letter[0]);
    return d.empty() ? std::string() : "with size code " + letter + ": " + d;
  };
}
inline std::function<std::string(const SysRef&)> indiv_note(int16_t sys_rec::*size) {
  return [size](const SysRef& v) {
    const std::string letter = size_letter(v.rec().*size), d = indiv_range_text(letter[0]);
    return d.empty() ? std::string() : "with size code " + letter + ": " + d;
  };
}

// The rows of each section, in the order of its screen.
void general_rows(std::vector<Row>& rows);
void failsoft_rows(std::vector<Row>& rows);
void subfleet_rows(std::vector<Row>& rows);
void emergency_rows(std::vector<Row>& rows);

}  // namespace codeplug::schema::build
