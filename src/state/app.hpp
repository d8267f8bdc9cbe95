#pragma once
// state/app.hpp: the whole program state in one object, so that tests can run many
// independent programs in one process.
#include <string>

#include "codeplug/state.hpp"
#include "platform/machine.hpp"
#include "radio/link.hpp"
#include "radio/tx_guard.hpp"
#include "state/recorder.hpp"
#include "state/screen_reporter.hpp"
#include "state/settings.hpp"
#include "state/unsaved.hpp"
#include "ui/state.hpp"

struct App {
  explicit App(platform::Machine& machine) : m(machine), ui(machine), reporter(ui) {
    link.reporter = &reporter;
  }
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  platform::Machine& m;
  ui::Ui ui;
  ScreenReporter reporter;  // how the link's troubles reach the screen
  shell::Settings settings;
  radio::Link link;
  codeplug::State cp;
  CleanCopy clean;    // the codeplug as it came in or last went out
  Recorder recorder;  // every radio operation's event into the shop's records

  std::string edition_tag;
  std::string sw_version;
  std::string sw_date;
  std::string family_name = "KVR-350/S";
  int current_system = 1;
  bool exit_to_main = false;

  // The transmitter's guard: it outlives the screen that keyed the radio.
  radio::TxGuard tx_guard{link, m};
};
