// store/sql_store.cpp: the records on either engine: the schema and its version, and every
// query and change as statements with bound parameters.
#include <algorithm>
#include <charconv>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "store/engines.hpp"
#include "store/outbox.hpp"
#include "store/sql.hpp"
#include "store/store.hpp"

namespace store {
namespace {

using sql::Engine;
using sql::Null;
using sql::Row;
using sql::Rows;
using sql::Value;

// The tables of schema version 1.  {id}, {int} and {blob} are each engine's words for a
// generated key, an integer and bytes.
constexpr const char* tables[] = {
    "CREATE TABLE radios (serial TEXT PRIMARY KEY, model TEXT NOT NULL, software TEXT NOT NULL,"
    " first_seen TEXT NOT NULL, last_seen TEXT NOT NULL)",
    "CREATE TABLE roster_rows (id {id}, roster TEXT NOT NULL, serial TEXT NOT NULL)",
    "CREATE TABLE roster_values (row_id {int} NOT NULL REFERENCES roster_rows (id),"
    " place {int} NOT NULL, key_path TEXT NOT NULL, text_value TEXT NOT NULL,"
    " PRIMARY KEY (row_id, place))",
    "CREATE TABLE events (id {id}, serial TEXT NOT NULL REFERENCES radios (serial),"
    " model TEXT NOT NULL, software TEXT NOT NULL, event_time TEXT NOT NULL,"
    " bench TEXT NOT NULL, user_name TEXT NOT NULL, program_version TEXT NOT NULL,"
    " kind TEXT NOT NULL CHECK (kind IN"
    " ('read', 'program', 'apply', 'bench', 'softpots', 'restore')),"
    " outcome TEXT NOT NULL, image_before {blob}, image_after {blob},"
    " plan_name TEXT NOT NULL, plan_digest TEXT NOT NULL,"
    " roster_row {int} REFERENCES roster_rows (id))",
    "CREATE INDEX events_by_radio ON events (serial, id)",
    "CREATE TABLE jobs (id {id}, serial TEXT NOT NULL, plan_name TEXT NOT NULL,"
    " plan_text TEXT NOT NULL, roster_row {int} REFERENCES roster_rows (id),"
    " state TEXT NOT NULL CHECK (state IN ('waiting', 'running', 'done', 'failed')),"
    " bench TEXT NOT NULL, started TEXT NOT NULL, finished TEXT NOT NULL,"
    " outcome TEXT NOT NULL)",
    "CREATE INDEX jobs_by_state ON jobs (state, id)",
    "CREATE INDEX jobs_by_radio ON jobs (serial, id)",
};

// Version 1 to 2: a plan is kept once, by its digest, for all the jobs one `jobs add` makes
// (a job of version 1 keeps its text in jobs.plan_text, and its plan_digest is null); a roster
// row keeps its row number in its file, which every message and list shows.  A new store is
// made with version 1's tables and then these.
constexpr const char* to_version_2[] = {
    "CREATE TABLE plans (digest TEXT PRIMARY KEY, plan_text TEXT NOT NULL)",
    "ALTER TABLE jobs ADD COLUMN plan_digest TEXT REFERENCES plans (digest)",
    "ALTER TABLE roster_rows ADD COLUMN file_row {int}",
};

// Version 2 to 3: each radio's fleet, the customer it was last given to, by serial number (a
// radio gets one before its first event when a job is added for it).
constexpr const char* to_version_3[] = {
    "CREATE TABLE radio_fleets (serial TEXT PRIMARY KEY, fleet TEXT NOT NULL)",
    "CREATE INDEX radio_fleets_by_fleet ON radio_fleets (fleet, serial)",
};

// Version 3 to 4: an event made before a write's first block and completed by its uid (so an
// event recorded twice, from the outbox, is recorded once), the path of the backup taken
// before a write and the blocks the write covers.
constexpr const char* to_version_4[] = {
    "ALTER TABLE events ADD COLUMN event_uid TEXT",
    "CREATE UNIQUE INDEX events_by_uid ON events (event_uid)",
    "ALTER TABLE events ADD COLUMN backup_file TEXT NOT NULL DEFAULT ''",
    "ALTER TABLE events ADD COLUMN writing_blocks TEXT NOT NULL DEFAULT ''",
};

// Version 4 to 5: a uid of each job and roster row, made when it is added, so that records
// copied into another store again and again find the ones copied before (events have theirs
// from version 4).  Rows made before have none: a copy names them by content_uid.
constexpr const char* to_version_5[] = {
    "ALTER TABLE jobs ADD COLUMN job_uid TEXT",
    "CREATE UNIQUE INDEX jobs_by_uid ON jobs (job_uid)",
    "ALTER TABLE roster_rows ADD COLUMN row_uid TEXT",
    "CREATE UNIQUE INDEX roster_rows_by_uid ON roster_rows (row_uid)",
};

// Version 5 to 6: the benches' heartbeats.  A bench keeps its row (refreshed while it waits) and
// one row per port with the radio and job on it; each port's process writes only its own.
constexpr const char* to_version_6[] = {
    "CREATE TABLE benches (name TEXT PRIMARY KEY, host TEXT NOT NULL,"
    " program_version TEXT NOT NULL, started TEXT NOT NULL, last_seen TEXT NOT NULL)",
    "CREATE TABLE bench_ports (bench TEXT NOT NULL REFERENCES benches (name),"
    " port {int} NOT NULL, device TEXT NOT NULL, serial TEXT NOT NULL, job {int},"
    " PRIMARY KEY (bench, port))",
};

// The steps from each version to the next: steps[v - 1] takes a store of version v to v + 1.
struct Step {
  const char* const* begin;
  const char* const* end;
};
constexpr Step steps[] = {
    {std::begin(to_version_2), std::end(to_version_2)},
    {std::begin(to_version_3), std::end(to_version_3)},
    {std::begin(to_version_4), std::end(to_version_4)},
    {std::begin(to_version_5), std::end(to_version_5)},
    {std::begin(to_version_6), std::end(to_version_6)},
};
static_assert(std::size(steps) == schema_version - 1, "one step to each version");

// What a writing command needs of the tables, as (table, right).
constexpr std::pair<const char*, const char*> event_rights[] = {
    {"radios", "SELECT"},      {"radios", "INSERT"},        {"radios", "UPDATE"},
    {"events", "SELECT"},      {"events", "INSERT"},        {"events", "UPDATE"},
    {"roster_rows", "INSERT"}, {"roster_values", "INSERT"},
};
constexpr std::pair<const char*, const char*> job_rights[] = {{"jobs", "SELECT"},
                                                              {"jobs", "UPDATE"},
                                                              {"plans", "SELECT"},
                                                              {"roster_rows", "SELECT"},
                                                              {"roster_values", "SELECT"}};

std::string table_text(std::string text, Engine engine) {
  const bool pg = engine == Engine::postgresql;
  const std::pair<std::string, std::string> words[] = {
      {"{id}", pg ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                  : "INTEGER PRIMARY KEY AUTOINCREMENT"},
      {"{int}", pg ? "BIGINT" : "INTEGER"},
      {"{blob}", pg ? "BYTEA" : "BLOB"},
  };
  for (const auto& [from, to] : words)
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
      text.replace(at, from.size(), to);
  return text;
}

constexpr const char* event_columns =
    "id, serial, model, software, event_time, bench, user_name, program_version, kind, outcome,"
    " plan_name, plan_digest, roster_row, event_uid, backup_file, writing_blocks";
// A job's columns, its roster row's number in its file joined from r; the plan's text is not
// among them.
constexpr const char* job_columns =
    "j.id, j.serial, j.plan_name, j.plan_digest, j.roster_row, j.state, j.bench, j.started,"
    " j.finished, j.outcome, r.file_row, j.job_uid";
constexpr const char* jobs_joined = " FROM jobs j LEFT JOIN roster_rows r ON r.id = j.roster_row";

Value optional_id(const std::optional<int64_t>& id) { return id ? Value(*id) : Value(Null{}); }
std::optional<int64_t> optional_id(const Row& row, std::size_t i) {
  if (row.is_null(i)) return std::nullopt;
  return row.integer(i);
}

Value optional_text(const std::string& s) { return s.empty() ? Value(Null{}) : Value(s); }

Value image_value(const std::optional<codeplug::Image>& image) {
  if (!image) return Null{};
  return sql::Blob(image->begin(), image->end());
}

class SqlStore final : public Store {
 public:
  SqlStore(std::unique_ptr<sql::Connection> db, std::string place)
      : db_(std::move(db)), place_(std::move(place)) {}

