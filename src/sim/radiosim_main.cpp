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
#include <iostream>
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
    "\n"
    "  --model CODE      model code 1 to 7 or model number (default 5, R40TSE2260_V)\n"
    "  --sw-version TEXT radio software version, 5 characters (default \" 2.0 \")\n"
    "  --serial TEXT     serial number, up to 14 characters\n"
    "  --codeplug FILE   start from this 512-byte codeplug archive file\n"
    "  --turnaround MS   time from a request to its response (default 5)\n"
    "  --fault CODE      fail every command: 1 parity, 2 no response, 3 slow,\n"
    "                    4 checksum, 5 no echo, 6 broken echo, 7 bus busy,\n"
    "                    8 NACK, 9 write refused\n"
    "  --link PATH       also make PATH a symbolic link to the terminal\n"
    "  --quiet           print only the terminal's path, not what the radio is told\n"
    "  --help            show this text\n";
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  sim::Setup setup;
  std::string link;
  double turnaround_ms = 5;
  bool quiet = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) {
        std::cerr << "kvr350-radiosim: option " << a << " needs a value\n" << usage;
        return nullptr;
      }
      return &args[++i];
    };
    const std::string* v = nullptr;
    if (a == "--help" || a == "-h") {
      std::cout << usage;
      return 0;
    } else if (a == "--model" && (v = value())) {
      setup.model_code = sim::parse_model(*v);
      if (!setup.model_code) {
        std::cerr << "kvr350-radiosim: unknown model '" << *v << "'\n";
        return 2;
      }
    } else if (a == "--sw-version" && (v = value())) {
      setup.sw_version = *v;
    } else if (a == "--serial" && (v = value())) {
      setup.serial = *v;
    } else if (a == "--codeplug" && (v = value())) {
      setup.codeplug = *v;
    } else if (a == "--turnaround" && (v = value())) {
      try {
        turnaround_ms = std::stod(*v);
      } catch (const std::exception&) {
        std::cerr << "kvr350-radiosim: --turnaround wants milliseconds, not '" << *v << "'\n";
        return 2;
      }
    } else if (a == "--fault" && (v = value())) {
      try {
        setup.fault = std::stoi(*v);
      } catch (const std::exception&) {
        std::cerr << "kvr350-radiosim: --fault wants a number, not '" << *v << "'\n";
        return 2;
      }
    } else if (a == "--quiet" || a == "-q") {
      quiet = true;
    } else if (a == "--link" && (v = value())) {
      link = *v;
    } else {
      if (!v) std::cerr << "kvr350-radiosim: unknown option '" << a << "'\n" << usage;
      return 2;
    }
  }

  platform::install_signal_handlers();
  // A reader of the printed lines that goes away must not take the radio
  // with it: the lines are then dropped.
  std::signal(SIGPIPE, SIG_IGN);
  platform::RealClock clock;
  sim::Radio radio(clock, setup.model_code);
  std::string error;
  if (!sim::apply(radio, setup, error)) {
    std::cerr << "kvr350-radiosim: " << error << "\n";
    return 2;
  }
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
    if (ec) std::cerr << "kvr350-radiosim: cannot link " << link << ": " << ec.message() << "\n";
  }
  std::cout << server.path() << std::endl;
  std::cerr << "kvr350-radiosim: model code " << setup.model_code << ", software \""
            << radio.sw_version() << "\", serial \"" << radio.serial().c_str() << "\" on "
            << server.path() << "\n";
  if (!quiet) {
    radio.on_event([](const sim::Event& e) {
      std::string line = sim::describe(e);
      if (!line.empty()) std::cout << line << std::endl;
    });
  }
  std::atomic<bool> stop{false};
  server.serve(stop);
  if (!link.empty()) {
    std::error_code ec;
    std::filesystem::remove(link, ec);
  }
  return 0;
}
