#pragma once
// codeplug/schema.hpp: one meaning for every value of the codeplug: for each
// value of a trunked system (every field of the four trunking screens) and
// of the radio (the radio-wide trunking value, the softpots, the identity),
// its stable key, the screen's label, where its bits live, how its text
// reads and is written, the models that have it and the rules a typed text
// must pass, with the screens' own rejection texts.  The screens draw and
// edit these rows; the command line, the printout and any text form of a
// codeplug read them without a screen.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/state.hpp"
#include "vocab/band_plan.hpp"
#include "vocab/choice.hpp"
#include "vocab/verdict.hpp"

namespace codeplug::schema {

// ---- Texts and rules -----------------------------------------------------------

// What a rule says of a typed text, and a value's list: the types the
// screens and the text formats share.
using vocab::Choice;
using Choices = vocab::ChoiceList;
using vocab::Verdict;

// A typed text as a field takes it: without blanks around, letters in
// upper case.
std::string typed_text(std::string_view typed);

inline constexpr const char* keys_only_why = "USE UP OR DOWN KEYS ONLY";
Verdict keys_only();

// ---- The band plan and the shared conversions -------------------------------------

// Channel numbers and MHz for channel type 0 (standard) and 1 (splinter):
// the band plan of the raster and the range message of the screens.
struct Band {
  double low, gap_top, base, high;
  const char* range_why;  // the range message
};
inline constexpr double channel_spacing = vocab::channel_spacing;
const Band* band_of(int channel_type);  // nullptr for another type

// "851.0125": the frequency of channel n, 8 characters with 4 decimals;
// "????????" when it does not fit or the channel type is unknown.
std::string freq_text(int n, int channel_type);
// The frequency of channel n with 4 decimals and nothing around it (the
// printout's form), "????????" for an unknown channel type.
std::string mhz_text(int n, int channel_type);
// The channel number of a frequency text; nothing for a text that is not a
// number or an unknown channel type.
std::optional<int> channel_of(std::string_view text, int channel_type);
// A typed frequency v: moved into the base band (a mobile frequency becomes
// its base pair, values above the band its top, the gap its bottom), then
// checked for range and the 25 kHz raster.
Verdict check_frequency(double v, int channel_type);
// A typed control channel text: a number, then the frequency rule.
Verdict check_channel_text(std::string_view typed, int channel_type);

// The letter of a size code index ("?" for 11, 13, 15 and outside 0 to 16);
// whether a letter is one a size code may be typed as; the index of a size
// code text (nothing for a letter with no row).
std::string size_letter(int size_code);
bool typed_size_letter(char c);
std::optional<int> size_index(std::string_view text);
Verdict check_size_text(std::string_view typed);
// The largest subfleet number of a size code index.
int max_subfleet(int size_code);

// The connect tone codes 0 to 7 and their tones: "(105.88)" as the general
// screen shows it, "105.88" as the printout prints it.
std::string tone_text(int code);
std::string tone_hz(int code);

// The call alert ID of a size code index, fleet and individual ID, as the
// general screen shows it: six digits with leading zeros.
std::string call_alert_text(long call_alert_id);
std::optional<std::string> derived_call_alert(std::string_view size, std::string_view fleet,
                                              std::string_view indiv);

// The subfleet numbers a switch position steps through (1 .. max, DISABLED
// or DYNAMIC, FLEETWIDE), and those of the emergency default subfleet
// (FLEETWIDE, 1 .. limit, DISABLED).
const Choices& subfleet_choices(int max, bool dynamic);
const Choices& emergency_subfleet_choices(int limit);

// ---- The values of a system ---------------------------------------------------------

// One system of a codeplug in memory.
struct SysRef {
  State* cp = nullptr;
  int n = 1;
  sys_rec& rec() const { return cp->rdb[n]; }
  const Model* model() const { return find_model(cp->model_text); }
  bool has(Feature f) const { return has_feature(cp->model_text, f); }
  bool in_use() const { return system_in_use(*cp, n); }
};

// The four trunking screens, as parts of a system.
enum class Section { general, failsoft, subfleets, emergency };
inline constexpr Section sections[] = {Section::general, Section::failsoft, Section::subfleets,
                                       Section::emergency};
std::string_view section_key(Section s);    // "general", "failsoft", "subfleets", "emergency"
std::string_view section_title(Section s);  // "GENERAL SYSTEM FEATURES", ...
// The screen of a section, where the model has it.
bool section_present(Section s, const State& cp);

// How a row's text reads.
enum class Codec {
  hex,          // digits upper-case hexadecimal digits
  decimal,      // a whole number lo to hi
  choice,       // a code of the list
  channel,      // a channel number as MHz by the system's channel type
  size_letter,  // a size code letter
  derived,      // computed from other values, never stored from its text
};

// How a code lies in its bits of the system block: each part a bit field
// holding the code's bits from its shift up.  The raw value of the parts
// reads as a code through codes (empty: the raw value is the code); a code
// is written as the first raw value that reads as it, as also says, or as
// otherwise; a code with none of these leaves the bits as they are.
struct BitCodec {
  struct Part {
    layout::Field field;
    int shift = 0;
  };
  std::vector<Part> parts;
  std::vector<int> codes;
  std::vector<std::pair<int, int>> also;  // code, raw value
  std::optional<int> otherwise;
  int decode(const uint8_t* block) const;
  void encode(uint8_t* block, int code) const;
};

// A code a row keeps in the system's record: where it lives, its code in a
// new system (none: left as it is) and its bits, when the rows pack it
// (none: a step of the packer ties it to other values).
struct Kept {
  std::function<int(const sys_rec&)> get;
  std::function<void(sys_rec&, int)> set;
  std::optional<int> fresh;
  std::optional<BitCodec> bits;
};

struct Row {
  std::string key;    // "system_id": the name in lower case, other runs as "_"
  std::string label;  // as the screen draws it, leader dots included
  std::string name;   // the label without leader dots (reports)
  Section section;
  std::vector<layout::Field> bits;  // in the system block
  Codec codec;
  int width;       // of the screen's text
  bool typed;      // a text is typed (else Up and Down only)
  int digits = 0;  // hex
  long lo = 0, hi = 0;
  const Choices* choices = nullptr;  // fixed list; see choices_for
  Feature feature{};                 // the models that have it; none: every model
  bool has_feature = false;
  // The screen's text of the value, at its width.
  std::function<std::string(const SysRef&)> text;
  // A text into the record; a text that does not read leaves it alone.
  // None for a value no text sets (derived, validity).
  std::function<void(const SysRef&, const std::string&)> store;
  // The rule of a typed text (or of a text imported); none: not typed.
  std::function<Verdict(const SysRef&, const std::string&)> check;
  // Whether the value is shown for the system as it is (besides the model):
  // a failsoft channel only for its failsoft type, and so on.
  std::function<bool(const SysRef&)> shown;
  // The list of the value on this system's model, when it has one.
  std::function<const Choices*(const SysRef&)> choices_for;
  // The codes of the record the value is made of.
  std::vector<Kept> kept;
  // The codeplug printout's lines of the value, in its own words; none for
  // a value it does not print.  Printed only where the model has the value
  // and, unless printed_always, where the system shows it.
  std::function<std::vector<std::string>(const SysRef&)> printed;
  bool printed_always = false;
  // The value's place among the printed values of its section; values
  // without one follow in the order of the rows.
  int print_place = 0;
  // When shown hangs on other values (not on the model): the values it is
  // shown with, in words ("with failsoft BY FLEET"); empty otherwise.
  std::string shown_when;
  // Units and rules beside the allowed values, for system n as it is.
  std::function<std::string(const SysRef&)> note;

