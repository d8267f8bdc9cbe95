#pragma once
// cli/text_schema.hpp: the codeplug's values as the text formats see them: each value of a system
// and each softpot with its key, its allowed values and its text both ways,
// over the rows of codeplug/schema.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "codeplug/state.hpp"
#include "platform/verdict.hpp"

namespace cli::text {

// A text refused, with the screen's two reason lines, or accepted, with the
// text as the screen's field holds it.
using platform::Verdict;

struct Value {
  std::string key;  // "system_id"
  // The comment beside the key: its values or range for system n.
  std::function<std::string(const codeplug::State&, int n)> allowed;
  // The model of the codeplug has the value at all.
  std::function<bool(const codeplug::State&)> on_model;
  // The screen shows it for system n as the other values now stand (a
  // failsoft channel only with failsoft BY FLEET, ...).
  std::function<bool(const codeplug::State&, int n)> shown;
  // The screen's text, trimmed; a run of "?" for a code outside a list.
  std::function<std::string(const codeplug::State&, int n)> text;
  // A new text for system n, checked with the screen's rules and stored.
  std::function<Verdict(codeplug::State&, int n, const std::string&)> put;
  // Written in quotes, so that no reader takes hexadecimal digits for a
  // number.
  bool quoted = false;
  // When shown hangs on other values: with which, in words; such a value
  // is written whether shown or not.
  std::string shown_when;
};

struct Group {
  std::string key;  // "general"
  std::vector<Value> values;
  // The model has the screen.
  std::function<bool(const codeplug::State&)> present;
};

struct Schema {
  std::vector<Group> system;    // general, failsoft, subfleets, emergency
  std::vector<Value> softpots;  // the system number is not used
  // System n into use with the values of a new system, or the refusal.
  std::function<Verdict(codeplug::State&, int n)> put_in_use;
  std::function<void(codeplug::State&, int n)> put_out_of_use;
  // The rule between the values of group g of system n that its screen
  // checks when it is left, on the texts the screen would hold: those
  // named (by key, as accepted) over those of loaded, the codeplug as the
  // screen found it.  The key the refusal names and its reason.
  struct Broken {
    std::string key;
    Verdict why;
  };
  std::function<std::optional<Broken>(const codeplug::State& loaded, int n, const Group& g,
                                      const std::map<std::string, std::string>& named)>
      leaving;
  // The rule between the softpots (the VCO attenuations pack as one base
  // and offsets of 3 bits).
  std::function<Verdict(const codeplug::State&)> softpots_rule;
  // After the values of system n were put: what follows from them (the call
  // alert ID of a new size code, fleet or individual ID), from before.
  std::function<void(codeplug::State&, int n, const codeplug::sys_rec& before)> settle;
};

// The program's codeplug values.
const Schema& codeplug_schema();

}  // namespace cli::text
