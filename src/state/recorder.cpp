#include "state/recorder.hpp"

#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "platform/text.hpp"
#include "state/app.hpp"
#include "ui/windows.hpp"

namespace {

std::string host_name() {
  std::array<char, 256> name{};
  if (::gethostname(name.data(), name.size() - 1) != 0) return "unknown";
  return name.data();
}

std::string user_name() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  if (const char* u = std::getenv("USER"); u && *u) return u;
  return std::to_string(::geteuid());
}

}  // namespace

Recorder::Recorder() : bench(host_name()), user(user_name()), host(bench) {}

std::string Recorder::open() {
  if (store_ || url.empty()) return {};
  auto opened = store::open_store(url);
  if (!opened) return opened.error();
  store_ = std::move(opened).value();
  return {};
}

bool Recorder::record(store::Event event) {
  if (!store_) return true;
  event.bench = bench;
  event.user = user;
  event.program_version = program_version;
  if (event.time.empty() && now) event.time = now();
  const auto done = store_->record(event);
  if (done) return true;
  if (tell) {
    tell("the event was not recorded: " + done.error());
  } else {
    // The status lines have no room for the store's name: the reason after it.
    const std::string prefix = store_->place() + ": ";
    failure_ = done.error().starts_with(prefix) ? done.error().substr(prefix.size()) : done.error();
  }
  return false;
}

store::Event radio_event(const App& app, store::EventKind kind, std::string outcome) {
  store::Event e;
  e.serial = platform::trim(app.cp.serial_text);
  e.model = platform::trim(app.cp.model_text);
  e.software = platform::trim(app.cp.radio_sw_version);
  e.kind = kind;
  e.outcome = std::move(outcome);
  return e;
}

void show_record_failure(App& app) {
  const std::string why = app.recorder.take_failure();
  if (why.empty()) return;
  // A status line is 38 characters: the store's reason cut to it.
  constexpr std::size_t width = 38;
  ui::set_status(app.ui, "Not Recorded in the Shop's Records",
                 platform::escape_controls(why).substr(0, width));
}
