/*
 * Turns the schema's verdicts and value lists into the form's own types, leaving the rules
 * themselves to the schema.
 */
#include "trunking/values.hpp"

#include <map>
#include <memory>

namespace trunking {

ui::Verdict verdict(const codeplug::schema::Verdict& v) {
  return v.accepted ? ui::Verdict::accept(v.text) : ui::Verdict::reject(v.why1, v.why2);
}

ui::Verdict check_frequency(double v, int channel_type) {
  return verdict(codeplug::schema::check_frequency(v, channel_type));
}

// The cache is keyed by the address of c, so a schema list must stay in place and unchanged after
// its first use.
const ui::ChoiceList& list_of(const codeplug::schema::Choices& c) {
  static std::map<const codeplug::schema::Choices*, std::unique_ptr<ui::ChoiceList>> lists;
  auto& l = lists[&c];
  if (!l) {
    std::vector<ui::Choice> items;
    for (const auto& i : c.items) items.push_back({i.code, i.text});
    l = std::make_unique<ui::ChoiceList>(std::move(items), c.unknown, c.from_unknown);
  }
  return *l;
}

ui::Verdict keys_only(const std::string&) { return verdict(codeplug::schema::keys_only()); }

}  // namespace trunking
