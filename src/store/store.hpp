#pragma once
// store/store.hpp: the shop's records in a database: the radios seen, every event on a radio
// (with the images before and after), roster rows and jobs.  One interface over two engines:
// SQLite (a file, the default) and PostgreSQL (a server, for several benches).  Every failure is
// a result with a message that names the store; nothing here throws for a database error.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codeplug/state.hpp"

namespace store {

// The version of the records' layout this program writes; a store of a newer one is refused.
inline constexpr int schema_version = 6;

// The outcome of a write recorded before its first block, until the write ends.
inline constexpr std::string_view writing_outcome = "writing";

// A value or the reason there is none.
template <class T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts to its result
  static Result failure(std::string message) {
    Result r;
    r.error_ = std::move(message);
    return r;
  }
  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  // Of a temporary result, the value itself: `for (auto& r : *store.radios())` is safe.
  T value() && { return std::move(*value_); }
  T operator*() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& error() const { return error_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string error_;
};

// Done, or the reason it was not.
struct Status {
  std::string error;
  bool ok() const { return error.empty(); }
  explicit operator bool() const { return ok(); }
};

enum class EventKind { read, program, apply, bench, softpots, restore };
// "read", "program", ...: the words the records keep.
std::string_view kind_name(EventKind kind);
std::optional<EventKind> kind_from_name(std::string_view name);

enum class JobState { waiting, running, done, failed };
std::string_view state_name(JobState state);
std::optional<JobState> state_from_name(std::string_view name);

// Times are UTC texts, "2026-12-22T09:30:00Z", so they sort as they happened.
std::string utc_text(std::chrono::system_clock::time_point t);
// An ISO 8601 date or time as the records' UTC text: "2027-01-05" (its midnight, UTC),
// "2027-01-05T10:00", with seconds (fractions dropped), in UTC ("Z" or no zone) or with an
// offset ("+01:00", "+0100", "+01"); `zoned`: only a time with its zone.  None when it is no
// such time or a day the month does not have.
std::optional<std::string> utc_from_iso8601(std::string_view text, bool zoned = false);
// A records' UTC text ("2026-12-22T09:30:00Z") as a time; none when it is not one.
std::optional<std::chrono::sys_seconds> time_from_utc(std::string_view text);

struct Radio {
  std::string serial;
  std::string model;
  std::string software;
  std::string first_seen;
  std::string last_seen;
  bool operator==(const Radio&) const = default;
};

struct Event {
  int64_t id = 0;  // given by the store, rising
  std::string serial;
  std::string model;     // the radio as seen at the event; empty when not known
  std::string software;  //
  std::string time;      // empty: now
  std::string bench;     // the host name
  std::string user;
  std::string program_version;
  EventKind kind = EventKind::read;
  std::string outcome;
  std::optional<codeplug::Image> before;  // the radio's codeplug before and after, where known
  std::optional<codeplug::Image> after;
  std::string plan_name;
  std::string plan_digest;
  std::optional<int64_t> roster_row;
  // Made with the event (by whoever makes it), so that recording it twice records it once:
  // a second record of the same id completes a "writing" event and leaves any other alone.
  std::string uid;
  std::string backup_file;  // the backup of the radio taken before a write
  // Of a write: the blocks it writes ("1, 4, 9 of 10"), which a run interrupted may have written.
  std::string writing_blocks;
  bool operator==(const Event&) const = default;
  // A write whose end was never recorded: the run was stopped while it wrote.
  bool interrupted() const { return outcome == writing_outcome; }
};

// A radio with its last event (without images) and the state of its latest job.
struct RadioSummary {
  Radio radio;
  std::optional<Event> last;
  std::optional<JobState> job;
};

// One radio's own values from a roster: key paths of the text format and their texts, in the
// roster's column order.
struct RosterRow {
  int64_t id = 0;
  std::string roster;  // the roster's name
  std::string serial;
  std::vector<std::pair<std::string, std::string>> values;
  int64_t file_row = 0;  // its row in the roster's file (the header is row 1); 0: not known
  // Made by the store when the row is added: the row's identity in any store it is copied to.
  std::string uid = {};
  bool operator==(const RosterRow&) const = default;
};

struct Job {
  int64_t id = 0;
  std::string serial;
  std::string plan_name;
  std::string plan_text;    // given by take_job; a list of jobs leaves it empty
  std::string plan_digest;  // the plan kept once for every job of its digest; empty: kept inline
  std::optional<int64_t> roster_row;
  std::optional<int64_t> roster_file_row;  // that row's number in its file, where known
  JobState state = JobState::waiting;
  std::string bench;  // who took it
  std::string started;
  std::string finished;
  std::string outcome;
  // Made by the store when the job is added: the job's identity in any store it is copied to.
  std::string uid;
  bool operator==(const Job&) const = default;
};

// Everything the records hold of one radio, to copy into another store: none of its ids
// (event, job, row numbers) means anything there; the uids do.
struct RadioRecords {
  std::string serial;
  std::optional<Radio> radio;          // none: jobs or roster rows of a radio never seen
  std::vector<Event> events;           // oldest first, with their images
  std::vector<Job> jobs;               // in the order they were added
  std::vector<RosterRow> roster_rows;  // the rows its events and jobs name, and its own
  std::vector<std::pair<std::string, std::string>> plans;  // its jobs' plans: digest, text
  std::optional<std::string> fleet;                        // the fleet it was last given
};

// What a copy of one radio's records did in the store it went to.
struct TakenIn {
  int events_copied = 0, events_there = 0;
  int events_ended = 0;  // writes there never ended, ended since: completed from the copy
  int jobs_copied = 0, jobs_there = 0;
  int rows_copied = 0, rows_there = 0;
};

// The identity of a record that has no uid (made before uids were): a digest of what it holds,
// so that it is found again in a store it was copied to.  Events by their content alone; jobs
// and roster rows (which can repeat) by their number in their store too.
std::string content_uid(const Event& event);
std::string content_uid(const Job& job);
std::string content_uid(const RosterRow& row);

// A bench's port as its heartbeat tells it: the device, and the radio and job on it (none while
// it waits for a radio).
struct BenchPort {
  int port = 0;        // 1, 2, ... in the order the bench serves them
  std::string device;  // the device's path, or the simulated radio
  std::string serial;  // the radio on it; empty: none
  std::optional<int64_t> job;
  bool operator==(const BenchPort&) const = default;
};

// A bench as its last heartbeat left it.
struct Bench {
  std::string name, host, program_version;
  std::string started, last_seen;  // UTC texts
  std::vector<BenchPort> ports;
  bool operator==(const Bench&) const = default;
};

// One connection to the database: a thread or process of its own opens its own store.
class Store {
 public:
  virtual ~Store() = default;
  // The store as messages name it (its URL without a password).
  virtual const std::string& place() const = 0;