  const std::string& place() const override { return place_; }

  // Creates the tables on first use, takes a store of an older version to this one, and
  // checks the version of a store made before.  A store of this version is only read, so a
  // role that may only read (or only record) opens it.
  Status prepare() {
    auto found = version();
    if (!found) return {found.error()};
    if (*found == schema_version) return {};
    if (*found > schema_version) return newer(*found);
    Status made = change([&]() -> Status {
      if (db_->engine() == Engine::postgresql) {
        // Two programs opening a new store at once: one creates it, the other waits.
        if (auto r = run("SELECT pg_advisory_xact_lock(7350350)", {}); !r) return {r.error()};
      }
      auto now = version();
      if (!now) return {now.error()};
      if (*now == schema_version) return {};
      if (*now > schema_version) return newer(*now);
      if (*now == 0) {
        auto made =
            run("CREATE TABLE IF NOT EXISTS store_meta"
                " (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
                {});
        if (!made) return {made.error()};
        for (const char* t : tables)
          if (auto r = run(table_text(t, db_->engine()), {}); !r) return {r.error()};
        auto r =
            run("INSERT INTO store_meta (name, value) VALUES ($1, $2)", {"schema_version", "1"});
        if (!r) return {r.error()};
        *now = 1;
      }
      for (int v = *now; v < schema_version; ++v)
        for (const char* const* t = steps[v - 1].begin; t != steps[v - 1].end; ++t)
          if (auto r = run(table_text(*t, db_->engine()), {}); !r) return {r.error()};
      auto r = run("UPDATE store_meta SET value = $2 WHERE name = $1",
                   {"schema_version", std::to_string(schema_version)});
      return r ? Status{} : Status{r.error()};
    });
    if (!made)
      made.error = doing(*found == 0 ? std::string("making the store")
                                     : "bringing the store from version " + std::to_string(*found) +
                                           " to " + std::to_string(schema_version) +
                                           " (the first command of its owner does it)",
                         made.error);
    return made;
  }

