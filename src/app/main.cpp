// kvr350: the service program on a real terminal.
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <tuple>

#include "app/options.hpp"
#include "cli/cli.hpp"
#include "platform/printer_posix.hpp"
#include "platform/serial_posix.hpp"
#include "platform/serial_sim.hpp"
#include "platform/shutdown.hpp"
#include "platform/terminal.hpp"
#include "radio/ribio.hpp"
#include "shell/shell.hpp"
#include "sim/setup.hpp"
#include "state/app.hpp"
#include "ui/warnings.hpp"

namespace {
// Code numbers of the fatal run-time errors.
int runtime_code(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return 203;
  if (dynamic_cast<const std::out_of_range*>(&e)) return 201;
  if (dynamic_cast<const std::length_error*>(&e)) return 202;
  return 1;
}

// A subcommand: the same machine without a screen or a keyboard.
int run_command(const app::Options& opt, platform::Clock& clock, platform::Disk& disk,
                platform::Memory& memory, std::array<platform::SerialPort*, 2> ports,
                std::ostream* trace) {
  platform::NullDisplay display;
  cli::NoKeyboard keyboard;
  platform::SilentSpeaker speaker;
  platform::Machine machine(display, keyboard, clock, speaker, disk, memory);
  machine.serial = ports;
  machine.end_program = [](int status) {
    platform::run_shutdown();
    std::_Exit(status);
  };
  App app(machine);
  if (opt.bus_latency_ms) app.link.bus_latency_us = std::llround(*opt.bus_latency_ms * 1000);
  app.link.trace = trace;
  cli::Io io{std::cout, std::cerr, &std::cin, isatty(STDIN_FILENO) != 0,
             isatty(STDERR_FILENO) != 0};
  try {
    return cli::run(app, opt.command, io);
  } catch (const std::exception& e) {
    std::cerr << "kvr350: internal error: " << e.what() << "\n";
    return 3;
  }
}

}  // namespace