  // The event and the radio's record (first and last seen, model and software) in one
  // transaction; the event's number.  An event whose uid is recorded already is that one: a
  // "writing" one is completed with this outcome, images and plan, any other left as it is.
  virtual Result<int64_t> record(const Event& event) = 0;
  // Whether the store answers at all (a server gone, a lock held too long).
  virtual Status ping() { return {}; }
  // Whether a command that records events (and, with jobs, takes and finishes jobs) may write
  // here: a read-only file or a role without the rights is the reason, naming the store.
  virtual Status writable(bool jobs) {
    (void)jobs;
    return {};
  }
  // The radio's latest event, with its images; none when it has none.
  virtual Result<std::optional<Event>> last_event(std::string_view serial) {
    auto all = events(serial);
    if (!all) return Result<std::optional<Event>>::failure(all.error());
    if (all->empty()) return std::optional<Event>{};
    return std::optional<Event>(all->back());
  }
  // Every radio by serial number, with its last event and job state.
  virtual Result<std::vector<RadioSummary>> radios() = 0;
  // A radio's events, oldest first, with their images.
  virtual Result<std::vector<Event>> events(std::string_view serial) = 0;
  // The radio's codeplug as known after its event `event`: that event's image after, else the
  // latest one before it; none when the event is not this radio's or no image is known.
  virtual Result<std::optional<codeplug::Image>> image_after(std::string_view serial,
                                                             int64_t event) = 0;

  virtual Result<int64_t> add_roster_row(const RosterRow& row) = 0;
  // A roster's rows in the order they were added.
  virtual Result<std::vector<RosterRow>> roster(std::string_view roster) = 0;
  virtual Result<std::optional<RosterRow>> roster_row(int64_t id) = 0;

