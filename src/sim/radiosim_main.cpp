// kvr350-radiosim: the simulated radio on a pseudo-terminal.  Prints the
// terminal's path on the first line of its output, then serves the radio
// until it is interrupted, printing each change of the radio's alignment
// state and each codeplug write on a line of its own (with --quiet, the path and nothing else). The
// service program is pointed at the path with
// --port1 PATH (or --port2 PATH with the RIB port set to 2).
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "built_from.hpp"
#include "platform/clock.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/text.hpp"
#include "sim/monitor.hpp"
#include "sim/pty_server.hpp"
#include "sim/radiosim_options.hpp"
#include "sim/setup.hpp"

namespace {
int refuse(const std::string& why) {
  std::cerr << "kvr350-radiosim: " << platform::escape_controls(why)
            << "\nTry 'kvr350-radiosim --help'.\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  platform::ArgReader args({argv + 1, argv + argc});
  sim::RadiosimOptions o;
  std::string error;
  while (args.next()) {
    const auto taken = platform::take_option(args, sim::radiosim_option_table(), o, error);
    if (!taken) return refuse("unknown option '" + args.name() + "'");
    if (!*taken || !args.done(error)) return refuse(error);
    // Help and the version at once, whatever follows.
    if (o.help || o.version) {
      if (o.help)
        std::cout << sim::radiosim_usage() << std::flush;
      else
        std::cout << "kvr350-radiosim " << KVR_VERSION << "\n" KVR_VERSION_NOTES << std::flush;
      return std::cout ? 0 : 1;
    }
  }
  sim::Setup& setup = o.setup;
  const std::string& link = o.link;
  const bool quiet = o.quiet;
  const double turnaround_ms = o.turnaround_ms;

  platform::install_signal_handlers();
  // A reader of the printed lines that goes away must not take the radio
  // with it: the lines are then dropped.
  std::signal(SIGPIPE, SIG_IGN);
  platform::RealClock clock;
  sim::StateFile state;
  sim::Radio radio(clock, setup.model_code);
  if (!sim::apply(radio, setup, state, error)) return refuse(error);
  radio.set_turnaround_us(static_cast<int64_t>(turnaround_ms * 1000));
  sim::PtyServer server(clock, radio);
  if (!server.open(error)) {
    std::cerr << "kvr350-radiosim: " << platform::escape_controls(error) << "\n";
    return 1;
  }
  if (!link.empty()) {
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(server.path(), link, ec);
    if (ec) return refuse("cannot link " + link + ": " + ec.message());
  }
  std::cout << server.path() << std::endl;
  // Quiet: the path and nothing else, on either stream (a failure is still told).
  if (!quiet)
    std::cerr << "kvr350-radiosim: model code " << setup.model_code << ", software \""
              << platform::escape_controls(radio.sw_version()) << "\", serial \""
              << platform::escape_controls(radio.serial().c_str()) << "\" on " << server.path()
              << "\n";
  std::function<void(const sim::Event&)> print;
  if (!quiet)
    print = [](const sim::Event& e) {
      std::string line = sim::describe(e);
      if (!line.empty()) std::cout << line << std::endl;
    };
  sim::keep_state(radio, state, print, [](const std::string& why) {
    std::cerr << "kvr350-radiosim: " << platform::escape_controls(why) << "\n";
  });
  std::atomic<bool> stop{false};
  server.serve(stop);
  if (!link.empty()) {
    std::error_code ec;
    std::filesystem::remove(link, ec);
  }
  // Ended by a signal, it says so as a shell expects: 130 after Ctrl-C.
  if (const int sig = platform::pending_signal_number(); sig != 0) return 128 + sig;
  return 0;
}
