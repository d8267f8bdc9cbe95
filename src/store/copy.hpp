#pragma once
// store/copy.hpp: a store's records copied into another, radio by radio, each radio in one
// transaction there; again and again without a duplicate (by the uids of the events, jobs and
// roster rows).
#include <functional>
#include <string>

#include "store/store.hpp"

namespace store {

struct CopyTotals {
  int radios = 0;
  TakenIn n;
};

// Every radio, event, job and roster row of `from` into `to`; `copied` is told of each radio as
// it is done.  A failure stops the copy there: the radios done stay copied, the radio it failed
// on is left as it was in `to`, and `from` is only read.
Result<CopyTotals> copy_records(
    Store& from, Store& to,
    const std::function<void(const std::string& serial, const TakenIn&)>& copied);

}  // namespace store