  Status ping() override {
    auto r = run("SELECT 1", {});
    return r ? Status{} : Status{r.error()};
  }

  Status writable(bool jobs) override {
    if (const std::string why = db_->read_only(); !why.empty())
      return {place_ + ": cannot be written: " + why};
    if (db_->engine() != Engine::postgresql) return {};
    std::vector<std::pair<const char*, const char*>> needed(std::begin(event_rights),
                                                            std::end(event_rights));
    if (jobs) needed.insert(needed.end(), std::begin(job_rights), std::end(job_rights));
    std::string query = "SELECT current_user";
    std::vector<Value> params;
    for (const auto& [table, right] : needed) {
      const std::size_t n = params.size();
      query += ", has_table_privilege(CAST($" + std::to_string(n + 1) + " AS TEXT), CAST($" +
               std::to_string(n + 2) + " AS TEXT))";
      params.emplace_back(std::string(table));
      params.emplace_back(std::string(right));
    }
    auto rows = run(query, params);
    if (!rows) return {rows.error()};
    const Row& row = rows->front();
    for (std::size_t i = 0; i < needed.size(); ++i) {
      const std::string granted = row.text(i + 1);
      if (granted == "t" || granted == "1" || granted == "true") continue;
      return {place_ + ": cannot be written: the role \"" + row.text(0) + "\" has no " +
              needed[i].second + " right on the table " + needed[i].first};
    }
    return {};
  }

  Result<std::optional<Event>> last_event(std::string_view serial) override {
    using R = Result<std::optional<Event>>;
    auto rows = run(std::string("SELECT ") + event_columns +
                        ", image_before, image_after FROM events WHERE serial = $1"
                        " ORDER BY id DESC LIMIT 1",
                    {std::string(serial)});
    if (!rows) return R::failure(rows.error());
    if (rows->empty()) return std::optional<Event>{};
    auto e = with_images(rows->front());
    if (!e) return R::failure(e.error());
    return std::optional<Event>(std::move(*e));
  }

  Result<int64_t> record(const Event& e) override {
    using R = Result<int64_t>;
    if (e.serial.empty()) return R::failure(place_ + ": an event needs a serial number");
    const std::string time = e.time.empty() ? utc_text(std::chrono::system_clock::now()) : e.time;
    int64_t id = 0;
    Status s = change([&]() -> Status {
      auto radio = run(
          "INSERT INTO radios (serial, model, software, first_seen, last_seen)"
          " VALUES ($1, $2, $3, $4, $4) ON CONFLICT (serial) DO UPDATE SET"
          " model = CASE WHEN excluded.model = '' OR excluded.last_seen < radios.last_seen"
          " THEN radios.model ELSE excluded.model END,"
          " software = CASE WHEN excluded.software = '' OR excluded.last_seen < radios.last_seen"
          " THEN radios.software ELSE excluded.software END,"
          " first_seen = CASE WHEN excluded.first_seen < radios.first_seen"
          " THEN excluded.first_seen ELSE radios.first_seen END,"
          " last_seen = CASE WHEN excluded.last_seen > radios.last_seen"
          " THEN excluded.last_seen ELSE radios.last_seen END",
          {e.serial, e.model, e.software, time});
      if (!radio) return {radio.error()};
      // An event recorded already (its uid) completes a write or is left alone.
      auto event =
          run("INSERT INTO events (serial, model, software, event_time, bench, user_name,"
              " program_version, kind, outcome, image_before, image_after, plan_name, plan_digest,"
              " roster_row, event_uid, backup_file, writing_blocks) VALUES ($1, $2, $3, $4, $5,"
              " $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17)"
              " ON CONFLICT (event_uid) DO UPDATE SET event_time = excluded.event_time,"
              " model = excluded.model, software = excluded.software, outcome = excluded.outcome,"
              " image_before = COALESCE(events.image_before, excluded.image_before),"
              " image_after = excluded.image_after, plan_name = excluded.plan_name,"
              " plan_digest = excluded.plan_digest,"
              " roster_row = COALESCE(excluded.roster_row, events.roster_row),"
              " backup_file = excluded.backup_file, writing_blocks = excluded.writing_blocks"
              " WHERE events.outcome = 'writing' RETURNING id",
              {e.serial, e.model, e.software, time, e.bench, e.user, e.program_version,
               std::string(kind_name(e.kind)), e.outcome, image_value(e.before),
               image_value(e.after), e.plan_name, e.plan_digest, optional_id(e.roster_row),
               optional_text(e.uid), e.backup_file, e.writing_blocks});
      if (!event) return {event.error()};
      if (event->empty()) event = run("SELECT id FROM events WHERE event_uid = $1", {e.uid});
      if (!event) return {event.error()};
      id = event->front().integer(0);
      return {};
    });
    if (!s) return R::failure(doing("recording an event", s.error));
    return id;
  }

