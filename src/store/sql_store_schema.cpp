// store/sql_store_schema.cpp: the store's tables, the steps from each version to the next, the
// version a store has, and the rights a writing command needs.
#include <charconv>
#include <iterator>

#include "store/sql_store.hpp"

namespace store {
namespace {

using sql::Engine;
using sql::Row;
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

}  // namespace

Status SqlStore::prepare() {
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
      auto r = run("INSERT INTO store_meta (name, value) VALUES ($1, $2)", {"schema_version", "1"});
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

Result<int> SqlStore::version() {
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

Status SqlStore::newer(int found) const {
  return {place_ + ": the store has schema version " + std::to_string(found) +
          ", newer than this program's " + std::to_string(schema_version) + "; use a newer kvr350"};
}

Status SqlStore::writable(bool jobs) {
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

}  // namespace store
