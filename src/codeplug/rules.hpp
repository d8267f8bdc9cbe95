#pragma once
// codeplug/rules.hpp: the rules that tie a codeplug's values together, run
// alike by the screens and the text formats: a system put into use, the
// call alert ID derived from its address, the spread of the VCO softpots.
#include <optional>
#include <string>

#include "codeplug/state.hpp"
#include "vocab/verdict.hpp"

namespace codeplug::schema {

using vocab::Verdict;

// System n into use as VALID SYSTEM "Y" written back leaves it: the values of
// a new system, in use, its block's markers.
void put_in_use(State& cp, int n);
// System n out of use as VALID SYSTEM "N" written back leaves it.
void put_out_of_use(State& cp, int n);

// The call alert ID a system's size code, fleet and individual ID give, as
// the general screen shows it; nothing where they give none.
std::optional<std::string> derived_call_alert(const sys_rec& r);
// A call alert ID typed for system n: taken only as the one it derives.
Verdict check_call_alert(const sys_rec& r, const std::string& typed);
// After new values of system n: the call alert ID follows a new size code,
// fleet or individual ID (before: the system as it was).
void settle_call_alert(State& cp, int n, const sys_rec& before);

// The softpots as they can be packed: the VCO attenuations at most
// max_vco_spread apart.
Verdict softpots_rule(const rab& r);

}  // namespace codeplug::schema