  Result<std::vector<RadioSummary>> radios() override {
    using R = Result<std::vector<RadioSummary>>;
    auto rows =
        run("SELECT r.serial, r.model, r.software, r.first_seen, r.last_seen,"
            " (SELECT j.state FROM jobs j WHERE j.serial = r.serial ORDER BY j.id DESC LIMIT 1),"
            " e.id, e.serial, e.model, e.software, e.event_time, e.bench, e.user_name,"
            " e.program_version, e.kind, e.outcome, e.plan_name, e.plan_digest, e.roster_row,"
            " e.event_uid, e.backup_file, e.writing_blocks"
            " FROM radios r LEFT JOIN events e"
            " ON e.id = (SELECT max(m.id) FROM events m WHERE m.serial = r.serial)"
            " ORDER BY r.serial",
            {});
    if (!rows) return R::failure(rows.error());
    std::vector<RadioSummary> out;
    for (const Row& row : *rows) {
      RadioSummary s;
      s.radio = {row.text(0), row.text(1), row.text(2), row.text(3), row.text(4)};
      if (!row.is_null(5)) s.job = state_from_name(row.text(5));
      if (!row.is_null(6)) {
        auto e = event_from(row, 6);
        if (!e) return R::failure(e.error());
        s.last = std::move(*e);
      }
      out.push_back(std::move(s));
    }
    return out;
  }

  Result<std::vector<Event>> events(std::string_view serial) override {
    using R = Result<std::vector<Event>>;
    auto rows = run(std::string("SELECT ") + event_columns +
                        ", image_before, image_after FROM events WHERE serial = $1 ORDER BY id",
                    {std::string(serial)});
    if (!rows) return R::failure(rows.error());
    std::vector<Event> out;
    for (const Row& row : *rows) {
      auto e = with_images(row);
      if (!e) return R::failure(e.error());
      out.push_back(std::move(*e));
    }
    return out;
  }

  Result<std::optional<codeplug::Image>> image_after(std::string_view serial,
                                                     int64_t event) override {
    using R = Result<std::optional<codeplug::Image>>;
    auto rows = run("SELECT id, image_after FROM events WHERE serial = $1 AND id = $2",
                    {std::string(serial), event});
    if (!rows) return R::failure(rows.error());
    if (rows->empty()) return std::optional<codeplug::Image>{};
    return image_from(rows->front(), 1, event, "after");
  }

