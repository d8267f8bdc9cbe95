// store/copy.cpp: every radio's records read from one store and taken in by another.
#include "store/copy.hpp"

#include <map>
#include <set>

namespace store {

Result<CopyTotals> copy_records(
    Store& from, Store& to,
    const std::function<void(const std::string& serial, const TakenIn&)>& copied) {
  using R = Result<CopyTotals>;
  auto radios = from.radios();
  if (!radios) return R::failure(radios.error());
  auto jobs = from.jobs();
  if (!jobs) return R::failure(jobs.error());
  auto rows = from.roster_rows();
  if (!rows) return R::failure(rows.error());
  auto plans = from.plans();
  if (!plans) return R::failure(plans.error());
  const std::map<std::string, std::string> plan_of(plans->begin(), plans->end());
  auto fleets = from.fleets();
  if (!fleets) return R::failure(fleets.error());

  // Each serial number the records know: of a radio seen, of a job, of a roster row.
  std::map<std::string, RadioRecords> by_serial;
  const auto of = [&](const std::string& serial) -> RadioRecords& {
    RadioRecords& r = by_serial[serial];
    r.serial = serial;
    return r;
  };
  for (const RadioSummary& s : *radios) of(s.radio.serial).radio = s.radio;
  for (const auto& [serial, fleet] : *fleets) of(serial).fleet = fleet;
  for (Job& j : *jobs) {
    // A job of a plan kept with it (made before plans were kept once) brings its text.
    if (j.plan_digest.empty()) {
      auto text = from.job_plan_text(j.id);
      if (!text) return R::failure(text.error());
      j.plan_text = std::move(*text);
    }
    of(j.serial).jobs.push_back(j);
  }
  std::map<int64_t, const RosterRow*> row_by_id;
  for (const RosterRow& r : *rows) {
    row_by_id[r.id] = &r;
    of(r.serial).roster_rows.push_back(r);
  }

  CopyTotals totals;
  for (auto& entry : by_serial) {
    const std::string& serial = entry.first;
    RadioRecords& records = entry.second;
    if (records.radio) {
      auto events = from.events(serial);
      if (!events) return R::failure(events.error());
      records.events = std::move(*events);
    }
    // A row that an event or job names goes with it, whichever radio's row it is.
    std::set<int64_t> have;
    for (const RosterRow& r : records.roster_rows) have.insert(r.id);
    const auto bring = [&](const std::optional<int64_t>& id) {
      if (!id || have.count(*id)) return;
      if (const auto it = row_by_id.find(*id); it != row_by_id.end()) {
        records.roster_rows.push_back(*it->second);
        have.insert(*id);
      }
    };
    for (const Event& e : records.events) bring(e.roster_row);
    for (const Job& j : records.jobs) bring(j.roster_row);
    // The plans its jobs name, each once.
    std::set<std::string> digests;
    for (const Job& j : records.jobs)
      if (!j.plan_digest.empty() && digests.insert(j.plan_digest).second)
        if (const auto it = plan_of.find(j.plan_digest); it != plan_of.end())
          records.plans.emplace_back(*it);

    auto n = to.take_in(records);
    if (!n) return R::failure(n.error());
    ++totals.radios;
    totals.n.events_copied += n->events_copied;
    totals.n.events_there += n->events_there;
    totals.n.events_ended += n->events_ended;
    totals.n.jobs_copied += n->jobs_copied;
    totals.n.jobs_there += n->jobs_there;
    totals.n.rows_copied += n->rows_copied;
    totals.n.rows_there += n->rows_there;
    if (copied) copied(serial, *n);
  }
  return totals;
}

}  // namespace store
