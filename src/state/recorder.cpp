/*
 * Stamps each event with bench, user and version, hands it to the open store, and falls back to
 * the outbox when that fails. start_write leaves an open event in writing_, which the next record
 * of the same serial number completes under the same uid. Events waiting in the outbox are
 * delivered ahead of a new one. A failure goes to tell, or stays in failure_ until
 * show_record_failure takes it.
 */
#include "state/recorder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "codeplug/state.hpp"
#include "platform/text.hpp"
#include "store/outbox.hpp"
#include "ui/state.hpp"
#include "ui/windows.hpp"

namespace {

std::string host_name() {
  std::array<char, 256> name{};
  // One byte is held back from gethostname, so the zeroed array stays terminated even when a name
  // fills the rest.
  if (::gethostname(name.data(), name.size() - 1) != 0) return "unknown";
  return name.data();
}

std::string user_name() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* u = std::getenv("USER"); u && *u) return u;
  return std::to_string(::geteuid());
}

}  // namespace

// host copies bench, which is declared before it and so already set; a bench renamed later leaves
// host as it was.
Recorder::Recorder() : bench(host_name()), user(user_name()), host(bench) {}

std::string Recorder::open() {
  if (store_ || url.empty()) return {};
  auto opened = store::open_store(url);
  if (!opened) return opened.error();
  store_ = std::move(opened).value();
  opened_from_url_ = true;
  return {};
}

bool Recorder::record(store::Event event) {
  if (!store_) return true;
  event.bench = bench;
  event.user = user;
  event.program_version = program_version;
  if (event.time.empty() && now) event.time = now();
  // A record for another serial number leaves writing_ waiting for its own end.
  if (!writing_.uid.empty() && event.serial == writing_.serial) {
    // The end of the write started: the same event, its true image before kept.
    event.uid = std::exchange(writing_.uid, std::string());
    // The image from the start replaces the caller's, while the backup file and blocks only fill
    // gaps.
    if (writing_.before) event.before = writing_.before;
    if (event.backup_file.empty()) event.backup_file = writing_.backup_file;
    if (event.writing_blocks.empty()) event.writing_blocks = writing_.writing_blocks;
  }
  if (event.uid.empty()) event.uid = store::new_event_uid();
  // Events kept earlier go first, so that none is overtaken by a later one.
  if (!outbox_dir.empty() && waiting() > 0) {
    // If events still wait after an error, the new one joins them in the outbox instead of passing
    // them.
    const auto d = store::Outbox(outbox_dir).deliver(*store_);
    if (!d.error.empty() && waiting() > 0) {
      not_recorded(event, d.error);
      return false;
    }
  }
  const auto done = store_->record(event);
  if (done) return true;
  not_recorded(event, done.error());
  return false;
}

void Recorder::not_recorded(const store::Event& event, const std::string& why) {
  std::string told = why;
  if (!outbox_dir.empty()) {
    const auto kept = store::Outbox(outbox_dir).keep(event, store_->place());
    told += kept ? "; kept in " + *kept + "; it will be recorded when the store answers"
                 : "; it could not be kept either: " + kept.error();
  }
  if (tell) {
    tell("the event was not recorded: " + told);
  } else {
    // The status lines have no room for the store's name: the reason after it.
    const std::string prefix = store_->place() + ": ";
    // With the place "P", the reason "P: locked" is kept as "locked"; a reason without that prefix
    // is kept whole.
    failure_ = told.starts_with(prefix) ? told.substr(prefix.size()) : told;
  }
}

void Recorder::start_write(store::Event event) {
  writing_ = {};
  if (!store_) return;
  if (auto last = store_->last_event(event.serial);
      last && *last && (*last)->interrupted() && (*last)->before)
    event.before = (*last)->before;
  event.outcome = std::string(store::writing_outcome);
  event.uid = store::new_event_uid();
  (void)record(event);
  // Set only after record has run: set earlier, record would take the start for its own end and
  // empty the uid.
  writing_ = std::move(event);
}

std::size_t Recorder::waiting() const {
  if (!store_ || outbox_dir.empty()) return 0;
  return store::Outbox(outbox_dir).waiting(store_->place());
}

std::string Recorder::deliver_outbox() {
  const std::size_t n = waiting();
  if (n == 0) return {};
  const std::string wait = std::to_string(n) + (n == 1 ? " event waits" : " events wait") + " in " +
                           outbox_dir + " to be recorded in " + store_->place();
  // Asked before delivery, so a store that refuses writes leaves the outbox as it is.
  if (const store::Status s = store_->writable(false); !s) return wait + " (" + s.error + ")";
  const auto d = store::Outbox(outbox_dir).deliver(*store_);
  std::string told;
  if (d.delivered > 0)
    told = std::to_string(d.delivered) + (d.delivered == 1 ? " event" : " events") + " kept in " +
           outbox_dir + " recorded";
  if (!d.error.empty()) {
    // Counted again because delivery can stop partway: of 5 events with 3 delivered, the text
    // tells 3 recorded and 2 waiting.
    const std::size_t left = waiting();
    told += (told.empty() ? "" : "; ") + std::to_string(left) +
            (left == 1 ? " event waits" : " events wait") + ": " + d.error;
  }
  return told;
}

store::Event radio_event(const codeplug::State& cp, store::EventKind kind, std::string outcome) {
  store::Event e;
  e.serial = platform::trim(cp.serial_text);
  e.model = platform::trim(cp.model_text);
  e.software = platform::trim(cp.radio_sw_version);
  e.kind = kind;
  e.outcome = std::move(outcome);
  return e;
}

void show_record_failure(Recorder& recorder, ui::Ui& u) {
  const std::string why = recorder.take_failure();
  if (why.empty()) return;
  // A status line is 38 characters: the store's reason cut to it.
  constexpr std::size_t width = 38;
  // Escaped first and cut afterwards, so the limit of 38 holds for the text as shown.
  ui::set_status(u, "Not Recorded in the Shop's Records",
                 platform::escape_controls(why).substr(0, width));
}