  Result<int64_t> add_roster_row(const RosterRow& row) override {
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

  Result<std::vector<RosterRow>> roster(std::string_view name) override {
    return roster_rows("r.roster = $1", {std::string(name)});
  }

  Result<std::optional<RosterRow>> roster_row(int64_t id) override {
    using R = Result<std::optional<RosterRow>>;
    auto rows = roster_rows("r.id = $1", {id});
    if (!rows) return R::failure(rows.error());
    if (rows->empty()) return std::optional<RosterRow>{};
    return std::optional<RosterRow>(std::move(rows->front()));
  }

  Result<int64_t> add_job(const Job& job) override {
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

  Result<std::vector<int64_t>> add_jobs(const Job& plan, const std::vector<RosterRow>& rows,
                                        std::string_view fleet) override {
    using R = Result<std::vector<int64_t>>;
    std::vector<int64_t> ids;
    Status s = change([&]() -> Status {
      if (Status p = keep_plan(plan); !p) return p;
      for (const RosterRow& row : rows) {
        if (row.serial.empty())
          return {place_ + ": roster row " + std::to_string(row.file_row) +
                  " needs a serial number"};
        // A radio is given one job at a time.
        auto busy =
            run("SELECT id, state FROM jobs WHERE serial = $1 AND state IN"
                " ('waiting', 'running') ORDER BY id LIMIT 1",
                {row.serial});
        if (!busy) return {busy.error()};
        if (!busy->empty())
          return {place_ + ": row " + std::to_string(row.file_row) + ": radio " + row.serial +
                  " has job " + std::to_string(busy->front().integer(0)) + " " +
                  busy->front().text(1) + " already"};
        auto kept = insert_roster_row(row);
        if (!kept) return {kept.error()};
        Job job = plan;
        job.serial = row.serial;
        auto made = insert_job(job, *kept);
        if (!made) return {made.error()};
        ids.push_back(*made);
        if (!fleet.empty())
          if (Status given = give_fleet(row.serial, fleet); !given) return given;
      }
      return {};
    });
    if (!s) return R::failure(doing("adding jobs", s.error));
    return ids;
  }

  Result<std::optional<Job>> latest_job(std::string_view serial) override {
    using R = Result<std::optional<Job>>;
    auto rows = run(std::string("SELECT ") + job_columns + jobs_joined +
                        " WHERE j.serial = $1 ORDER BY j.id DESC LIMIT 1",
                    {std::string(serial)});
    if (!rows) return R::failure(rows.error());
    if (rows->empty()) return std::optional<Job>{};
    return std::optional<Job>(job_from(rows->front()));
  }

  Result<std::optional<Job>> take_job(std::string_view bench, std::string_view time,
                                      std::optional<std::string_view> serial) override {
    using R = Result<std::optional<Job>>;
    // SQLite's writers take turns (BEGIN IMMEDIATE); PostgreSQL's skip a job another takes.
    const char* lock = db_->engine() == Engine::postgresql ? " FOR UPDATE SKIP LOCKED" : "";
    std::optional<Job> taken;
    Status s = change([&]() -> Status {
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
      taken->plan_text = job->front().text(12);
      return {};
    });
    if (!s) return R::failure(doing("taking a job", s.error));
    return taken;
  }

  Status finish_job(int64_t id, bool done, std::string_view outcome,
                    std::string_view time) override {
    return change_job(id, "not running", "finishing",
                      "UPDATE jobs SET state = $2, outcome = $3, finished = $4"
                      " WHERE id = $1 AND state = 'running' RETURNING id",
                      {id, std::string(state_name(done ? JobState::done : JobState::failed)),
                       std::string(outcome), std::string(time)});
  }

  Status retry_job(int64_t id) override {
    return change_job(id, "not running and has not failed", "retrying",
                      "UPDATE jobs SET state = 'waiting', bench = '', started = '', finished = '',"
                      " outcome = '' WHERE id = $1 AND state IN ('running', 'failed') RETURNING id",
                      {id});
  }

  Status cancel_job(int64_t id, std::string_view time) override {
    return change_job(id, "not waiting", "cancelling",
                      "UPDATE jobs SET state = 'failed', outcome = 'cancelled', finished = $2"
                      " WHERE id = $1 AND state = 'waiting' RETURNING id",
                      {id, std::string(time)});
  }

  Result<std::vector<RosterRow>> roster_rows() override { return roster_rows("1 = 1", {}); }

  Result<std::string> job_plan_text(int64_t id) override {
    using R = Result<std::string>;
    auto rows =
        run("SELECT COALESCE(p.plan_text, j.plan_text) FROM jobs j"
            " LEFT JOIN plans p ON p.digest = j.plan_digest WHERE j.id = $1",
            {id});
    if (!rows) return R::failure(rows.error());
    if (rows->empty()) return R::failure(place_ + ": no job " + std::to_string(id));
    return rows->front().text(0);
  }

  Result<std::vector<std::pair<std::string, std::string>>> plans() override {
    using R = Result<std::vector<std::pair<std::string, std::string>>>;
    auto rows = run("SELECT digest, plan_text FROM plans ORDER BY digest", {});
    if (!rows) return R::failure(rows.error());
    std::vector<std::pair<std::string, std::string>> out;
    for (const Row& row : *rows) out.emplace_back(row.text(0), row.text(1));
    return out;
  }

  Result<TakenIn> take_in(const RadioRecords& in) override {
    using R = Result<TakenIn>;
    TakenIn n;
    Status s = change([&]() -> Status {
      n = {};
      if (in.radio) {
        // The earlier first sighting, and the model and software of the later last one.
        const Radio& r = *in.radio;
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
          row_here[r.id] = it->second;
          ++n.rows_there;
          continue;
        }
        RosterRow copy = r;
        copy.uid = uid;
        auto made = insert_roster_row(copy);
        if (!made) return {made.error()};
        const int64_t id = *made;
        row_here[r.id] = id;
        row_uids.emplace(uid, id);
        ++n.rows_copied;
      }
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
            auto ended =
                run("UPDATE events SET event_time = $2, model = $3, software = $4, outcome = $5,"
                    " image_before = COALESCE(image_before, $6), image_after = $7, plan_name = $8,"
                    " plan_digest = $9, roster_row = COALESCE($10, roster_row), backup_file = $11,"
                    " writing_blocks = $12 WHERE event_uid = $1 AND outcome = 'writing'",
                    {uid, e.time, e.model, e.software, e.outcome, image_value(e.before),
                     image_value(e.after), e.plan_name, e.plan_digest, row_of(e.roster_row),
                     e.backup_file, e.writing_blocks});
            if (!ended) return {ended.error()};
            it->second = false;
            ++n.events_ended;
          } else {
            ++n.events_there;
          }
          continue;
        }
        event_uids.emplace(uid, e.interrupted());
        auto made =
            run("INSERT INTO events (serial, model, software, event_time, bench, user_name,"
                " program_version, kind, outcome, image_before, image_after, plan_name,"
                " plan_digest, roster_row, event_uid, backup_file, writing_blocks) VALUES ($1,"
                " $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15, $16, $17)",
                {e.serial, e.model, e.software, e.time, e.bench, e.user, e.program_version,
                 std::string(kind_name(e.kind)), e.outcome, image_value(e.before),
                 image_value(e.after), e.plan_name, e.plan_digest, row_of(e.roster_row), uid,
                 e.backup_file, e.writing_blocks});
        if (!made) return {made.error()};
        ++n.events_copied;
      }
      return {};
    });
    if (!s) return R::failure(s.error);
    return n;
  }

