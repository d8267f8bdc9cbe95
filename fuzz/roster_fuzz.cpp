// Arbitrary bytes as a roster, read against a plan of the factory codeplug.  Nothing may crash;
// a roster is refused, each refusal naming a row and why, or read whole: every row its own
// radio with its serial given once; a roster the plan's check takes puts onto a radio's own
// codeplug only what the checks before programming accept.
#include <algorithm>
#include <set>
#include <string>

#include "cli/codeplug_text.hpp"
#include "cli/roster.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "fuzz_target.hpp"
#include "platform/text.hpp"
#include "sim/default_codeplug.hpp"
#include "transfer/passes.hpp"

namespace {

// The factory codeplug of a model, as a radio's read leaves it.
codeplug::State factory(int model) {
  const sim::Memory mem = sim::default_codeplug(model);
  codeplug::Image img;
  std::copy_n(mem.begin(), img.size(), img.begin());
  codeplug::State cp;
  cp.model_text = codeplug::model_text_of_code(img[codeplug::layout::model_code_at]);
  cp.codeplug_image = img;
  codeplug::unpack(cp, img);
  return cp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace cli::text;
  static const codeplug::State base = factory(5);
  static const std::string plan = to_yaml(base, identity_of(base), "the factory codeplug");
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Roster roster;
  const auto refusals = read_roster(bytes, roster);
  for (const RosterRefusal& r : refusals) {
    fuzz_require(r.row >= 1 && !r.why.empty());
    fuzz_require(!r.text().empty());
  }
  if (!refusals.empty()) return 0;
  std::set<std::string> serials;
  int last_row = 1;
  for (const RosterRow& row : roster.rows) {
    fuzz_require(!row.serial.empty() && row.serial == platform::trim(row.serial));
    fuzz_require(serials.insert(row.serial).second);
    fuzz_require(row.row > last_row);
    last_row = row.row;
    for (const auto& [key, value] : row.values)
      fuzz_require(std::find(roster.keys.begin(), roster.keys.end(), key) != roster.keys.end());
    fuzz_require(roster.find(row.serial) == &row);
  }
  if (!check_roster(roster, plan).empty()) return 0;
  // A few rows onto a radio's codeplug with the plan, as apply puts them.
  ImportRules rules;
  rules.keep_radio_own = true;
  for (std::size_t i = 0; i < roster.rows.size() && i < 3; ++i) {
    codeplug::State cp = base;
    const Identity id = identity_of(cp);
    fuzz_require(apply_text(plan, cp, id, rules).empty());
    if (!apply_roster_row(roster, roster.rows[i], cp, id, rules).empty()) continue;
    fuzz_require(cp.model_text == base.model_text && cp.codeplug_serial == base.codeplug_serial);
    fuzz_require(transfer::consistency_problems(cp).empty());
    codeplug::Image out;
    codeplug::pack(cp, out);
  }
  return 0;
}
