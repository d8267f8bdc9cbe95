#pragma once
// Places of system record values for the field tables' bindings.
#include "trunking/screen.hpp"

namespace trunking {

// The member M of the shown system's record.
template <auto M>
constexpr auto at() {
  return [](SysView & v) -> auto& { return v.rec().*M; };
}

// Element k of the array member M.
template <auto M>
constexpr auto at(int k) {
  return [k](SysView & v) -> auto& { return (v.rec().*M)[k]; };
}

using codeplug::sys_rec;

}  // namespace trunking
