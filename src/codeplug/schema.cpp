#include "codeplug/schema.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>

#include "codeplug/fleetmap.hpp"
#include "codeplug/schema_build.hpp"
#include "platform/text.hpp"

namespace codeplug::schema {

namespace {

constexpr Band band(const vocab::BandPlan& b, const char* range_why) {
  return {b.low, b.gap_top, b.base, b.high, range_why};
}
constexpr Band standard = band(vocab::standard_band, "THE RANGE IS 851.0125 .. 869.9875");
constexpr Band splinter = band(vocab::splinter_band, "THE RANGE IS 851.0000 .. 869.9750");
constexpr std::string_view typed_letters = "ABCDEFGHIJKMOQ";
constexpr std::array<const char*, 8> tones = {"105.88", " 76.60", " 83.72", " 90.00",
                                              " 97.30", "116.13", "128.57", "138.46"};

}  // namespace

using namespace build;

// ---- Conversions ----------------------------------------------------------------

const Band* band_of(int channel_type) {
  // Types other than 0 and 1 have no band; callers must handle the null pointer, by question
  // marks, an empty result or, in check_frequency, the standard band.
  if (channel_type == 0) return &standard;
  if (channel_type == 1) return &splinter;
  return nullptr;
}

std::string freq_text(int n, int channel_type) {
  const Band* b = band_of(channel_type);
  if (!b) return "????????";
  // Channel numbers count upward from the band's base, so channel 40 lies 1.0000 MHz above it. No
  // limit is put on n.
  return platform::fixed_text(b->base + channel_spacing * n, 4, 8);
}

std::string mhz_text(int n, int channel_type) {
  const Band* b = band_of(channel_type);
  if (!b) return "????????";
  // In tenths of kHz, so the four decimals are exact.
  const long tenth_khz = std::lround(b->base * 10000) + 250L * n;
  char buf[32];
  // The remainder is padded with zeros to four digits: 8510125 becomes "851.0125", where a plain
  // number would give "851.125".
  std::snprintf(buf, sizeof buf, "%ld.%04ld", tenth_khz / 10000, tenth_khz % 10000);
  return buf;
}

std::optional<int> channel_of(std::string_view text, int channel_type) {
  const Band* b = band_of(channel_type);
  const auto f = platform::parse_fixed(text);
  if (!b || !f) return std::nullopt;
  // Rounding to the nearest channel absorbs small errors of the floating point division. It also
  // means that an off-raster frequency is moved to a channel without notice, and the result may
  // lie outside 0 to 1023, so the text must have passed check_channel_text.
  return static_cast<int>(std::lround((*f - b->base) / channel_spacing));
}

Verdict check_frequency(double v, int channel_type) {
  const Band& b = band_of(channel_type) ? *band_of(channel_type) : standard;
  if (!vocab::to_receive_band({b.low, b.gap_top, b.base, b.high}, v))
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
  // The indexes 11, 13 and 15 are L, N and P, which also cannot be typed, so what is shown here
  // can always be typed back except for "?".
  if (size_code < 0 || size_code > 16 || size_code == 11 || size_code == 13 || size_code == 15)
    return "?";
  return std::string(1, static_cast<char>('A' + size_code));
}

bool typed_size_letter(char c) { return typed_letters.find(c) != std::string_view::npos; }

std::optional<int> size_index(std::string_view text) {
  const std::string t = trim(text);
  // Only the first character counts, and it must be a capital. The empty text is tested first
  // because t[0] is read after it.
  if (t.empty() || !typed_size_letter(t[0])) return std::nullopt;
  return t[0] - 'A';
}

Verdict check_size_text(std::string_view typed) {
  const std::string t = trim(typed);
  if (t.empty() || !typed_size_letter(t[0]))
    return Verdict::reject("SIZE CODE SHOULD BE ONE OF", "A .. K OR M OR O OR Q");
  // Keeps just the letter, in step with size_index, which ignores the rest.
  return Verdict::accept(t.substr(0, 1));
}

int max_subfleet(int size_code) { return largest_subfleet(size_code); }

std::string tone_text(int code) {
  // The range test protects the table index; the text for a bad code has the same eight characters
  // as a good one.
  if (code < 0 || code > 7) return "????????";
  return "(" + std::string(tones[static_cast<std::size_t>(code)]) + ")";
}

std::string tone_hz(int code) {
  if (code < 0 || code > 7) return "??????";
  return tones[static_cast<std::size_t>(code)];
}

std::string call_alert_text(long call_alert_id) {
  char buf[16];
  // The remainder keeps the number to six digits and so within the buffer. The highest ID, 266239,
  // is not changed by it.
  std::snprintf(buf, sizeof buf, "%06ld", call_alert_id % 1000000);
  return buf;
}

std::optional<std::string> derived_call_alert(std::string_view size, std::string_view fleet,
                                              std::string_view indiv) {
  const auto s = size_index(size);
  const auto f = parse_hex(fleet);
  const auto i = parse_hex(indiv);
  // One unreadable part is enough to give no ID, so a half-typed address yields nothing instead of
  // a wrong number.
  if (!s || !f || !i) return std::nullopt;
  // The subfleet is left at 0, as the ID does not contain it. With size Q and individual 001 the
  // word is 1 and the ID is 16 * 16384 + 1 = 262145.
  const uint16_t word = encode_unit_id(*s, static_cast<int>(*f), static_cast<int>(*i));
  return call_alert_text(call_alert_of(*s, word));
}

std::optional<Inconsistency> fleet_map_rule(std::string_view size, std::string_view fleet,
                                            std::string_view indiv) {
  const auto i = parse_hex(indiv);
  // An empty size becomes '?' and an unreadable individual ID becomes -1, so check_fleet_map
  // always gets a value and does the judging. No result from this function means that the three
  // agree.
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
  // Reached only for a value outside the enumeration. With no default case a compiler can warn
  // when a section is added and not handled here.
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
  // The emergency section is the only one that depends on the model.
  return s != Section::emergency || has_feature(cp.model_text, Feature::emergency_screen);
}

std::string key_of(std::string_view label) {
  std::string k;
  // A run of other characters becomes one underscore, written only when a further letter or digit
  // follows, so a key neither starts nor ends with one: "CONTROL CHAN #1.." gives control_chan_1.
  bool gap = false;
  for (char c : label) {
    // The cast is needed because isalnum is undefined for negative char values.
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

std::vector<std::string> Row::print_lines(const SysRef& s) const {
  if (!printed || (has_feature && !s.has(feature))) return {};
  if (!printed_always && shown && !shown(s)) return {};
  return printed(s);
}

int BitCodec::decode(const uint8_t* block) const {
  int raw = 0;
  for (const Part& p : parts) raw |= p.field.get(block) << p.shift;
  if (codes.empty()) return raw;
  return raw < static_cast<int>(codes.size()) ? codes[static_cast<std::size_t>(raw)] : raw;
}

void BitCodec::encode(uint8_t* block, int code) const {
  std::optional<int> raw;
  if (codes.empty()) raw = code;
  for (std::size_t i = 0; i < codes.size() && !raw; ++i)
    if (codes[i] == code) raw = static_cast<int>(i);
  for (const auto& [c, r] : also)
    if (!raw && c == code) raw = r;
  if (!raw) raw = otherwise;
  if (!raw) return;
  for (const Part& p : parts) p.field.set(block, *raw >> p.shift);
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

namespace {

// The table; a test's rows are added at its end.  Room is kept for them, so
// the rows never move while a test adds one.
std::vector<Row>& table() {
  static std::vector<Row> rows = [] {
    std::vector<Row> r;
    general_rows(r);
    failsoft_rows(r);
    subfleet_rows(r);
    emergency_rows(r);
    r.reserve(r.size() + 8);
    return r;
  }();
  return rows;
}

}  // namespace

const std::vector<Row>& system_rows() { return table(); }

const Row* find_row(std::string_view key) {
  // Returns the first match, so keys must be unique among the rows.
  for (const Row& r : system_rows())
    if (r.key == key) return &r;
  return nullptr;
}

const Row& row(std::string_view key) {
  if (const Row* r = find_row(key)) return *r;
  // For keys written in the program, where a missing row is a programming error; for keys from
  // outside use find_row and test for null.
  throw std::logic_error("no schema row " + std::string(key));
}

TestRow::TestRow(Row row) {
  std::vector<Row>& rows = table();
  if (rows.size() == rows.capacity()) throw std::logic_error("no room for a test row");
  rows.push_back(std::move(row));
}

TestRow::~TestRow() { table().pop_back(); }

Row held_flag_row(std::string label, Section s, layout::Field bit, int fresh) {
  Row r = base(std::move(label), s, Codec::choice, 1, false, {bit});
  r.choices = &yes_no;
  auto get = [key = r.key](const sys_rec& rec) {
    const auto it = rec.held.find(key);
    return it == rec.held.end() ? 0 : static_cast<int>(it->second);
  };
  auto set = [key = r.key](sys_rec& rec, int c) { rec.held[key] = c; };
  r.kept = {{get, set, fresh, flag_bits(bit)}};
  r.text = [get](const SysRef& v) { return yes_no.text_of(get(v.rec()) ? 1 : 0); };
  r.store = [set](const SysRef& v, const std::string& t) {
    if (auto c = yes_no.code_of(t)) set(v.rec(), *c);
  };
  r.check = [](const SysRef&, const std::string& t) { return list_rule(yes_no, t); };
  r.printed = [get, name = r.name](const SysRef& v) {
    std::string line = name;
    line.resize(35, '.');
    return one(line + " " + (get(v.rec()) ? "Yes" : "No"));
  };
  return r;
}

std::vector<ShownSection> shown(State& cp, int n) {
  std::vector<ShownSection> out;
  // SysRef holds a pointer to a State that can be changed, which is why cp is not const even
  // though this only reads.
  const SysRef v{&cp, n};
  for (Section s : sections) {
    if (!section_present(s, cp)) continue;
    ShownSection sec{s, std::string(section_title(s)), {}};
    for (const Row& r : system_rows()) {
      // The tests on the model and on shown come before text is called, so a value is read only
      // for rows that apply.
      if (r.section != s || r.label.empty() || !r.on_model(cp)) continue;
      if (r.shown && !r.shown(v)) continue;
      // The value is cut to the row's width and then loses its padding. A row left with nothing is
      // dropped, but a section stays in the result even without values.
      std::string value(trim_right(fit(r.text(v), r.width)));
      if (value.empty()) continue;
      sec.values.push_back({&r, std::move(value)});
    }
    out.push_back(std::move(sec));
  }
  return out;
}

std::vector<const Row*> printout_rows(Section s) {
  std::vector<const Row*> out;
  for (const Row& r : system_rows())
    if (r.section == s && r.printed) out.push_back(&r);
  const auto place = [](const Row* r) {
    return r->print_place > 0 ? r->print_place : std::numeric_limits<int>::max();
  };
  std::stable_sort(out.begin(), out.end(),
                   [&place](const Row* a, const Row* b) { return place(a) < place(b); });
  return out;
}

int switch_positions(const Model* m) {
  // An unknown model counts as six positions, in agreement with the six subfleet lines of the
  // printout.
  if (!m) return 6;
  int n = 0;
  for (uint8_t e : m->letter_entries) n += e != 0;
  // The six-position mark decides first. Otherwise a single entry in use gives 1 and any other
  // count gives 3.
  return m->six_position ? 6 : n == 1 ? 1 : 3;
}

void set_validity_markers(sys_rec& r, bool in_use) {
  if (in_use) {
    r.block_marker = layout::sys::in_use_marker;
    r.block_length = layout::sys::in_use_length;
  } else {
    // The length is left alone; the marker is the only thing changed when a system goes out of
    // use.
    r.block_marker = 0;
  }
}

void new_system_defaults(State& cp, int n) {
  sys_rec& r = cp.rdb[n];
  r.system_no = static_cast<int16_t>(n);
  for (const Row& row : system_rows())
    for (const Kept& k : row.kept)
      if (k.fresh) k.set(r, *k.fresh);
  // Every subfleet entry switched off, whichever positions the model has.
  for (auto& c : r.subfleet) c = disabled;
  if (has_feature(cp.model_text, Feature::call_alert_enc)) cp.call_alert_encode = 0;
}

std::string default_text(const Row& row, const State& cp, int n) {
  // Works on a copy, so asking for a default does not touch the codeplug. The system is marked in
  // use because otherwise the size code would read "?" and VALID SYSTEM would read N.
  State fresh = cp;
  new_system_defaults(fresh, n);
  mark_in_use(fresh, n);
  return std::string(trim_right(fit(row.text({&fresh, n}), row.width)));
}

}  // namespace codeplug::schema