  // A new waiting job; its number.
  virtual Result<int64_t> add_job(const Job& job) = 0;
  // The plan (kept once by its digest) and a roster row and waiting job for each row, all in one
  // transaction: every job or none.  Refused whole, naming the row, when a radio of the rows has
  // a job waiting or running already.  With a fleet, each row's radio is given to it in the same
  // transaction.  The jobs' numbers, in the rows' order.
  virtual Result<std::vector<int64_t>> add_jobs(const Job& plan, const std::vector<RosterRow>& rows,
                                                std::string_view fleet = {}) = 0;
  // The latest job of the radio, without its plan's text.
  virtual Result<std::optional<Job>> latest_job(std::string_view serial) = 0;
  // The oldest waiting job (of `serial` when given), now running on `bench` since `time`; no
  // two takers ever get the same job.  None when no job waits.
  virtual Result<std::optional<Job>> take_job(std::string_view bench, std::string_view time,
                                              std::optional<std::string_view> serial) = 0;
  // A running job done or failed, with its outcome.
  virtual Status finish_job(int64_t id, bool done, std::string_view outcome,
                            std::string_view time) = 0;
  // A running or failed job back to waiting, its bench, times and outcome cleared; an error
  // when it is neither.
  virtual Status retry_job(int64_t id) = 0;
  // A waiting job failed with the outcome "cancelled"; an error when it is not waiting.
  virtual Status cancel_job(int64_t id, std::string_view time) = 0;
  // Every job, oldest first, without the plans' texts (a list of many jobs costs what it shows).
  virtual Result<std::vector<Job>> jobs() = 0;

  // The fleet (a customer's name) a radio was last given, kept by serial number: a radio may
  // be given one before the store has seen it (a job added for it).
  virtual Status set_fleet(std::string_view serial, std::string_view fleet) = 0;
  // Every radio given a fleet, by serial number: (serial, fleet).
  virtual Result<std::vector<std::pair<std::string, std::string>>> fleets() = 0;
  // The plan's text of a job, kept with it or once by its digest.
  virtual Result<std::string> job_plan_text(int64_t id) {
    (void)id;
    return Result<std::string>::failure(place() + ": cannot read a job's plan");
  }
  // Every plan kept once by its digest: (digest, text).
  virtual Result<std::vector<std::pair<std::string, std::string>>> plans() {
    return Result<std::vector<std::pair<std::string, std::string>>>::failure(
        place() + ": cannot list its plans");
  }
  // Every roster row, in the order they were added.
  virtual Result<std::vector<RosterRow>> roster_rows() {
    return Result<std::vector<RosterRow>>::failure(place() + ": cannot list its roster rows");
  }
  // One radio's records from another store, in one transaction: the radio's record merged
  // (first and last seen, model and software of the later), and each event, job and roster row
  // whose uid (or, without one, content_uid) is not here yet added with it; those here already
  // are left as they are, and counted, except a write never ended here that has ended there,
  // which is completed.
  virtual Result<TakenIn> take_in(const RadioRecords& records) {
    (void)records;
    return Result<TakenIn>::failure(place() + ": cannot take in copied records");
  }

  // A bench starting: its row (host, version, ports, started, last seen now) and one row per
  // port, none on it, in place of what a run of that name before left.
  virtual Status bench_started(const Bench& bench) = 0;
  // A heartbeat of one port of a bench: what is on the port, and the bench seen at `time`.
  virtual Status bench_beat(std::string_view bench, const BenchPort& port,
                            std::string_view time) = 0;
  // Every bench by name, with its ports in order.
  virtual Result<std::vector<Bench>> benches() = 0;
};

// Opens (and on first use creates) the store at `url`: "sqlite:PATH" or a PostgreSQL URI
// ("postgresql://user@host:port/db", "postgresql:///db?host=/run/pg&user=kvr").
Result<std::unique_ptr<Store>> open_store(std::string_view url);

// Which store to use: the URL given, else $KVR350_DB (`env_db`, null when unset), else the
// file kvr350.db in the home.
std::string store_url(const std::optional<std::string>& given, const char* env_db,
                      const std::string& home);

// Whether the store URL (or keyword connection string) holds a password.
bool has_password(std::string_view url);

}  // namespace store