int main(int argc, char** argv) {
  app::Options opt;
  std::string error;
  if (!app::parse_options({argv + 1, argv + argc}, opt, error)) {
    std::cerr << "kvr350: " << error << "\n" << app::try_help() << "\n";
    return 2;
  }
  if (opt.help) {
    std::cout << app::usage();
    return 0;
  }
  if (opt.version) {
    std::cout << "kvr350 " << KVR_VERSION << " (program version R01.00.01)\n";
    return 0;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  // Every relative path of the command line is the caller's: taken from the
  // directory the program is started in, before it moves to its home.
  const fs::path start = fs::current_path(ec);
  if (ec) {
    std::cerr << "kvr350: cannot tell the current directory: " << ec.message() << "\n";
    return 2;
  }
  app::resolve_paths(opt, start);
  // A command's files are named from where it was given, so only the
  // full-screen program moves into its home.
  const bool command = !opt.command.empty();
  fs::path home = opt.home.empty() ? start : fs::path(opt.home);
  {
    const std::string shown = opt.home.empty() ? start.string() : opt.home;
    std::string why;
    if (!fs::exists(home, ec))
      why = "no such directory";
    else if (!fs::is_directory(home, ec))
      why = "not a directory";
    else if (!command && ::chdir(home.c_str()) != 0)
      why = std::strerror(errno);
    if (!why.empty()) {
      std::cerr << "kvr350: cannot work in '" << shown << "': " << why << "\n";
      return 2;
    }
  }
  for (const auto& [given, dev, name] : {std::tuple{opt.port1_given, opt.port1, "--port1"},
                                         std::tuple{opt.port2_given, opt.port2, "--port2"}}) {
    if (given && platform::is_own_terminal(dev)) {
      std::cerr << "kvr350: " << name << " " << dev
                << " is the terminal this program runs on, not a radio port\n";
      return 2;
    }
  }

  if (!command && (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))) {
    std::cerr << "kvr350: this is a full-screen program; run it on a terminal\n";
    return 2;
  }

  platform::RealClock clock;
  // The trace is added to, so that the runs of a day stay together; one that
  // cannot be written is told now rather than found empty later.
  std::ofstream trace;
  if (!opt.trace.empty()) {
    errno = 0;
    trace.open(opt.trace, std::ios::out | std::ios::app);
    if (trace) {
      const platform::DateTime t = clock.wall();
      radio::trace_header(trace, t.year, t.month, t.day, t.hour, t.minute, t.second,
                          std::string("kvr350 ") + KVR_VERSION + " (R01.00.01)",
                          opt.sim ? "simulated radio" : opt.port1, opt.port2,
                          opt.bus_latency_ms ? *opt.bus_latency_ms : -1);
      trace.flush();
    }
    if (!trace) {
      std::cerr << "kvr350: cannot write the trace file '" << opt.trace
                << "': " << std::strerror(errno ? errno : EIO) << "\n";
      return 2;
    }
  }

  platform::install_signal_handlers();

  // The radio link: port 1 is the simulated radio or a device, port 2 a
  // device.  Devices are opened only when the program takes the port.
  std::unique_ptr<sim::Radio> sim_radio;
  std::unique_ptr<platform::SerialPort> port1, port2;
  if (opt.sim) {
    sim_radio = std::make_unique<sim::Radio>(clock, opt.sim_model);
    sim::Setup setup;
    setup.model_code = opt.sim_model;
    setup.sw_version = opt.sim_version;
    setup.serial = opt.sim_serial;
    setup.codeplug = opt.sim_codeplug;
    if (!sim::apply(*sim_radio, setup, error)) {
      std::cerr << "kvr350: " << error << "\n";
      return 2;
    }
    port1 = std::make_unique<platform::SimulatedLine>(clock, *sim_radio);
  } else {
    port1 = std::make_unique<platform::PosixSerial>(clock, opt.port1);
  }
  port2 = std::make_unique<platform::PosixSerial>(clock, opt.port2);

  platform::Disk disk(home);
  for (int i = 0; i < 5; ++i)
    if (opt.drives[static_cast<std::size_t>(i)])
      disk.map_drive(static_cast<char>('A' + i), *opt.drives[static_cast<std::size_t>(i)]);
  platform::Memory memory;
  if (command) {
    const int status = run_command(opt, clock, disk, memory, {port1.get(), port2.get()},
                                   trace.is_open() ? &trace : nullptr);
    platform::run_shutdown();
    return status;
  }
  platform::TerminalDisplay display(opt.mono);
  platform::TerminalKeyboard keyboard(display, clock);
  platform::BellSpeaker bell;
  platform::SilentSpeaker silent;
  platform::Speaker& speaker = opt.no_beep ? static_cast<platform::Speaker&>(silent) : bell;
  keyboard.on_full = [&speaker] { speaker.beep(); };
  keyboard.on_unknown = [&speaker] { speaker.beep(); };

  // The printer's directory or device is relative to the working directory.
  std::unique_ptr<platform::Printer> printer = platform::make_printer(clock, opt.printer);

  platform::Machine machine(display, keyboard, clock, speaker, disk, memory);
  machine.mono = opt.mono;
  machine.serial = {port1.get(), port2.get()};
  machine.printer = printer.get();
  machine.end_program = [](int status) {
    platform::run_shutdown();
    std::_Exit(status);
  };

  App app(machine);
  if (opt.bus_latency_ms) app.link.bus_latency_us = std::llround(*opt.bus_latency_ms * 1000);
  if (trace.is_open()) app.link.trace = &trace;
  int status = 0;
  try {
    status = shell::mainprgm(app);
  } catch (const std::exception& e) {
    ui::runerror(app.ui, e.what(), runtime_code(e));
    status = 3;
  }
  platform::run_shutdown();
  return status;
}