  Result<std::vector<Job>> jobs() override {
    using R = Result<std::vector<Job>>;
    auto rows = run(std::string("SELECT ") + job_columns + jobs_joined + " ORDER BY j.id", {});
    if (!rows) return R::failure(rows.error());
    std::vector<Job> out;
    out.reserve(rows->size());
    for (const Row& row : *rows) out.push_back(job_from(row));
    return out;
  }

  Status set_fleet(std::string_view serial, std::string_view fleet) override {
    if (serial.empty()) return {place_ + ": a fleet is given to a serial number"};
    return change([&]() -> Status { return give_fleet(serial, fleet); });
  }

  Result<std::vector<std::pair<std::string, std::string>>> fleets() override {
    using R = Result<std::vector<std::pair<std::string, std::string>>>;
    auto rows = run("SELECT serial, fleet FROM radio_fleets ORDER BY serial", {});
    if (!rows) return R::failure(rows.error());
    std::vector<std::pair<std::string, std::string>> out;
    for (const Row& row : *rows) out.emplace_back(row.text(0), row.text(1));
    return out;
  }

  Status bench_started(const Bench& bench) override {
    if (bench.name.empty()) return {place_ + ": a bench needs a name"};
    Status s = change([&]() -> Status {
      if (auto r = run("DELETE FROM bench_ports WHERE bench = $1", {bench.name}); !r)
        return {r.error()};
      auto r =
          run("INSERT INTO benches (name, host, program_version, started, last_seen)"
              " VALUES ($1, $2, $3, $4, $4) ON CONFLICT (name) DO UPDATE SET host = excluded.host,"
              " program_version = excluded.program_version, started = excluded.started,"
              " last_seen = excluded.last_seen",
              {bench.name, bench.host, bench.program_version, bench.started});
      if (!r) return {r.error()};
      for (const BenchPort& p : bench.ports) {
        auto made =
            run("INSERT INTO bench_ports (bench, port, device, serial, job) VALUES ($1, $2, $3, "
                "$4, $5)",
                {bench.name, static_cast<int64_t>(p.port), p.device, p.serial, optional_id(p.job)});
        if (!made) return {made.error()};
      }
      return {};
    });
    if (!s) s.error = doing("starting bench " + bench.name, s.error);
    return s;
  }

  Status bench_beat(std::string_view bench, const BenchPort& port, std::string_view time) override {
    Status s = change([&]() -> Status {
      auto seen = run("UPDATE benches SET last_seen = $2 WHERE name = $1 RETURNING name",
                      {std::string(bench), std::string(time)});
      if (!seen) return {seen.error()};
      if (seen->empty()) return {place_ + ": no bench " + std::string(bench) + " is recorded"};
      auto r = run(
          "INSERT INTO bench_ports (bench, port, device, serial, job) VALUES ($1, $2, $3, $4, $5)"
          " ON CONFLICT (bench, port) DO UPDATE SET device = excluded.device,"
          " serial = excluded.serial, job = excluded.job",
          {std::string(bench), static_cast<int64_t>(port.port), port.device, port.serial,
           optional_id(port.job)});
      return r ? Status{} : Status{r.error()};
    });
    if (!s) s.error = doing("the heartbeat of bench " + std::string(bench), s.error);
    return s;
  }