  bool on_model(const State& cp) const {
    return !has_feature || codeplug::has_feature(cp.model_text, feature);
  }
  // Allowed values or range in words, with units and rules, for comments
  // beside a value.
  std::string allowed(const SysRef& s) const;
  // A text as the screen's field takes it typed: letters in upper case, no
  // longer than the field (refused in the rule's words where it has some),
  // then the rule.
  Verdict take(const SysRef& s, std::string_view typed) const;
  // The printout's lines of the value for system s as it is.
  std::vector<std::string> print_lines(const SysRef& s) const;

 private:
  std::string values_allowed(const SysRef& s) const;
};

// Every row, in the order of the screens and their fields.
const std::vector<Row>& system_rows();
// Adds a row at the end of the table for as long as the hook lives: a test's
// value over a spare bit, seen by everything that reads the rows.
class TestRow {
 public:
  explicit TestRow(Row row);
  ~TestRow();
  TestRow(const TestRow&) = delete;
  TestRow& operator=(const TestRow&) = delete;
};
// A Y/N value the row holds itself (in sys_rec::held) over one bit of the
// system block, printed as "name... Yes/No".
Row held_flag_row(std::string label, Section s, layout::Field bit, int fresh);
// The row of a key, or nullptr.
const Row* find_row(std::string_view key);
// The same, where a missing key is a program error.
const Row& row(std::string_view key);

// The key of a label: lower case, each run of other characters one "_".
std::string key_of(std::string_view label);

// A value as a report shows it: the row, and its text without trailing
// blanks.
struct Shown {
  const Row* row;
  std::string value;
};
struct ShownSection {
  Section section;
  std::string title;
  std::vector<Shown> values;
};
// The screens the model has, each with the values shown for system n of the
// codeplug as it is (not hidden, with a label and a text).
std::vector<ShownSection> shown(State& cp, int n);

// The values of one printout section in the printout's order.
std::vector<const Row*> printout_rows(Section s);

// The subfleet switch positions the model has (1 for the single subfleet
// number, 6 for a model we do not know).
int switch_positions(const Model* m);

// The records of a system put into use for the first time; on the model
// with the radio-wide call-alert-encode flag that flag is cleared.
void new_system_defaults(State& cp, int n);
// The validity markers of a system as VALID SYSTEM says: in use, the
// block's marker and length; out of use, marker 0 (the length is kept).
void set_validity_markers(sys_rec& r, bool in_use);
// A value's text in a new system n of the codeplug's model.
std::string default_text(const Row& row, const State& cp, int n);

// ---- Rules between values, on the texts a screen (or a text) holds -----------

struct Inconsistency {
  std::string why1, why2;            // the status lines, with a beep
  bool told_when_leaving = false;    // shown also on the way out with Esc
  std::vector<std::string> warning;  // the warning window, from its row 4
  std::string key;                   // the value the cursor goes back to
};

// The general screen's fleet map rule: size code, fleet and individual ID.
std::optional<Inconsistency> fleet_map_rule(std::string_view size, std::string_view fleet,
                                            std::string_view indiv);
inline bool fleet_map_holds(std::string_view size, std::string_view fleet, std::string_view indiv) {
  return !fleet_map_rule(size, fleet, indiv);
}
// The emergency screen's rule: type, call enable and alarm, then the default
// address (size code, fleet, subfleet, individual ID).
struct EmergencyTexts {
  std::string_view type, call, alarm, size, fleet, subfleet, indiv;
};
std::optional<Inconsistency> emergency_rule(const EmergencyTexts& t);
// The rule the screen of a section applies when it is left with changes, on
// the texts its fields hold (text gives a field's text by its row's key):
// the fleet map of a valid system on the general screen, the emergency
// screen's rule; none for the other screens.
using TextOf = std::function<std::string(std::string_view key)>;
std::optional<Inconsistency> leaving_rule(Section s, const TextOf& text);

// ---- The values of the radio -----------------------------------------------------

enum class RadioSection { identity, trunking, softpots };
struct RadioRow {
  std::string key;   // "serial", "vco_bandsplit_1", ...
  std::string name;  // "Serial Number", "VCO bandsplit 1"
  RadioSection section;
  std::vector<layout::Field> bits;  // in the image
  long lo = 0, hi = 0;              // softpots
  bool read_only = false;           // the identity
  Feature feature{};
  bool has_feature = false;
  std::function<std::string(const State&)> text;
  // The value of a softpot in a record (current or original).
  std::function<int16_t&(rab&)> softpot;
  std::function<void(State&, const std::string&)> store;
  std::function<Verdict(const std::string&)> check;
  bool on_model(const State& cp) const {
    return !has_feature || codeplug::has_feature(cp.model_text, feature);
  }
};
const std::vector<RadioRow>& radio_rows();
const RadioRow* find_radio_row(std::string_view key);

// The VCO attenuations of the four bandsplits go into the image as a base and
// offsets of 3 bits: they may lie at most this far apart.
inline constexpr int max_vco_spread = 7;
bool vco_spread_fits(const rab& r);

}  // namespace codeplug::schema
