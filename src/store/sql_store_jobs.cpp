// store/sql_store_jobs.cpp: roster rows, jobs (added, taken, finished, retried, cancelled) and
// the plans they share, kept once by their digest.
#include "store/outbox.hpp"
#include "store/sql_store.hpp"

namespace store {

using sql::Engine;
using sql::Null;
using sql::Row;
using sql::Value;

// The row and its values are inserted in one change, and the id is returned only if that change
// succeeds.
Result<int64_t> SqlStore::add_roster_row(const RosterRow& row) {
  using R = Result<int64_t>;
  if (row.serial.empty()) return R::failure(place_ + ": a roster row needs a serial number");
  int64_t id = 0;
  Status s = change([&]() -> Status {
    auto made = insert_roster_row(row);
    if (!made) return {made.error()};
    id = *made;
    return {};
  });
  if (!s) return R::failure(doing("keeping a roster row", s.error));
  return id;
}

// A name that no row has gives an empty list, not a failure.
Result<std::vector<RosterRow>> SqlStore::roster(std::string_view name) {
  return roster_rows("r.roster = $1", {std::string(name)});
}

Result<std::optional<RosterRow>> SqlStore::roster_row(int64_t id) {
  using R = Result<std::optional<RosterRow>>;
  auto rows = roster_rows("r.id = $1", {id});
  if (!rows) return R::failure(rows.error());
  if (rows->empty()) return std::optional<RosterRow>{};
  return std::optional<RosterRow>(std::move(rows->front()));
}

// The shared query always has a WHERE, so a condition that is true for every row selects them all.
Result<std::vector<RosterRow>> SqlStore::roster_rows() { return roster_rows("1 = 1", {}); }

// `where` becomes part of the SQL text, so it must be fixed text as in the callers here, with
// values passed through params. It can use the alias r for roster_rows.
Result<std::vector<RosterRow>> SqlStore::roster_rows(const std::string& where,
                                                     const std::vector<Value>& params) {
  using R = Result<std::vector<RosterRow>>;
  auto rows =
      run("SELECT r.id, r.roster, r.serial, v.key_path, v.text_value, r.file_row, r.row_uid"
          " FROM roster_rows r"
          " LEFT JOIN roster_values v ON v.row_id = r.id WHERE " +
              where + " ORDER BY r.id, v.place",
          params);
  if (!rows) return R::failure(rows.error());
  std::vector<RosterRow> out;
  for (const Row& row : *rows) {
    // Ordered by r.id, the values of one row stand together, and v.place puts them in the order
    // they were given. Row 7 with two values and row 8 with none come as three result rows and
    // make two roster rows.
    if (out.empty() || out.back().id != row.integer(0))
      out.push_back({row.integer(0), row.text(1), row.text(2), {}, row.integer(5), row.text(6)});
    // key_path is NOT NULL in its table, so a null means the row has no values.
    if (!row.is_null(3)) out.back().values.emplace_back(row.text(3), row.text(4));
  }
  return out;
}

// Must be called inside change, as add_roster_row and add_jobs do, since it makes several inserts.
// A file_row of 0 or less is stored as null, and an empty uid is replaced by a new one; a uid
// already in the table breaks its unique index and fails the insert.
Result<int64_t> SqlStore::insert_roster_row(const RosterRow& row) {
  using R = Result<int64_t>;
  auto made =
      run("INSERT INTO roster_rows (roster, serial, file_row, row_uid) VALUES ($1, $2, $3, $4)"
          " RETURNING id",
          {row.roster, row.serial, row.file_row > 0 ? Value(row.file_row) : Value(Null{}),
           row.uid.empty() ? new_event_uid() : row.uid});
  if (!made) return R::failure(made.error());
  const int64_t id = made->front().integer(0);
  // The index is stored as place, which is what brings the values back in the same order.
  for (std::size_t i = 0; i < row.values.size(); ++i) {
    auto v =
        run("INSERT INTO roster_values (row_id, place, key_path, text_value)"
            " VALUES ($1, $2, $3, $4)",
            {id, static_cast<int64_t>(i), row.values[i].first, row.values[i].second});
    if (!v) return R::failure(v.error());
  }
  return id;
}

// The plan is kept before the job is inserted, because jobs.plan_digest references plans.
Result<int64_t> SqlStore::add_job(const Job& job) {
  using R = Result<int64_t>;
  if (job.serial.empty()) return R::failure(place_ + ": a job needs a serial number");
  int64_t id = 0;
  Status s = change([&]() -> Status {
    if (Status p = keep_plan(job); !p) return p;
    auto made = insert_job(job, job.roster_row);
    if (!made) return {made.error()};
    id = *made;
    return {};
  });
  if (!s) return R::failure(doing("adding a job", s.error));
  return id;
}

// Makes one roster row and one job for each row given, all sharing one plan. The first row refused
// ends the loop, and its error is returned in place of the ids collected so far.
Result<std::vector<int64_t>> SqlStore::add_jobs(const Job& plan, const std::vector<RosterRow>& rows,
                                                std::string_view fleet) {
  using R = Result<std::vector<int64_t>>;
  std::vector<int64_t> ids;
  Status s = change([&]() -> Status {
    if (Status p = keep_plan(plan); !p) return p;
    for (const RosterRow& row : rows) {
      if (row.serial.empty())
        return {place_ + ": roster row " + std::to_string(row.file_row) + " needs a serial number"};
      // A radio is given one job at a time.
      auto busy =
          run("SELECT id, state FROM jobs WHERE serial = $1 AND state IN"
              " ('waiting', 'running') ORDER BY id LIMIT 1",
              {row.serial});
      // The query also sees jobs inserted earlier in this loop. If a serial is listed twice and
      // the plan's state is waiting, the second row is refused because of the first one's job.
      if (!busy) return {busy.error()};
      if (!busy->empty())
        return {place_ + ": row " + std::to_string(row.file_row) + ": radio " + row.serial +
                " has job " + std::to_string(busy->front().integer(0)) + " " +
                busy->front().text(1) + " already"};
      // The roster row goes in before its job, which refers to it by the id returned here.
      auto kept = insert_roster_row(row);
      if (!kept) return {kept.error()};
      // The copy takes over the plan's uid too. It must be empty when there is more than one row,
      // so that insert_job makes a new one for each; a set uid would repeat and break the unique
      // index.
      Job job = plan;
      job.serial = row.serial;
      auto made = insert_job(job, *kept);
      if (!made) return {made.error()};
      ids.push_back(*made);
      // With no fleet given, a radio keeps the one it has.
      if (!fleet.empty())
        if (Status given = give_fleet(row.serial, fleet); !given) return given;
    }
    return {};
  });
  if (!s) return R::failure(doing("adding jobs", s.error));
  return ids;
}

// Without a digest nothing is kept here and insert_job puts the text in the job itself. For a
// digest already present the stored text stays and the new one is not compared with it.
Status SqlStore::keep_plan(const Job& job) {
  if (job.plan_digest.empty()) return {};
  auto r =
      run("INSERT INTO plans (digest, plan_text) VALUES ($1, $2)"
          " ON CONFLICT (digest) DO NOTHING",
          {job.plan_digest, job.plan_text});
  return r ? Status{} : Status{r.error()};
}

Result<int64_t> SqlStore::insert_job(const Job& job, std::optional<int64_t> roster_row) {
  using R = Result<int64_t>;
  if (job.serial.empty()) return R::failure(place_ + ": a job needs a serial number");
  // The text is held in one place: with a digest the job's plan_text is an empty string, without
  // one the digest is null. Thirty jobs with one digest store their plan's text once.
  const bool by_digest = !job.plan_digest.empty();
  auto made =
      run("INSERT INTO jobs (serial, plan_name, plan_text, plan_digest, roster_row, state, bench,"
          " started, finished, outcome, job_uid) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9,"
          " $10, $11) RETURNING id",
          {job.serial, job.plan_name, by_digest ? std::string() : job.plan_text,
           by_digest ? Value(job.plan_digest) : Value(Null{}), optional_id(roster_row),
           std::string(state_name(job.state)), job.bench, job.started, job.finished, job.outcome,
           job.uid.empty() ? new_event_uid() : job.uid});
  if (!made) return R::failure(made.error());
  return made->front().integer(0);
}

// The newest job is the one with the highest id, whatever its state. Its plan_text is not filled
// in; job_plan_text reads it.
Result<std::optional<Job>> SqlStore::latest_job(std::string_view serial) {
  using R = Result<std::optional<Job>>;
  auto rows = run(std::string("SELECT ") + job_columns + jobs_joined +
                      " WHERE j.serial = $1 ORDER BY j.id DESC LIMIT 1",
                  {std::string(serial)});
  if (!rows) return R::failure(rows.error());
  if (rows->empty()) return std::optional<Job>{};
  return std::optional<Job>(job_from(rows->front()));
}

// Takes the waiting job with the lowest id, or the lowest for one radio if a serial is given. With
// nothing waiting the result is an empty optional, not a failure.
Result<std::optional<Job>> SqlStore::take_job(std::string_view bench, std::string_view time,
                                              std::optional<std::string_view> serial) {
  using R = Result<std::optional<Job>>;
  // SQLite's writers take turns (BEGIN IMMEDIATE); PostgreSQL's skip a job another takes.
  const char* lock = db_->engine() == Engine::postgresql ? " FOR UPDATE SKIP LOCKED" : "";
  std::optional<Job> taken;
  Status s = change([&]() -> Status {
    // Choosing the job and marking it running is one statement, so no other bench can take it in
    // between. The CASTs give $3 a type, which PostgreSQL can't infer from IS NULL alone.
    auto rows = run(std::string("UPDATE jobs SET state = 'running', bench = $1, started = $2"
                                " WHERE state = 'waiting' AND id = (SELECT id FROM jobs"
                                " WHERE state = 'waiting' AND (CAST($3 AS TEXT) IS NULL"
                                " OR serial = CAST($3 AS TEXT)) ORDER BY id LIMIT 1") +
                        lock + ") RETURNING id",
                    {std::string(bench), std::string(time),
                     serial ? Value(std::string(*serial)) : Value(Null{})});
    if (!rows) return {rows.error()};
    if (rows->empty()) return {};
    // The job with its plan's text: kept once by its digest, or in the job (version 1).
    auto job =
        run(std::string("SELECT ") + job_columns + ", COALESCE(p.plan_text, j.plan_text)" +
                jobs_joined + " LEFT JOIN plans p ON p.digest = j.plan_digest WHERE j.id = $1",
            {rows->front().integer(0)});
    if (!job) return {job.error()};
    if (job->empty()) return {place_ + ": the job taken is gone"};
    taken = job_from(job->front());
    // The plan's text is column 12, just after the twelve job_from reads. In the COALESCE the
    // plans table must come first: a job with a digest has an empty text of its own, which is not
    // null and would win.
    taken->plan_text = job->front().text(12);
    return {};
  });
  if (!s) return R::failure(doing("taking a job", s.error));
  return taken;
}

// Only a running job can be finished, so finishing one twice fails the second time and leaves the
// first outcome as it was.
Status SqlStore::finish_job(int64_t id, bool done, std::string_view outcome,
                            std::string_view time) {
  return change_job(id, "not running", "finishing",
                    "UPDATE jobs SET state = $2, outcome = $3, finished = $4"
                    " WHERE id = $1 AND state = 'running' RETURNING id",
                    {id, std::string(state_name(done ? JobState::done : JobState::failed)),
                     std::string(outcome), std::string(time)});
}

// Clears what the last run left and makes the job waiting again. It keeps its id, so take_job
// picks it before jobs added later. A running job can be retried too; until it is taken again,
// finish_job refuses it.
Status SqlStore::retry_job(int64_t id) {
  return change_job(id, "not running and has not failed", "retrying",
                    "UPDATE jobs SET state = 'waiting', bench = '', started = '', finished = '',"
                    " outcome = '' WHERE id = $1 AND state IN ('running', 'failed') RETURNING id",
                    {id});
}

// A cancelled job is stored as failed with the outcome 'cancelled', since the table allows no
// state of its own for it. retry_job can therefore bring it back.
Status SqlStore::cancel_job(int64_t id, std::string_view time) {
  return change_job(id, "not waiting", "cancelling",
                    "UPDATE jobs SET state = 'failed', outcome = 'cancelled', finished = $2"
                    " WHERE id = $1 AND state = 'waiting' RETURNING id",
                    {id, std::string(time)});
}

// The update must test the state in its WHERE and end in RETURNING id, because an empty result is
// the only sign that the job was not in the right state. Testing and changing in one statement
// leaves no gap for another program. An id that doesn't exist gives the same message.
Status SqlStore::change_job(int64_t id, std::string_view not_in_state, std::string_view what,
                            std::string_view update, const std::vector<Value>& params) {
  Status s = change([&]() -> Status {
    auto rows = run(update, params);
    if (!rows) return {rows.error()};
    if (rows->empty())
      return {place_ + ": job " + std::to_string(id) + " is " + std::string(not_in_state)};
    return {};
  });
  if (!s) s.error = doing(std::string(what) + " job " + std::to_string(id), s.error);
  return s;
}

// Jobs come in the order they were added, without their plans' texts.
Result<std::vector<Job>> SqlStore::jobs() {
  using R = Result<std::vector<Job>>;
  auto rows = run(std::string("SELECT ") + job_columns + jobs_joined + " ORDER BY j.id", {});
  if (!rows) return R::failure(rows.error());
  std::vector<Job> out;
  out.reserve(rows->size());
  for (const Row& row : *rows) out.push_back(job_from(row));
  return out;
}

Result<std::string> SqlStore::job_plan_text(int64_t id) {
  using R = Result<std::string>;
  auto rows =
      run("SELECT COALESCE(p.plan_text, j.plan_text) FROM jobs j"
          " LEFT JOIN plans p ON p.digest = j.plan_digest WHERE j.id = $1",
          {id});
  if (!rows) return R::failure(rows.error());
  // An unknown id is a failure here, whereas latest_job answers with an empty optional when it
  // finds nothing.
  if (rows->empty()) return R::failure(place_ + ": no job " + std::to_string(id));
  return rows->front().text(0);
}

// Covers only plans kept by digest; a text stored in a job itself is not in this list.
Result<std::vector<std::pair<std::string, std::string>>> SqlStore::plans() {
  using R = Result<std::vector<std::pair<std::string, std::string>>>;
  auto rows = run("SELECT digest, plan_text FROM plans ORDER BY digest", {});
  if (!rows) return R::failure(rows.error());
  std::vector<std::pair<std::string, std::string>> out;
  for (const Row& row : *rows) out.emplace_back(row.text(0), row.text(1));
  return out;
}

// Reads columns 0 to 11 by position, so job_columns must keep this order. take_job relies on the
// count as well, for the text it adds after them.
Job SqlStore::job_from(const Row& row) {
  Job j;
  j.id = row.integer(0);
  j.serial = row.text(1);
  j.plan_name = row.text(2);
  j.plan_digest = row.text(3);
  j.roster_row = optional_id(row, 4);
  // A state name that isn't known is read as failed, so that one odd row doesn't stop a whole
  // list; event_from, in contrast, returns a failure for an unknown kind.
  j.state = state_from_name(row.text(5)).value_or(JobState::failed);
  j.bench = row.text(6);
  j.started = row.text(7);
  j.finished = row.text(8);
  j.outcome = row.text(9);
  j.roster_file_row = optional_id(row, 10);
  j.uid = row.text(11);
  return j;
}

}  // namespace store
