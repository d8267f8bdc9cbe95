// store/sql_store_events.cpp: events recorded (completed by their uid) with their radio's record,
// and read back: a radio's events and images, every radio with its last event.
#include <algorithm>
#include <chrono>

#include "store/sql_store.hpp"

namespace store {

using sql::Row;

// The last event is the one with the highest id, that is the last one inserted, not the one with
// the latest event_time. A radio without events gives an empty optional, not a failure.
Result<std::optional<Event>> SqlStore::last_event(std::string_view serial) {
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

// Keeps the radio's row up to date and inserts the event, or completes the one with the same uid.
// The id returned is the event's own in either case.
Result<int64_t> SqlStore::record(const Event& e) {
  using R = Result<int64_t>;
  if (e.serial.empty()) return R::failure(place_ + ": an event needs a serial number");
  // Worked out once, so that the radio's row and the event carry the same time.
  const std::string time = e.time.empty() ? utc_text(std::chrono::system_clock::now()) : e.time;
  int64_t id = 0;
  Status s = change([&]() -> Status {
    // The radio comes first because events.serial references it. Events may arrive out of order:
    // after one of day 3, one of day 1 moves first_seen back but leaves last_seen, model and
    // software alone. An empty model or software doesn't replace a known one. The times are
    // compared as text, so they must be in one format that sorts by time.
    auto radio =
        run("INSERT INTO radios (serial, model, software, first_seen, last_seen)"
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
             std::string(kind_name(e.kind)), e.outcome, image_value(e.before), image_value(e.after),
             e.plan_name, e.plan_digest, optional_id(e.roster_row), optional_text(e.uid),
             e.backup_file, e.writing_blocks});
    // Completing an event overwrites its time, model, software, outcome, image after, plan, backup
    // file and blocks. The image before is kept if there is one, the roster row changes only if
    // the new event names one, and bench, user, program version and kind stay as first recorded.
    if (!event) return {event.error()};
    // No row comes back when the uid is known but its outcome is no longer 'writing': the WHERE
    // skipped the update. Recording a finished event again thus changes nothing in it, and its id
    // is looked up here.
    if (event->empty()) event = run("SELECT id FROM events WHERE event_uid = $1", {e.uid});
    if (!event) return {event.error()};
    id = event->front().integer(0);
    return {};
  });
  if (!s) return R::failure(doing("recording an event", s.error));
  return id;
}

// Gives one summary per radio, ordered by serial, with the state of its newest job and its last
// event. The images are not selected, so the events in this list come without them.
Result<std::vector<RadioSummary>> SqlStore::radios() {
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
    // The event's id is null only when the LEFT JOIN found no event for the radio; last is then
    // left unset.
    if (!row.is_null(6)) {
      // The event's columns start at 6, after five of the radio and the job's state.
      auto e = event_from(row, 6);
      if (!e) return R::failure(e.error());
      s.last = std::move(*e);
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Oldest id first, each event with both its images. One event that can't be read fails the whole
// call.
Result<std::vector<Event>> SqlStore::events(std::string_view serial) {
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

// The event must belong to this serial. An empty optional means either that there is no such event
// or that it has no image after; the caller can't tell which.
Result<std::optional<codeplug::Image>> SqlStore::image_after(std::string_view serial,
                                                             int64_t event) {
  using R = Result<std::optional<codeplug::Image>>;
  auto rows = run("SELECT id, image_after FROM events WHERE serial = $1 AND id = $2",
                  {std::string(serial), event});
  if (!rows) return R::failure(rows.error());
  if (rows->empty()) return std::optional<codeplug::Image>{};
  return image_from(rows->front(), 1, event, "after");
}

// Reads sixteen columns by position, from the id at `at` to writing_blocks at `at + 15`. The
// SELECT in radios() and event_columns must keep this order; a column added in the middle shifts
// all that follow.
Result<Event> SqlStore::event_from(const Row& row, std::size_t at) {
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
  // An unknown kind is a failure rather than a default, so an event is not shown as something it
  // wasn't.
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

// Expects the event's columns from 0 to 15 and the images at 16 and 17, as last_event and events
// select them.
Result<Event> SqlStore::with_images(const Row& row) {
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

Result<std::optional<codeplug::Image>> SqlStore::image_from(const Row& row, std::size_t i,
                                                            int64_t event, const char* which) {
  using R = Result<std::optional<codeplug::Image>>;
  // A null column is an event without this image, which is valid and differs from an image of the
  // wrong size.
  if (row.is_null(i)) return std::optional<codeplug::Image>{};
  const sql::Blob b = row.blob(i);
  // Checked before the copy, since std::copy doesn't look at the size of its target: a longer blob
  // would be written past the end of the image, and a shorter one would leave zeros at its end.
  if (b.size() != codeplug::Image{}.size())
    return R::failure(place_ + ": event " + std::to_string(event) + ": its image " + which +
                      " has " + std::to_string(b.size()) + " bytes, not " +
                      std::to_string(codeplug::image_size));
  codeplug::Image image{};
  std::copy(b.begin(), b.end(), image.begin());
  return std::optional<codeplug::Image>(image);
}

}  // namespace store
