// radios and history: the shop's records read back.  The changes of an event are diff's, of the
// image before it (the radio's last known image) and the image after it.
#include "cli/records.hpp"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "cli/decoded.hpp"
#include "cli/drift.hpp"
#include "cli/files.hpp"
#include "cli/messages.hpp"
#include "cli/report.hpp"
#include "platform/safe_write.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"

namespace cli {

namespace {

using json = nlohmann::ordered_json;

// The ordered type keeps fields in the order they were added. With the replace handler, bytes that
// are not valid UTF-8 come out as the replacement character; the default handler would throw and
// lose the whole document.
void write_json(std::ostream& out, const json& doc) {
  out << doc.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
}

// Used for text that comes from radios, files or users, so that control characters in it do not
// act on the terminal.
std::string shown(std::string_view s) { return platform::escape_controls(s); }

// A text cut or padded to a column.
std::string column(const std::string& s, std::size_t width) {
  // Width is measured after escaping. A text as wide as the column or wider stays whole and gets
  // one blank, pushing the rest of its row right: in a column of 9, "read" gets five blanks and a
  // text of 12 gets one.
  std::string t = shown(s);
  if (t.size() >= width) return t + " ";
  return t + std::string(width - t.size(), ' ');
}

// ---- radios ----------------------------------------------------------------

// The events waiting in the outbox for this store, told after what a command shows.
void tell_waiting(const Recorder& recorder, std::ostream& out) {
  // Says nothing when the outbox is empty; otherwise "1 event waits" or "3 events wait".
  const std::size_t n = recorder.waiting();
  if (n == 0) return;
  out << n << (n == 1 ? " event waits" : " events wait") << " in " << shown(recorder.outbox_dir)
      << " to be recorded in this store\n";
}

struct RadiosArgs {
  // An empty text or optional leaves its filter off, and the filters given must all hold. The job
  // needs two fields, because an empty job with job_given set asks for the radios without one.
  bool json = false, header = true;
  std::string model, outcome;
  bool job_given = false;                  // --job: the latest job's state, or none for no job
  std::optional<store::JobState> job;      //
  std::optional<std::string> seen_before;  // the records' UTC text
  bool by_seen = false;                    // oldest first, else by serial number
  std::optional<std::string> fleet;        // only this fleet's radios
};

// On false, why holds a message without the command's name; run_radios puts "radios: " in front.
// Contents of a are then incomplete and must not be used.
bool parse_radios(const Words& w, RadiosArgs& a, std::string& why) {
  a.json = w.has("--json");
  a.header = !w.has("--no-header");
  // Trimmed because chosen compares it with the trimmed model of each radio.
  a.model = platform::trim(w.value("--model"));
  a.outcome = w.value("--outcome");
  if (!fleet_name(w, a.fleet, why)) return false;
  if (w.has("--job")) {
    const std::string v = w.value("--job");
    a.job_given = true;
    // "none" is no state's name, so it leaves job empty and passes the test below; any other
    // unknown word is refused.
    a.job = store::state_from_name(v);
    if (!a.job && v != "none") {
      why = "--job wants waiting, running, done, failed or none, not '" + shown(v) + "'";
      return false;
    }
  }
  if (w.has("--seen-before")) {
    const std::string v = w.value("--seen-before");
    // Turned into the same UTC form as the records use, so chosen can compare the two as plain
    // text.
    a.seen_before = store::utc_from_iso8601(v);
    if (!a.seen_before) {
      why = "--seen-before wants a date or time (2027-01-05, 2027-01-05T10:00:00Z), not '" +
            shown(v) + "'";
      return false;
    }
  }
  if (w.has("--sort")) {
    const std::string v = w.value("--sort");
    if (v != "serial" && v != "seen") {
      why = "--sort wants serial or seen, not '" + shown(v) + "'";
      return false;
    }
    a.by_seen = v == "seen";
  }
  return true;
}

std::string lower(std::string s) {
  // The cast to unsigned char is required: std::tolower is undefined for the negative values that
  // a signed char gives bytes from 0x80 up.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The radios the filters keep, in the order asked for.
std::vector<store::RadioSummary> chosen(std::vector<store::RadioSummary> all, const RadiosArgs& a) {
  // A radio is dropped as soon as one filter fails. The model must be equal after trimming, while
  // the outcome matches any part of the text, whatever its case.
  std::erase_if(all, [&](const store::RadioSummary& r) {
    if (!a.model.empty() && platform::trim(r.radio.model) != a.model) return true;
    // A radio without a last event matches no outcome. The search runs over the outcome as
    // recorded, not over the wording that outcome_text gives an interrupted event.
    if (!a.outcome.empty() &&
        (!r.last || lower(r.last->outcome).find(lower(a.outcome)) == std::string::npos))
      return true;
    // Two empty optionals are equal, which is how "--job none" keeps the radios without a job.
    if (a.job_given && r.job != a.job) return true;
    // Strictly before: a radio last seen at exactly the given time is dropped.
    if (a.seen_before && !(r.radio.last_seen < *a.seen_before)) return true;
    return false;
  });
  // The stable sort leaves radios seen at the same time in the store's order. Without --sort seen,
  // that order is kept as it came.
  if (a.by_seen)
    std::stable_sort(all.begin(), all.end(), [](const auto& x, const auto& y) {
      return x.radio.last_seen < y.radio.last_seen;
    });
  return all;
}

// Both queries are finished before the first byte is shown, so a failing store does not leave half
// a table behind.
int radios(store::Store& records, const RadiosArgs& a, Io& io) {
  auto got = records.radios();
  if (!got) return failed(io, "radios", got.error());
  auto fleets = records.fleets();
  if (!fleets) return failed(io, "radios", fleets.error());
  const std::map<std::string, std::string> fleet_of(fleets->begin(), fleets->end());
  // A serial without a fleet gives an empty text. No --fleet filter can match that by accident,
  // since fleet_name refuses an empty name.
  const auto fleet_text = [&fleet_of](const std::string& serial) {
    const auto f = fleet_of.find(serial);
    return f == fleet_of.end() ? std::string() : f->second;
  };
  std::vector<store::RadioSummary> all = chosen(std::move(*got), a);
  if (a.fleet)
    std::erase_if(
        all, [&](const store::RadioSummary& r) { return fleet_text(r.radio.serial) != *a.fleet; });
  if (a.json) {
    // When no radio passes the filters, the result is an empty array and still exit_ok.
    json doc = json::array();
    for (const store::RadioSummary& r : all) {
      json o{{"serial", r.radio.serial},
             {"model", r.radio.model},
             {"software", r.radio.software},
             {"first_seen", r.radio.first_seen},
             {"last_seen", r.radio.last_seen}};
      // Both branches are wrapped in json to give the conditional one type; a radio without events
      // gets null in these three fields.
      o["last_event"] = r.last ? json(r.last->id) : json(nullptr);
      o["last_kind"] = r.last ? json(store::kind_name(r.last->kind)) : json(nullptr);
      o["last_outcome"] = r.last ? json(r.last->outcome) : json(nullptr);
      o["interrupted"] = r.last && r.last->interrupted();
      o["job"] = r.job ? json(store::state_name(*r.job)) : json(nullptr);
      const std::string f = fleet_text(r.radio.serial);
      o["fleet"] = f.empty() ? json(nullptr) : json(f);
      doc.push_back(std::move(o));
    }
    write_json(io.out, doc);
    return exit_ok;
  }
  // The widths here and in the rows below must be changed together. OUTCOME comes last and is not
  // padded, so its length disturbs nothing.
  if (a.header)
    io.out << column("SERIAL", 15) << column("MODEL", 13) << column("SOFTWARE", 9)
           << column("LAST SEEN", 21) << column("EVENT", 9) << column("JOB", 8)
           << column("FLEET", 13) << "OUTCOME\n";
  // Missing values show as "-". The table uses outcome_text, which explains an interruption,
  // whereas the JSON gives the recorded outcome and a separate flag.
  for (const store::RadioSummary& r : all) {
    const std::string f = fleet_text(r.radio.serial);
    io.out << column(r.radio.serial, 15) << column(r.radio.model, 13) << column(r.radio.software, 9)
           << column(r.radio.last_seen, 21)
           << column(r.last ? std::string(store::kind_name(r.last->kind)) : "-", 9)
           << column(r.job ? std::string(store::state_name(*r.job)) : "-", 8)
           << column(f.empty() ? "-" : f, 13) << (r.last ? shown(outcome_text(*r.last)) : "-")
           << "\n";
  }
  return exit_ok;
}

// ---- history -----------------------------------------------------------------

struct HistoryArgs {
  // After parse_history succeeds, at most one of event and at is set, and out is filled exactly
  // when one of them is.
  std::string serial, out, svg;
  std::optional<int64_t> event;
  std::string at;  // --at as a UTC text, "2026-12-22T09:30:00Z"
  bool json = false;
};

// Messages here already begin with "history: ", unlike those of parse_radios, so run_history
// passes them on unchanged.
bool parse_history(const Words& w, HistoryArgs& a, std::string& why) {
  a.json = w.has("--json");
  a.out = w.value("-o");
  a.svg = w.value("--svg");
  if (w.has("--event")) {
    const std::string v = w.value("--event");
    const std::optional<long> n = platform::parse_decimal(v);
    if (!n || *n <= 0) {
      why = "history: --event wants an event number, not '" + v + "'";
      return false;
    }
    a.event = *n;
  }
  if (w.has("--at")) {
    const std::string v = w.value("--at");
    // Called with true, unlike for --seen-before; the message asks for a full time with Z or an
    // offset. The result is UTC: 10:30+01:00 becomes 09:30:00Z.
    const std::optional<std::string> t = store::utc_from_iso8601(v, true);
    if (!t) {
      why =
          "history: --at wants a date and time in ISO 8601 with Z or an offset "
          "(2026-12-22T09:30:00Z, 2026-12-22T10:30+01:00), not '" +
          platform::escape_controls(v) + "'";
      return false;
    }
    a.at = *t;
  }
  a.serial = w.operands[0];
  if (a.event && !a.at.empty()) {
    why = "history: --event N and --at TIME name one image each; give one";
    return false;
  }
  const bool names_image = a.event || !a.at.empty();
  // An image and its file belong together, so the two sides must be equal. With -o alone it is
  // false against true, and the message asks for --event or --at; with --event alone it is true
  // against false, and the message asks for -o.
  if (names_image != !a.out.empty()) {
    why = a.event       ? "history: --event N needs -o FILE"
          : names_image ? "history: --at TIME needs -o FILE"
                        : "history: -o FILE needs --event N or --at TIME";
    return false;
  }
  return true;
}

void history_text(std::ostream& out, const std::vector<Step>& all) {
  for (const Step& s : all) {
    // Each step points into the caller's vector of events, which must outlive the steps.
    const store::Event& e = *s.event;
    out << "event " << e.id << "  " << shown(e.time) << "  " << shown(e.bench) << "  "
        << shown(e.user) << "  " << store::kind_name(e.kind) << "  " << shown(outcome_text(e));
    if (!e.plan_name.empty()) out << "  plan " << shown(e.plan_name);
    out << "\n";
    // No diff means that the images needed for one were not known, which differs from a diff that
    // holds no changes.
    if (!s.diff) continue;
    // diff's writer has no indent of its own, so its text is taken line by line to set each one
    // four blanks under its event.
    std::ostringstream changes;
    write_diff_text(changes, *s.diff);
    std::istringstream lines(changes.str());
    for (std::string line; std::getline(lines, line);) out << "    " << line << "\n";
  }
}

// The roster row of each event as its file numbers it, by the row's number in the records.
using FileRows = std::map<int64_t, int64_t>;

void history_json(std::ostream& out, const std::vector<Step>& all, const FileRows& file_rows) {
  json doc = json::array();
  for (const Step& s : all) {
    const store::Event& e = *s.event;
    json changes = json::array();
    // An event without a diff and one that changed nothing both give an empty changes array.
    if (s.diff)
      for (const Change& c : s.diff->changes)
        changes.push_back(
            {{"where", c.where}, {"screen", c.screen}, {"name", c.name}, {"a", c.a}, {"b", c.b}});
    json o{{"event", e.id},
           {"time", e.time},
           {"bench", e.bench},
           {"user", e.user},
           {"program_version", e.program_version},
           {"kind", store::kind_name(e.kind)},
           {"outcome", e.outcome},
           {"interrupted", e.interrupted()},
           {"model", e.model},
           {"software", e.software},
           {"image_after", e.after.has_value()},
           {"changes", std::move(changes)}};
    if (!e.plan_name.empty()) {
      o["plan_name"] = e.plan_name;
      o["plan_digest"] = e.plan_digest;
    }
    // Left out when the event came from no roster, and null when the row's number in its file is
    // not known.
    if (e.roster_row) {
      const auto it = file_rows.find(*e.roster_row);
      o["roster_row"] = it != file_rows.end() ? json(it->second) : json(nullptr);
    }
    if (!e.writing_blocks.empty()) o["writing_blocks"] = e.writing_blocks;
    if (!e.backup_file.empty()) o["backup_file"] = e.backup_file;
    doc.push_back(std::move(o));
  }
  write_json(out, doc);
}

// The radio's events; a failure when there are none.
store::Result<std::vector<store::Event>> events_of(store::Store& records,
                                                   const std::string& serial) {
  // An empty list is turned into a failure here, so the listing and the file forms give the same
  // message for an unknown serial number.
  auto events = records.events(serial);
  if (events && events->empty())
    return store::Result<std::vector<store::Event>>::failure(
        "no events of the radio with serial number " + serial);
  return events;
}

// history --event, --at or --svg: a file of the radio's records.
bool names_file(const HistoryArgs& a) { return a.event || !a.at.empty() || !a.svg.empty(); }

// Serves one request, tried in the order --event, --at, --svg. The events are read first for all
// three, so an unknown radio is reported the same way.
int history_file(store::Store& records, const HistoryArgs& a, Io& io) {
  auto events = events_of(records, a.serial);
  if (!events) return failed(io, "history", events.error());
  if (a.event) {
    // As in the --at and --svg branches, the output is checked before write_output is called, to
    // report an unusable path under the name the user gave.
    if (const std::string why = unusable_output(a.out); !why.empty())
      return failed(io, "history", "cannot write " + a.out + ": " + why);
    // Two levels can be empty: the result when the store failed, and the optional inside it when
    // no image is known after that event. Hence the double dereference for the bytes.
    auto image = records.image_after(a.serial, *a.event);
    if (!image) return failed(io, "history", image.error());
    if (!*image)
      return failed(
          io, "history",
          "no image of radio " + a.serial + " is known after event " + std::to_string(*a.event));
    if (const std::string why = write_output(io, a.out, **image); !why.empty())
      return failed(io, "history", why);
    return exit_ok;
  }
  if (!a.at.empty()) {
    if (const std::string why = unusable_output(a.out); !why.empty())
      return failed(io, "history", "cannot write " + a.out + ": " + why);
    // The last event ended at or before the time that tells what the radio held after it: its
    // image after, or none when it began writing and no image after is known.
    const store::Event* last = nullptr;
    for (const store::Event& e : *events) {
      // Times are UTC texts of one form, so comparing them as text orders them. An event with just
      // an image before stays in: it may have changed the radio. With an image after 09:00 and
      // such an event at 09:20, asking for 09:30 picks the second and is refused below.
      if (e.time > a.at || !(e.after || e.before)) continue;
      // With equal times the later one in the list wins.
      if (!last || e.time >= last->time) last = &e;
    }
    if (!last)
      return failed(io, "history", "no image of radio " + a.serial + " is known at " + a.at);
    if (!last->after)
      return failed(io, "history",
                    "what radio " + a.serial + " held at " + a.at + " is not known: event " +
                        std::to_string(last->id) + " (" + last->time + ", " + last->outcome +
                        ") may have changed it; no file written");
    if (const std::string why = write_output(io, a.out, *last->after); !why.empty())
      return failed(io, "history", why);
    // Told on the error stream, which keeps standard output free of it.
    io.err << "kvr350 history: " << shown(a.out) << ": the image after event " << last->id << " ("
           << shown(last->time) << ")\n";
    return exit_ok;
  }
  // --svg: the softpot chart.
  const std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
                          softpot_chart_svg(a.serial, softpot_points(*events));
  if (const std::string why = unusable_output(a.svg); !why.empty())
    return failed(io, "history", "cannot write " + a.svg + ": " + why);
  // The span views the bytes of svg without copying them, so the string must live until the write
  // returns.
  const std::string why = write_output(
      io, a.svg,
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(svg.data()), svg.size()));
  return why.empty() ? exit_ok : failed(io, "history", why);
}

// The radio's events with what each changed, decoded in `scratch`.
int history_list(store::Store& records, codeplug::State& scratch, const HistoryArgs& a, Io& io) {
  auto events = events_of(records, a.serial);
  if (!events) return failed(io, "history", events.error());
  // The steps hold pointers into events; both stay in this function until the output is done.
  const std::vector<Step> all = steps(scratch, *events);
  if (a.json) {
    FileRows file_rows;
    for (const store::Event& e : *events) {
      // Several events can share a roster row, and one already found is not asked for again. A row
      // that is missing or has no positive number in its file stays out of the map, and
      // history_json then shows null.
      if (!e.roster_row || file_rows.count(*e.roster_row)) continue;
      auto row = records.roster_row(*e.roster_row);
      if (!row) return failed(io, "history", row.error());
      if (*row && (*row)->file_row > 0) file_rows[*e.roster_row] = (*row)->file_row;
    }
    history_json(io.out, all, file_rows);
  } else {
    history_text(io.out, all);
  }
  return exit_ok;
}

}  // namespace

// Walks the events in the order given, which must be from oldest to newest, carrying the last
// known image along. If event 1 leaves B, event 2 has no image after and event 3 leaves C, then
// event 2 gets no diff and event 3 gets B against C.
std::vector<Step> steps(codeplug::State& scratch, const std::vector<store::Event>& events) {
  std::vector<Step> out;
  std::optional<codeplug::Image> known;
  for (const store::Event& e : events) {
    Step s{&e, std::nullopt};
    // The event's own image before counts just until a first image after has been seen. This is a
    // reference, possibly to known itself, so known must not be updated until the diff has been
    // taken.
    const std::optional<codeplug::Image>& before = known ? known : e.before;
    // The same image twice changed nothing: no need to decode it.
    if (before && e.after)
      s.diff = *before == *e.after ? Difference{} : compare(scratch, *before, *e.after);
    if (e.after) known = e.after;
    out.push_back(std::move(s));
  }
  return out;
}

int run_radios(App& app, const Words& args, Io& io) {
  RadiosArgs a;
  std::string why;
  if (!parse_radios(args, a, why)) return usage_error(io, "radios: " + why);
  // The store is dereferenced without a test, here and in run_history, so the caller must have one
  // open.
  const int done = radios(*app.recorder.store(), a, io);
  // With --json the notice goes to the error stream, so standard output stays one JSON document.
  if (done == exit_ok) tell_waiting(app.recorder, a.json ? io.err : io.out);
  return done;
}

int run_history(App& app, const Words& args, Io& io) {
  HistoryArgs a;
  std::string why;
  if (!parse_history(args, a, why)) return usage_error(io, why);
  store::Store& records = *app.recorder.store();
  if (names_file(a)) return history_file(records, a, io);
  // app.cp is lent as the scratch state for decoding, so a codeplug held there must not be relied
  // on afterwards.
  const int done = history_list(records, app.cp, a, io);
  if (done == exit_ok) tell_waiting(app.recorder, io.err);
  return done;
}

// Without --fleet this succeeds and leaves fleet unset. With it, the trimmed name must have from 1
// to max_fleet_name bytes; on failure why is set and fleet stays as it was.
bool fleet_name(const Words& w, std::optional<std::string>& fleet, std::string& why) {
  if (!w.has("--fleet")) return true;
  const std::string name(platform::trim(w.value("--fleet")));
  // The cast keeps letters beyond ASCII: where char is signed their bytes are negative and would
  // otherwise count as below 0x20.
  const bool plain = std::none_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  if (name.empty() || !plain || name.size() > max_fleet_name) {
    why = "--fleet needs a name (at most " + std::to_string(max_fleet_name) +
          " characters, no control characters)";
    return false;
  }
  fleet = name;
  return true;
}

// An event that ended normally shows its outcome as recorded. For an interrupted one the text is
// built from what was being written, with plain "blocks" standing in when that was not noted, and
// the backup is added if there is one.
std::string outcome_text(const store::Event& e) {
  if (!e.interrupted()) return e.outcome;
  std::string s = "interrupted while writing: " +
                  (e.writing_blocks.empty() ? std::string("blocks") : e.writing_blocks) +
                  " may have been written";
  if (!e.backup_file.empty()) s += "; backup " + e.backup_file;
  return s;
}

// Gives the SHA-256 as 64 lower-case hex digits, or an empty text when the digest fails. An empty
// input still has a digest, so a filled result does not show that there was a plan.
std::string plan_digest(const std::string& text) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr) != 1) return {};
  std::ostringstream hex;
  // setw holds for one output and so is repeated for each byte; with the zero fill, byte 0x0a
  // gives "0a". The cast to int makes the stream print a number instead of a character.
  for (unsigned int i = 0; i < len; ++i)
    hex << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(md[i]);
  return hex.str();
}

