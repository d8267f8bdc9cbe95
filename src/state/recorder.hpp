#pragma once
// state/recorder.hpp: every radio operation's event into the shop's records (store/).  A store
// that cannot be written is told, on the screens' status lines or a command's standard error,
// and the radio work goes on.
#include <functional>
#include <memory>
#include <string>

#include "store/store.hpp"

namespace codeplug {
struct State;
}
namespace ui {
struct Ui;
}

class Recorder {
 public:
  Recorder();
  // Where the records are (store::store_url); empty: none, nothing is recorded.
  std::string url;
  // The store events go to once opened; null: nothing is recorded.
  store::Store* store() { return store_.get(); }
  void use(std::unique_ptr<store::Store> s) {
    store_ = std::move(s);
    opened_from_url_ = false;
    writing_ = {};
  }
  // Opens the store at url unless one is in use; the reason when it cannot be opened.
  std::string open();
  // Closes the store open() opened (its connection is given back until the next open); a store
  // given with use() stays.
  void release() {
    if (opened_from_url_) store_.reset();
    opened_from_url_ = false;
  }

  // The outbox in the home (store::Outbox), where an event the store cannot take is kept;
  // empty: none, such an event is lost (told).
  std::string outbox_dir;
  // The events kept in the outbox for this store, delivered (Outbox::deliver): what is worth
  // telling (how many were recorded, or why they wait), or empty.  A store that cannot be
  // written here (a role that may only read) leaves them, saying how many wait.
  std::string deliver_outbox();
  // How many events wait in the outbox for this store.
  std::size_t waiting() const;

  // A write to the radio, recorded before its first block with the outcome "writing", the
  // image before and the backup: `event` is the event the write will make.  When the radio's
  // last event is a write that was interrupted, its image before is this one's too (the radio
  // now holds a half-written codeplug).  The record that follows for the same radio completes
  // this event.
  void start_write(store::Event event);
  // The kind and plan of the event the next programming pass starts (start_write): set by the
  // command before its pass; a program's own by default.
  store::EventKind write_kind = store::EventKind::program;
  std::string write_plan_name, write_plan_digest;

  // Filled into every event: the host name, the user, the program's version.
  std::string bench, user, program_version;
  // The machine's host name (a bench's heartbeat tells it beside the bench's name).
  std::string host;
  // The event's UTC time (store::utc_text); unset: the store's own clock.
  std::function<std::string()> now;
  // How a failed record is told (a command's standard error); unset: kept for the screen to
  // show when its operation ends (show_record_failure).
  std::function<void(const std::string&)> tell;

  // The event with who, where and when; false once the failure is told or kept.
  bool record(store::Event event);
  // The reason of the failure kept since the last call (without the store's name), taken.
  std::string take_failure() { return std::exchange(failure_, std::string()); }

 private:
  // The event not recorded: kept in the outbox, or lost; told or kept for the screen.
  void not_recorded(const store::Event& event, const std::string& why);

  std::unique_ptr<store::Store> store_;
  bool opened_from_url_ = false;
  std::string failure_;
  store::Event writing_;  // the write started (its uid), until its record
};

// An event of the radio whose identity the codeplug holds (the serial number, the model and
// the software version it was read with).
store::Event radio_event(const codeplug::State& cp, store::EventKind kind, std::string outcome);

// A screen's operation has ended: a record that failed is told on the status lines.
void show_record_failure(Recorder& recorder, ui::Ui& u);
