// codeplug/schema_lists.cpp: value lists, typed texts and the subfleet
// number lists.
#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include "codeplug/schema_build.hpp"

namespace codeplug::schema {

using namespace build;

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

}  // namespace codeplug::schema