// Returns the store's number for the row, to be passed on to record_apply. No open store, or a
// store that refuses the row, gives nothing; the second is also told through recorder.tell when
// that is set.
std::optional<int64_t> roster_record(Recorder& recorder, const std::string& roster_file,
                                     const text::RosterRow& row) {
  store::Store* s = recorder.store();
  if (!s) return std::nullopt;
  store::RosterRow r;
  r.roster = roster_file;
  r.serial = row.serial;
  r.values = row.values;
  // The row's place in its file, kept apart from the number that the store returns.
  r.file_row = row.row;
  auto id = s->add_roster_row(r);
  if (!id) {
    if (recorder.tell) recorder.tell(id.error());
    return std::nullopt;
  }
  return *id;
}

// Does nothing without a store; a failure is told when recorder.tell is set, and the caller gets
// no status.
void give_fleet(Recorder& recorder, const std::string& serial, const std::string& fleet) {
  store::Store* s = recorder.store();
  if (!s) return;
  if (const store::Status done = s->set_fleet(serial, fleet); !done && recorder.tell)
    recorder.tell(done.error);
}

void record_apply(App& app, const std::string& serial, const std::string& outcome,
                  const std::optional<transfer::ProgramOutcome>& pass, const std::string& plan_name,
                  const std::string& plan_text, store::EventKind kind,
                  std::optional<int64_t> roster_row) {
  // Events are looked up by serial number, so nothing is recorded for a blank one.
  if (platform::trim(serial).empty()) return;
  store::Event e = radio_event(app.cp, kind, outcome);
  // Replaces the serial that radio_event set, and is trimmed so that the comparison with the copy
  // read earlier does not depend on padding.
  e.serial = platform::trim(serial);
  // With a pass, its images are used, even if one is empty. Without one, the copy read earlier
  // stands for both, provided that it is of the same serial and no memory write has been counted
  // since: a copy taken at 4 writes counts while the link still shows 4, and not at 5.
  if (pass) {
    e.before = pass->before;
    e.after = pass->after;
  } else if (const auto& read = app.cp.radio_copy; read &&
                                                   platform::trim(read->serial) == e.serial &&
                                                   read->writes == app.link.memory_writes) {
    // Read, then nothing written: the radio holds what was read.
    e.before = e.after = read->image;
  }
  e.plan_name = plan_name;
  e.plan_digest = plan_digest(plan_text);
  e.roster_row = roster_row;
  app.recorder.record(std::move(e));
}

}  // namespace cli
