#pragma once
// store/sql_store.hpp: the records on either engine, one class whose members are defined by
// theme in the sql_store*.cpp files; the columns and values its statements share.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/sql.hpp"
#include "store/store.hpp"

namespace store {

class SqlStore final : public Store {
 public:
  SqlStore(std::unique_ptr<sql::Connection> db, std::string place)
      : db_(std::move(db)), place_(std::move(place)) {}

  const std::string& place() const override { return place_; }

  // Creates the tables on first use, takes a store of an older version to this one, and
  // checks the version of a store made before.  A store of this version is only read, so a
  // role that may only read (or only record) opens it.
  Status prepare();

  Status ping() override;
  Status writable(bool jobs) override;

  // Events and the radios' records (sql_store_events.cpp).
  Result<std::optional<Event>> last_event(std::string_view serial) override;
  Result<int64_t> record(const Event& e) override;
  Result<std::vector<RadioSummary>> radios() override;
  Result<std::vector<Event>> events(std::string_view serial) override;
  Result<std::optional<codeplug::Image>> image_after(std::string_view serial,
                                                     int64_t event) override;

  // Roster rows, jobs and their plans (sql_store_jobs.cpp).
  Result<int64_t> add_roster_row(const RosterRow& row) override;
  Result<std::vector<RosterRow>> roster(std::string_view name) override;
  Result<std::optional<RosterRow>> roster_row(int64_t id) override;
  Result<std::vector<RosterRow>> roster_rows() override;
  Result<int64_t> add_job(const Job& job) override;
  Result<std::vector<int64_t>> add_jobs(const Job& plan, const std::vector<RosterRow>& rows,
                                        std::string_view fleet) override;
  Result<std::optional<Job>> latest_job(std::string_view serial) override;
  Result<std::optional<Job>> take_job(std::string_view bench, std::string_view time,
                                      std::optional<std::string_view> serial) override;
  Status finish_job(int64_t id, bool done, std::string_view outcome,
                    std::string_view time) override;
  Status retry_job(int64_t id) override;
  Status cancel_job(int64_t id, std::string_view time) override;
  Result<std::vector<Job>> jobs() override;
  Result<std::string> job_plan_text(int64_t id) override;
  Result<std::vector<std::pair<std::string, std::string>>> plans() override;

  // One radio's records from another store (sql_store_take_in.cpp).
  Result<TakenIn> take_in(const RadioRecords& in) override;

  // Fleets and the benches' heartbeats (sql_store_benches.cpp).
  Status set_fleet(std::string_view serial, std::string_view fleet) override;
  Result<std::vector<std::pair<std::string, std::string>>> fleets() override;
  Status bench_started(const Bench& bench) override;
  Status bench_beat(std::string_view bench, const BenchPort& port, std::string_view time) override;
  Result<std::vector<Bench>> benches() override;

 private:
  // One statement; its error names the store.  A text with a NUL character is refused on both
  // engines alike (PostgreSQL cannot keep one).
  Result<sql::Rows> run(std::string_view statement, const std::vector<sql::Value>& params);
  // Every change in one transaction: all of it or none of it.
  Status change(const std::function<Status()>& body);
  // A failure as "PLACE: what it was doing: why": a role's refusal says which change it is.
  std::string doing(const std::string& what, const std::string& error) const;

  // The version in store_meta; 0 when the store has none yet (no table, or no row).
  Result<int> version();
  Status newer(int found) const;

  // The event in the columns of `event_columns` from `at` on, without images.
  Result<Event> event_from(const sql::Row& row, std::size_t at);
  // An event of `event_columns` followed by its two images.
  Result<Event> with_images(const sql::Row& row);
  Result<std::optional<codeplug::Image>> image_from(const sql::Row& row, std::size_t i,
                                                    int64_t event, const char* which);

  // One job's change of state in a transaction: `update` returns the job's id when the job was
  // in a state it may leave; otherwise the job is `not_in_state`.
  Status change_job(int64_t id, std::string_view not_in_state, std::string_view what,
                    std::string_view update, const std::vector<sql::Value>& params);
  // The plan's text once under its digest (a job without a digest keeps its text itself).
  Status keep_plan(const Job& job);
  Result<int64_t> insert_job(const Job& job, std::optional<int64_t> roster_row);
  Result<int64_t> insert_roster_row(const RosterRow& row);
  Result<std::vector<RosterRow>> roster_rows(const std::string& where,
                                             const std::vector<sql::Value>& params);
  // A job from the columns of `job_columns`.
  static Job job_from(const sql::Row& row);

  // Within a change: the radio's fleet, as it was last given.
  Status give_fleet(std::string_view serial, std::string_view fleet);

  std::unique_ptr<sql::Connection> db_;
  std::string place_;
};

// The columns of an event, in the order `SqlStore::event_from` reads them.
inline constexpr const char* event_columns =
    "id, serial, model, software, event_time, bench, user_name, program_version, kind, outcome,"
    " plan_name, plan_digest, roster_row, event_uid, backup_file, writing_blocks";
// A job's columns, its roster row's number in its file joined from r; the plan's text is not
// among them.
inline constexpr const char* job_columns =
    "j.id, j.serial, j.plan_name, j.plan_digest, j.roster_row, j.state, j.bench, j.started,"
    " j.finished, j.outcome, r.file_row, j.job_uid";
inline constexpr const char* jobs_joined =
    " FROM jobs j LEFT JOIN roster_rows r ON r.id = j.roster_row";

// A record's optional values as statements bind them and rows give them back: none is null.
inline sql::Value optional_id(const std::optional<int64_t>& id) {
  return id ? sql::Value(*id) : sql::Value(sql::Null{});
}
inline std::optional<int64_t> optional_id(const sql::Row& row, std::size_t i) {
  if (row.is_null(i)) return std::nullopt;
  return row.integer(i);
}
inline sql::Value optional_text(const std::string& s) {
  return s.empty() ? sql::Value(sql::Null{}) : sql::Value(s);
}
inline sql::Value image_value(const std::optional<codeplug::Image>& image) {
  if (!image) return sql::Null{};
  return sql::Blob(image->begin(), image->end());
}

}  // namespace store
