// store/sql_store_take_in.cpp: one radio's records taken in from another store in one
// transaction, each found again by its uid (or its content_uid) and added only once.
#include <map>
#include <set>

#include "store/sql_store.hpp"

namespace store {

using sql::Row;
using sql::Value;

// Copies the radio, its roster rows, plans, fleet, jobs and events in that order inside one
// change() call, since the later records point at the earlier ones. Roster rows are matched first
// and fill a map from the other store's row numbers to this one's, through which the jobs and
// events are then translated. For rows, jobs and events alike, the uids already here are loaded,
// then each incoming record is looked up among them and either counted or inserted. The first
// error returned from the lambda ends the work, and the caller then gets that error without any
// counts.
Result<TakenIn> SqlStore::take_in(const RadioRecords& in) {
  using R = Result<TakenIn>;
  TakenIn n;
  Status s = change([&]() -> Status {
    // The counts live outside the lambda, so they are cleared on entry: a second run of it would
    // otherwise add to those of the first.
    n = {};
    if (in.radio) {
      // The earlier first sighting, and the model and software of the later last one.
      const Radio& r = *in.radio;
      // The comparisons are strict, so on an equal last_seen the model and software already here
      // stay. A radio kept here as seen from March to May and arriving as seen from January to
      // April ends up as January to May, with its model from here.
      auto radio =
          run("INSERT INTO radios (serial, model, software, first_seen, last_seen)"
              " VALUES ($1, $2, $3, $4, $5) ON CONFLICT (serial) DO UPDATE SET"
              " model = CASE WHEN excluded.last_seen > radios.last_seen"
              " THEN excluded.model ELSE radios.model END,"
              " software = CASE WHEN excluded.last_seen > radios.last_seen"
              " THEN excluded.software ELSE radios.software END,"
              " first_seen = CASE WHEN excluded.first_seen < radios.first_seen"
              " THEN excluded.first_seen ELSE radios.first_seen END,"
              " last_seen = CASE WHEN excluded.last_seen > radios.last_seen"
              " THEN excluded.last_seen ELSE radios.last_seen END",
              {in.serial, r.model, r.software, r.first_seen, r.last_seen});
      if (!radio) return {radio.error()};
    }
    // Roster rows first: the events and jobs name them by this store's numbers.
    std::map<int64_t, int64_t> row_here;  // the other store's row number: this one's
    // Incoming rows may carry other serials than in.serial, so the rows here are loaded for each
    // serial that occurs; a row of an unloaded serial would not be recognised and would be added
    // again.
    std::set<std::string> row_serials{in.serial};
    for (const RosterRow& r : in.roster_rows) row_serials.insert(r.serial);
    std::map<std::string, int64_t> row_uids;
    for (const std::string& serial : row_serials) {
      auto rows_here = roster_rows("r.serial = $1", {serial});
      if (!rows_here) return {rows_here.error()};
      for (const RosterRow& r : *rows_here)
        row_uids.emplace(r.uid.empty() ? content_uid(r) : r.uid, r.id);
    }
    for (const RosterRow& r : in.roster_rows) {
      const std::string uid = r.uid.empty() ? content_uid(r) : r.uid;
      if (const auto it = row_uids.find(uid); it != row_uids.end()) {
        // A row already here is mapped too, because incoming events and jobs may name it.
        row_here[r.id] = it->second;
        ++n.rows_there;
        continue;
      }
      RosterRow copy = r;
      // The computed uid is stored with the copy. The row gets a new number here, and content_uid
      // covers the number, so a digest taken from the copy later would not match the original's.
      copy.uid = uid;
      auto made = insert_roster_row(copy);
      if (!made) return {made.error()};
      const int64_t id = *made;
      row_here[r.id] = id;
      // Entered at once, so a second incoming row of the same uid maps to this one instead of
      // being inserted twice.
      row_uids.emplace(uid, id);
      ++n.rows_copied;
    }
    // A row number that was not among the incoming rows becomes none: passing it on unchanged
    // could point at an unrelated row of this store.
    const auto row_id = [&](const std::optional<int64_t>& theirs) -> std::optional<int64_t> {
      if (!theirs) return std::nullopt;
      const auto it = row_here.find(*theirs);
      return it == row_here.end() ? std::nullopt : std::optional<int64_t>(it->second);
    };
    const auto row_of = [&](const std::optional<int64_t>& theirs) -> Value {
      return optional_id(row_id(theirs));
    };
    // The plans the jobs name, kept once by their digest; the radio's fleet, as last given.
    for (const auto& [digest, text] : in.plans) {
      Job plan;
      plan.plan_text = text;
      plan.plan_digest = digest;
      if (Status p = keep_plan(plan); !p) return p;
    }
    if (in.fleet)
      if (Status f = give_fleet(in.serial, *in.fleet); !f) return f;

    auto jobs_here = run(
        std::string("SELECT ") + job_columns + jobs_joined + " WHERE j.serial = $1", {in.serial});
    if (!jobs_here) return {jobs_here.error()};
    std::set<std::string> job_uids;
    for (const Row& row : *jobs_here) {
      const Job j = job_from(row);
      job_uids.insert(j.uid.empty() ? content_uid(j) : j.uid);
    }
    for (const Job& j : in.jobs) {
      const std::string uid = j.uid.empty() ? content_uid(j) : j.uid;
      // The insert both tests and reserves the uid. A job already here keeps its own state and
      // outcome, even if the incoming one has got further.
      if (!job_uids.insert(uid).second) {
        ++n.jobs_there;
        continue;
      }
      Job copy = j;
      copy.uid = uid;
      auto made = insert_job(copy, row_id(j.roster_row));
      if (!made) return {made.error()};
      ++n.jobs_copied;
    }

    // The images are read as well, because content_uid of an event without a uid digests them.
    auto events_here = run(std::string("SELECT ") + event_columns +
                               ", image_before, image_after FROM events WHERE serial = $1",
                           {in.serial});
    if (!events_here) return {events_here.error()};
    std::map<std::string, bool> event_uids;  // whether it is a write never ended here
    for (const Row& row : *events_here) {
      auto e = with_images(row);
      if (!e) return {e.error()};
      event_uids.emplace(e->uid.empty() ? content_uid(*e) : e->uid, e->interrupted());
    }
    for (const Event& e : in.events) {
      const std::string uid = e.uid.empty() ? content_uid(e) : e.uid;
      if (const auto it = event_uids.find(uid); it != event_uids.end()) {
        // A write copied while it was under way, ended since: ended here too, as a second
        // record of the event ends it.
        if (it->second && !e.interrupted()) {
          // COALESCE keeps an image before and a roster row that are already known here, the row
          // also when the incoming one has no counterpart. The condition on the outcome leaves an
          // event alone that is no longer "writing".
          auto ended =
              run("UPDATE events SET event_time = $2, model = $3, software = $4, outcome = $5,"
                  " image_before = COALESCE(image_before, $6), image_after = $7, plan_name = $8,"
                  " plan_digest = $9, roster_row = COALESCE($10, roster_row), backup_file = $11,"
                  " writing_blocks = $12 WHERE event_uid = $1 AND outcome = 'writing'",
                  {uid, e.time, e.model, e.software, e.outcome, image_value(e.before),
                   image_value(e.after), e.plan_name, e.plan_digest, row_of(e.roster_row),
                   e.backup_file, e.writing_blocks});
          if (!ended) return {ended.error()};
          // A further record of this event in the same input is then counted as there and does not
          // update it again.
          it->second = false;
          ++n.events_ended;
        } else {
          ++n.events_there;
        }
        continue;
      }
      // Remembering whether the new event is unfinished lets a later ended record of the same uid
      // in this input complete it.
      event_uids.emplace(uid, e.interrupted());
      auto made = run(
          "INSERT INTO events (serial, model, software, event_time, bench, user_name,"
          " program_version, kind, outcome, image_before, image_after, plan_name,"
          " plan_digest, roster_row, event_uid, backup_file, writing_blocks) VALUES ($1,"
          " $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17)",
          {e.serial, e.model, e.software, e.time, e.bench, e.user, e.program_version,
           std::string(kind_name(e.kind)), e.outcome, image_value(e.before), image_value(e.after),
           e.plan_name, e.plan_digest, row_of(e.roster_row), uid, e.backup_file, e.writing_blocks});
      if (!made) return {made.error()};
      ++n.events_copied;
    }
    return {};
  });
  if (!s) return R::failure(s.error);
  return n;
}

}  // namespace store
