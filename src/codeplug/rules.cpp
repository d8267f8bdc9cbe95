#include "codeplug/rules.hpp"

#include "codeplug/packer.hpp"
#include "codeplug/schema.hpp"
#include "platform/text.hpp"

namespace codeplug::schema {

void put_in_use(State& cp, int n) {
  new_system_defaults(cp, n);
  mark_in_use(cp, n);
  set_validity_markers(cp.rdb[n], true);
}

void put_out_of_use(State& cp, int n) {
  mark_not_in_use(cp, n);
  set_validity_markers(cp.rdb[n], false);
}

std::optional<std::string> derived_call_alert(const sys_rec& r) {
  return derived_call_alert(size_letter(r.size_code), platform::hex_text(r.fleet_id, 3),
                            platform::hex_text(r.indiv_id, 3));
}

Verdict check_call_alert(const sys_rec& r, const std::string& typed) {
  const auto derived = derived_call_alert(r);
  if (!derived || *derived != typed)
    return Verdict::reject("derived from the size code, fleet and individ id",
                           derived ? "as " + *derived : "");
  return Verdict::accept(typed);
}

void settle_call_alert(State& cp, int n, const sys_rec& before) {
  const sys_rec& r = cp.rdb[n];
  if (r.size_code == before.size_code && r.fleet_id == before.fleet_id &&
      r.indiv_id == before.indiv_id)
    return;
  if (const auto derived = derived_call_alert(r)) row("call_alert_id").store({&cp, n}, *derived);
}

Verdict softpots_rule(const rab& r) {
  if (!vco_spread_fits(r))
    return Verdict::reject("VCO modulation attenuations varied by more than 7 units from",
                           "band to band.");
  return Verdict::accept();
}

}  // namespace codeplug::schema
