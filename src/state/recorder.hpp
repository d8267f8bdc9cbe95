#pragma once
// state/recorder.hpp: every radio operation's event into the shop's records (store/).  A store
// that cannot be written is told, on the screens' status lines or a command's standard error,
// and the radio work goes on.
#include <functional>
#include <memory>
#include <string>

#include "store/store.hpp"

struct App;

class Recorder {
 public:
  Recorder();
  // Where the records are (store::store_url); empty: none, nothing is recorded.
  std::string url;
  // The store events go to once opened; null: nothing is recorded.
  store::Store* store() { return store_.get(); }
  void use(std::unique_ptr<store::Store> s) { store_ = std::move(s); }
  // Opens the store at url unless one is in use; the reason when it cannot be opened.
  std::string open();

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
  std::unique_ptr<store::Store> store_;
  std::string failure_;
};

// An event of the radio whose identity app's codeplug holds (the serial number, the model and
// the software version it was read with).
store::Event radio_event(const App& app, store::EventKind kind, std::string outcome);

// A screen's operation has ended: a record that failed is told on the status lines.
void show_record_failure(App& app);
