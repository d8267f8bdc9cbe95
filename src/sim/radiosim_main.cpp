// kvr350-radiosim: the simulated radio on a pseudo-terminal.  Prints the
// terminal's path on the first line of its output, then serves the radio
// until it is interrupted, printing each change of the radio's alignment
// state and each codeplug write on a line of its own (unless --quiet).  The service program is
// pointed at the path with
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

#include "platform/clock.hpp"
#include "platform/shutdown.hpp"
#include "sim/monitor.hpp"
#include "sim/pty_server.hpp"
#include "sim/setup.hpp"

namespace {
const char* usage =
    "Usage: kvr350-radiosim [options]\n"
    "A simulated KVR-350/S radio and interface box on a pseudo-terminal.\n"
    "Options take their value as --option VALUE or --option=VALUE; the radio's\n"
    "options may also be spelt as kvr350 spells them (--sim-model ...).\n"
    "\n"
    "  --model CODE      model code 1 to 7 or model number (default 5, R40TSE2260_V)\n"
    "  --sw-version TEXT radio software version, up to 5 characters, padded as the\n"
    "                    radio's (\"2.0\" is \" 2.0 \", the default)\n"
    "  --serial TEXT     serial number, up to 14 characters\n"
    "  --codeplug FILE   start from this 512-byte codeplug archive file\n"
    "  --state FILE      keep the radio's memory in FILE across runs (an archive\n"
    "                    file, read at start when it exists, written after each\n"
    "                    change; one radio at a time)\n"
    "  --turnaround MS   time from a request to its response, 0 to 1000 (default 5)\n"
    "  --fault CODE      fail every command: 1 parity, 2 no response, 3 slow,\n"
    "                    4 checksum, 5 no echo, 6 broken echo, 7 bus busy,\n"
    "                    8 NACK, 9 write refused, 10 framing error,\n"
    "                    11 noise before each response\n"
    "  --link PATH       also make PATH a symbolic link to the terminal\n"
    "  --quiet           print only the terminal's path, not what the radio is told\n"
    "  -h, --help        show this text\n"
    "  -V, --version     show the version\n";

int refuse(const std::string& why) {
  std::cerr << "kvr350-radiosim: " << why << "\nTry 'kvr350-radiosim --help'.\n";
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  sim::ArgReader args({argv + 1, argv + argc});
  sim::Setup setup;
  std::string link;
  double turnaround_ms = 5;
  bool quiet = false;
  std::string error;
  while (args.next()) {
    const std::string& a = args.name();
    std::string v;
    if (const auto radio = sim::take_radio_option(args, setup, true, error)) {
      if (!*radio) return refuse(error);
    } else if (a == "--help" || a == "-h") {
      if (!args.done(error)) return refuse(error);
      std::cout << usage << std::flush;
      return std::cout ? 0 : 1;
    } else if (a == "--version" || a == "-V") {
      if (!args.done(error)) return refuse(error);
      std::cout << "kvr350-radiosim " << KVR_VERSION << "\n" << std::flush;
      return std::cout ? 0 : 1;
    } else if (a == "--turnaround") {
      if (!args.value(v, error)) return refuse(error);
      if (!sim::parse_number(v, 0, 1000, turnaround_ms))
        return refuse("--turnaround wants milliseconds from 0 to 1000, not '" + v + "'");
    } else if (a == "--fault") {
      if (!args.value(v, error)) return refuse(error);
      double code = 0;
      if (!sim::parse_number(v, 1, 11, code) || code != static_cast<int>(code))
        return refuse("--fault wants a number from 1 to 11, not '" + v + "'");
      setup.fault = static_cast<int>(code);
    } else if (a == "--quiet" || a == "-q") {
      quiet = true;
    } else if (a == "--link") {
      if (!args.value(link, error)) return refuse(error);
      // Where the link goes is checked before the radio starts.
      std::error_code ec;
      const auto dir = std::filesystem::absolute(link, ec).parent_path();
      if (link.empty() || !std::filesystem::is_directory(dir, ec))
        return refuse("--link wants a path in an existing directory, not '" + link + "'");
    } else {
      return refuse("unknown option '" + a + "'");
    }
    if (!args.done(error)) return refuse(error);
  }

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
    std::cerr << "kvr350-radiosim: " << error << "\n";
    return 1;
  }
  if (!link.empty()) {
    std::error_code ec;
    std::filesystem::remove(link, ec);
    std::filesystem::create_symlink(server.path(), link, ec);
    if (ec) return refuse("cannot link " + link + ": " + ec.message());
  }
  std::cout << server.path() << std::endl;
  std::cerr << "kvr350-radiosim: model code " << setup.model_code << ", software \""
            << radio.sw_version() << "\", serial \"" << radio.serial().c_str() << "\" on "
            << server.path() << "\n";
  std::function<void(const sim::Event&)> print;
  if (!quiet)
    print = [](const sim::Event& e) {
      std::string line = sim::describe(e);
      if (!line.empty()) std::cout << line << std::endl;
    };
  sim::keep_state(radio, state, print,
                  [](const std::string& why) { std::cerr << "kvr350-radiosim: " << why << "\n"; });
  std::atomic<bool> stop{false};
  server.serve(stop);
  if (!link.empty()) {
    std::error_code ec;
    std::filesystem::remove(link, ec);
  }
  return 0;
}
