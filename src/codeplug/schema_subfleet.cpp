// codeplug/schema_subfleet.cpp: the values of the subfleet screen.
#include "codeplug/schema_build.hpp"

namespace codeplug::schema::build {

namespace {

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

}  // namespace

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
    // A model we do not know is printed with six positions.
    r.printed_always = true;
    r.printed = [p](const SysRef& v) -> Lines {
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
    };
    rows.push_back(std::move(r));
  }
}

}  // namespace codeplug::schema::build