  Result<std::vector<Bench>> benches() override {
    using R = Result<std::vector<Bench>>;
    auto rows =
        run("SELECT b.name, b.host, b.program_version, b.started, b.last_seen, p.port, p.device,"
            " p.serial, p.job FROM benches b LEFT JOIN bench_ports p ON p.bench = b.name"
            " ORDER BY b.name, p.port",
            {});
    if (!rows) return R::failure(rows.error());
    std::vector<Bench> out;
    for (const Row& row : *rows) {
      if (out.empty() || out.back().name != row.text(0))
        out.push_back({row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), {}});
      if (!row.is_null(5))
        out.back().ports.push_back(
            {static_cast<int>(row.integer(5)), row.text(6), row.text(7), optional_id(row, 8)});
    }
    return out;
  }

 private:
  // One statement; its error names the store.  A text with a NUL character is refused on both
  // engines alike (PostgreSQL cannot keep one).
  Result<Rows> run(std::string_view statement, const std::vector<Value>& params) {
    for (const Value& v : params)
      if (const auto* s = std::get_if<std::string>(&v); s && s->find('\0') != std::string::npos)
        return Result<Rows>::failure(place_ + ": a text with a NUL character cannot be stored");
    auto r = db_->run(statement, params);
    if (!r) return Result<Rows>::failure(place_ + ": " + r.error());
    return r;
  }

  // Every change in one transaction: all of it or none of it.
  Status change(const std::function<Status()>& body) {
    if (Status s = db_->begin(); !s) return {place_ + ": " + s.error};
    Status s = body();
    if (!s) {
      db_->rollback();
      return s;
    }
    if (Status c = db_->commit(); !c) return {place_ + ": " + c.error};
    return {};
  }

  // One job's change of state in a transaction: `update` returns the job's id when the job was
  // in a state it may leave; otherwise the job is `not_in_state`.
  Status change_job(int64_t id, std::string_view not_in_state, std::string_view what,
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

  // A failure as "PLACE: what it was doing: why": a role's refusal says which change it is.
  std::string doing(const std::string& what, const std::string& error) const {
    const std::string head = place_ + ": ";
    if (!error.starts_with(head) || error.find(" is not", head.size()) != std::string::npos ||
        error.find(" already", head.size()) != std::string::npos)
      return error;
    return head + what + ": " + error.substr(head.size());
  }

  // The version in store_meta; 0 when the store has none yet (no table, or no row).
  // Within a change: the radio's fleet, as it was last given.
  Status give_fleet(std::string_view serial, std::string_view fleet) {
    auto r =
        run("INSERT INTO radio_fleets (serial, fleet) VALUES ($1, $2)"
            " ON CONFLICT (serial) DO UPDATE SET fleet = excluded.fleet",
            {std::string(serial), std::string(fleet)});
    return r ? Status{} : Status{r.error()};
  }

  Result<int> version() {
    using R = Result<int>;
    auto table = run(db_->engine() == Engine::postgresql
                         // The catalogue read as a table (not the session's cache of it), so a
                         // store another program made while this one waited for the lock is seen.
                         ? "SELECT count(*) FROM pg_catalog.pg_tables WHERE tablename ="
                           " 'store_meta' AND schemaname = current_schema()"
                         : "SELECT count(*) FROM sqlite_master WHERE type = 'table'"
                           " AND name = 'store_meta'",
                     {});
    if (!table) return R::failure(table.error());
    if (table->empty() || table->front().integer(0) == 0) return 0;
    auto rows = run("SELECT value FROM store_meta WHERE name = $1", {"schema_version"});
    if (!rows) return R::failure(rows.error());
    if (rows->empty()) return 0;
    const std::string text = rows->front().text(0);
    int found = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), found);
    if (ec != std::errc{} || end != text.data() + text.size() || found < 1)
      return R::failure(place_ + ": not a store of this program (schema version \"" + text + "\")");
    return found;
  }

  Status newer(int found) const {
    return {place_ + ": the store has schema version " + std::to_string(found) +
            ", newer than this program's " + std::to_string(schema_version) +
            "; use a newer kvr350"};
  }

  // The plan's text once under its digest (a job without a digest keeps its text itself).
  Status keep_plan(const Job& job) {
    if (job.plan_digest.empty()) return {};
    auto r =
        run("INSERT INTO plans (digest, plan_text) VALUES ($1, $2)"
            " ON CONFLICT (digest) DO NOTHING",
            {job.plan_digest, job.plan_text});
    return r ? Status{} : Status{r.error()};
  }

  Result<int64_t> insert_job(const Job& job, std::optional<int64_t> roster_row) {
    using R = Result<int64_t>;
    if (job.serial.empty()) return R::failure(place_ + ": a job needs a serial number");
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

  Result<int64_t> insert_roster_row(const RosterRow& row) {
    using R = Result<int64_t>;
    auto made =
        run("INSERT INTO roster_rows (roster, serial, file_row, row_uid) VALUES ($1, $2, $3, $4)"
            " RETURNING id",
            {row.roster, row.serial, row.file_row > 0 ? Value(row.file_row) : Value(Null{}),
             row.uid.empty() ? new_event_uid() : row.uid});
    if (!made) return R::failure(made.error());
    const int64_t id = made->front().integer(0);
    for (std::size_t i = 0; i < row.values.size(); ++i) {
      auto v =
          run("INSERT INTO roster_values (row_id, place, key_path, text_value)"
              " VALUES ($1, $2, $3, $4)",
              {id, static_cast<int64_t>(i), row.values[i].first, row.values[i].second});
      if (!v) return R::failure(v.error());
    }
    return id;
  }

  Result<std::vector<RosterRow>> roster_rows(const std::string& where,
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
      if (out.empty() || out.back().id != row.integer(0))
        out.push_back({row.integer(0), row.text(1), row.text(2), {}, row.integer(5), row.text(6)});
      if (!row.is_null(3)) out.back().values.emplace_back(row.text(3), row.text(4));
    }
    return out;
  }

  // The event in the columns of `event_columns` from `at` on, without images.
  Result<Event> event_from(const Row& row, std::size_t at) {
    Event e;
    e.id = row.integer(at);
    e.serial = row.text(at + 1);
    e.model = row.text(at + 2);
    e.software = row.text(at + 3);
    e.time = row.text(at + 4);
    e.bench = row.text(at + 5);
    e.user = row.text(at + 6);
    e.program_version = row.text(at + 7);
    const auto kind = kind_from_name(row.text(at + 8));
    if (!kind)
      return Result<Event>::failure(place_ + ": event " + std::to_string(e.id) +
                                    " is of an unknown kind \"" + row.text(at + 8) + "\"");
    e.kind = *kind;
    e.outcome = row.text(at + 9);
    e.plan_name = row.text(at + 10);
    e.plan_digest = row.text(at + 11);
    e.roster_row = optional_id(row, at + 12);
    e.uid = row.text(at + 13);
    e.backup_file = row.text(at + 14);
    e.writing_blocks = row.text(at + 15);
    return e;
  }

  // An event of `event_columns` followed by its two images.
  Result<Event> with_images(const Row& row) {
    auto e = event_from(row, 0);
    if (!e) return e;
    auto before = image_from(row, 16, e->id, "before");
    auto after = image_from(row, 17, e->id, "after");
    if (!before) return Result<Event>::failure(before.error());
    if (!after) return Result<Event>::failure(after.error());
    e->before = *before;
    e->after = *after;
    return e;
  }

  Result<std::optional<codeplug::Image>> image_from(const Row& row, std::size_t i, int64_t event,
                                                    const char* which) {
    using R = Result<std::optional<codeplug::Image>>;
    if (row.is_null(i)) return std::optional<codeplug::Image>{};
    const sql::Blob b = row.blob(i);
    if (b.size() != codeplug::Image{}.size())
      return R::failure(place_ + ": event " + std::to_string(event) + ": its image " + which +
                        " has " + std::to_string(b.size()) + " bytes, not " +
                        std::to_string(codeplug::image_size));
    codeplug::Image image{};
    std::copy(b.begin(), b.end(), image.begin());
    return std::optional<codeplug::Image>(image);
  }

  // A job from the columns of `job_columns`.
  static Job job_from(const Row& row) {
    Job j;
    j.id = row.integer(0);
    j.serial = row.text(1);
    j.plan_name = row.text(2);
    j.plan_digest = row.text(3);
    j.roster_row = optional_id(row, 4);
    j.state = state_from_name(row.text(5)).value_or(JobState::failed);
    j.bench = row.text(6);
    j.started = row.text(7);
    j.finished = row.text(8);
    j.outcome = row.text(9);
    j.roster_file_row = optional_id(row, 10);
    j.uid = row.text(11);
    return j;
  }

  std::unique_ptr<sql::Connection> db_;
  std::string place_;
};

}  // namespace

Result<std::unique_ptr<Store>> open_store(std::string_view url) {
  using R = Result<std::unique_ptr<Store>>;
  auto db = sql::connect(url);
  if (!db) return R::failure(db.error());
  auto s = std::make_unique<SqlStore>(std::move(*db), sql::shown_url(url));
  if (Status ok = s->prepare(); !ok) return R::failure(ok.error);
  return R(std::move(s));
}

}  // namespace store
