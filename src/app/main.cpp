// kvr350: the service program on a real terminal.
#include <sys/ioctl.h>
#include <sys/stat.h>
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
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <tuple>

#include "app/home.hpp"
#include "app/options.hpp"
#include "app/settings.hpp"
#include "built_from.hpp"
#include "cli/cli.hpp"
#include "platform/posix/printer_posix.hpp"
#include "platform/posix/serial_posix.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/posix/terminal.hpp"
#include "platform/text.hpp"
#include "platform/virtual/serial_sim.hpp"
#include "radio/bus_driver.hpp"
#include "shell/shell.hpp"
#include "sim/setup.hpp"
#include "state/app.hpp"
#include "store/store.hpp"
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
int run_command(const app::Options& opt, const std::map<std::string, app::Origin>& origins,
                platform::Clock& clock, platform::Disk& disk, platform::Memory& memory,
                std::array<platform::SerialPort*, 2> ports, std::ostream* trace,
                const std::string& store_url, const std::string& home_in_force) {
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
  app.recorder.url = store_url;
  app.recorder.program_version = KVR_VERSION;
  const std::vector<cli::SettingShown> settings = app::settings_shown(
      opt, origins, home_in_force,
      opt.db ? store_url : store::store_url({}, nullptr, home_in_force), app.recorder.bench);
  if (opt.bench_name) app.recorder.bench = *opt.bench_name;
  if (!opt.home.empty())
    app.recorder.outbox_dir = (std::filesystem::path(opt.home) / "OUTBOX").string();
  cli::Io io{std::cout,
             std::cerr,
             &std::cin,
             isatty(STDIN_FILENO) != 0,
             isatty(STDERR_FILENO) != 0,
             isatty(STDOUT_FILENO) != 0,
             opt.port2_given,
             app::usage(),
             &settings};
  io.open_port = [&clock](const std::string& device) -> std::unique_ptr<platform::SerialPort> {
    return std::make_unique<platform::PosixSerial>(clock, device);
  };
  if (winsize ws{}; io.err_terminal && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0)
    io.err_rows = ws.ws_row;
  try {
    return cli::run(app, opt.command, io);
  } catch (const std::exception& e) {
    std::cerr << "kvr350: internal error: " << platform::escape_controls(e.what()) << "\n";
    return 3;
  }
}

// A usage error: the reason, the hint, status 2.
int refuse(const std::string& why) {
  std::cerr << "kvr350: " << platform::escape_controls(why) << "\n" << app::try_help() << "\n";
  return 2;
}

// Text for standard output; a text that cannot be written there (a full
// device, a closed pipe) is an error.
int print(const std::string& text) {
  errno = 0;
  std::cout << text << std::flush;
  if (std::cout) return 0;
  std::cerr << "kvr350: cannot write the output: " << std::strerror(errno ? errno : EIO) << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // Nothing this program makes is writable by every user, whatever the umask; otherwise the
  // umask decides (a group-shared home, umask 002, shares its files).
  ::umask(::umask(0) | S_IWOTH);
  app::Options opt;
  std::string error;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!app::parse_options(args, opt, error)) return refuse(error);
  if (opt.help) return print(app::usage());
  if (opt.version)
    return print(std::string("kvr350 ") + KVR_VERSION + " (program version R01.00.01)\n" +
                 KVR_VERSION_NOTES);
  // The settings files and the environment under the command line.
  std::vector<app::SettingsFile> files;
  if (!app::read_settings_files(app::settings_paths(::getenv), files, error)) return refuse(error);
  std::map<std::string, app::Origin> origins;
  std::vector<std::string> refusals;
  opt = app::Options{};
  if (!app::settle_options(args, files, ::getenv, opt, origins, refusals)) {
    for (const std::string& r : refusals) std::cerr << "kvr350: " << r << "\n";
    std::cerr << app::try_help() << "\n";
    return 2;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  // Every relative path of the command line is the caller's: taken from the
  // directory the program is started in, before it moves to its home.
  const fs::path start = fs::current_path(ec);
  if (ec) return refuse("cannot tell the current directory: " + ec.message());
  app::resolve_paths(opt, start);
  // A command's files are named from where it was given, so only the
  // full-screen program moves into its home.
  const bool command = !opt.command.empty();
  // A home named by an option or a settings file must be there; the environment's is made.
  const auto home_from = origins.find("home");
  const bool home_given =
      home_from != origins.end() && home_from->second.kind != app::Origin::Kind::variable;
  // The commands that read and write only the files they are given need no
  // home and make none.
  const bool homeless = command && !cli::uses_home(opt.command.front());
  opt.home = app::user_home(opt.home, start, ::getenv).string();
  const std::string home_in_force = opt.home;  // config shows it, made or not
  if (homeless && !home_given && !fs::is_directory(opt.home, ec)) opt.home.clear();
  if (opt.home.empty() && !homeless)
    return refuse("no home directory: give --home DIR or set KVR350_HOME");
  const fs::path home = opt.home;
  if (!home.empty()) {
    std::string why;
    // The home of the environment is made on first use; one named with
    // --home must be there, so that a mistyped name is not a new home.
    if (!home_given && !app::make_home(home, why)) {
    } else if (!fs::exists(home, ec)) {
      why = "no such directory";
    } else if (!fs::is_directory(home, ec)) {
      why = "not a directory";
    } else if (!command && ::chdir(home.c_str()) != 0) {
      why = std::strerror(errno);
    }
    if (!why.empty()) return refuse("cannot work in '" + opt.home + "': " + why);
  }
  // A password on the command line is seen by every user of the machine (ps, /proc).
  if (opt.db && store::has_password(*opt.db))
    std::cerr << "kvr350: warning: a password given with --db can be seen by other users of this "
                 "machine; set $KVR350_DB or keep it in PostgreSQL's password file (~/.pgpass) "
                 "instead\n";
  // The shop's records; a relative file is the caller's, as every path of the command line.
  std::string store_url = store::store_url(opt.db, std::getenv("KVR350_DB"), opt.home);
  if (const std::string_view file = "sqlite:"; store_url.starts_with(file) &&
                                               store_url.size() > file.size() &&
                                               store_url[file.size()] != '/')
    store_url =
        std::string(file) + (start / store_url.substr(file.size())).lexically_normal().string();

  for (const auto& [given, dev, name] : {std::tuple{opt.port1_given, opt.port1, "--port1"},
                                         std::tuple{opt.port2_given, opt.port2, "--port2"}}) {
    if (given && platform::is_own_terminal(dev))
      return refuse(std::string(name) + " " + dev +
                    " is the terminal this program runs on, not a radio port");
  }

  if (!command && (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)))
    return refuse("this is a full-screen program; run it on a terminal");
  if (!command) {
    const std::string why = platform::terminal_unusable(std::getenv("TERM"), STDOUT_FILENO);
    if (!why.empty()) {  // not a usage error: one line, no hint
      std::cerr << "kvr350: " << platform::escape_controls(why) << "\n";
      return 2;
    }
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
                          opt.sim ? "simulated radio" : platform::escape_controls(opt.port1),
                          platform::escape_controls(opt.port2),
                          opt.bus_latency_ms ? *opt.bus_latency_ms : -1);
      trace.flush();
    }
    if (!trace)
      return refuse("cannot write the trace file '" + opt.trace +
                    "': " + std::strerror(errno ? errno : EIO));
  }

  // Every way out keeps the trace whole: a signal or an abort ends the
  // program without unwinding, and the stream's buffer would be lost.
  if (trace.is_open()) platform::on_shutdown([&trace] { trace.flush(); });
  platform::install_signal_handlers();

  // The radio link: port 1 is the simulated radio or a device, port 2 a
  // device.  Devices are opened only when the program takes the port.
  sim::StateFile sim_state;  // outlives the radio that writes it
  std::unique_ptr<sim::Radio> sim_radio;
  std::unique_ptr<platform::SerialPort> port1, port2;
  if (opt.sim) {
    sim_radio = std::make_unique<sim::Radio>(clock, opt.sim_radio.model_code);
    if (!sim::apply(*sim_radio, opt.sim_radio, sim_state, error)) return refuse(error);
    // A state file that cannot be written is told once, after the screen.
    sim::keep_state(*sim_radio, sim_state, {}, [told = false](const std::string& why) mutable {
      if (!told) platform::shutdown_note("kvr350: " + why);
      told = true;
    });
    port1 = std::make_unique<platform::SimulatedLine>(clock, *sim_radio);
  } else {
    port1 = std::make_unique<platform::PosixSerial>(clock, opt.port1);
  }
  port2 = std::make_unique<platform::PosixSerial>(clock, opt.port2);

  platform::Disk disk(home);
  // The legend file and the help files the home has none of its own of are
  // the shipped ones.
  disk.set_shared_dir(app::data_dir(fs::read_symlink("/proc/self/exe", ec)));
  for (int i = 0; i < 5; ++i)
    if (opt.drives[static_cast<std::size_t>(i)])
      disk.map_drive(static_cast<char>('A' + i), *opt.drives[static_cast<std::size_t>(i)]);
  platform::Memory memory;
  if (command) {
    const int status = run_command(opt, origins, clock, disk, memory, {port1.get(), port2.get()},
                                   trace.is_open() ? &trace : nullptr, store_url, home_in_force);
    platform::run_shutdown();
    return status;
  }
  // The records are opened before the screen is taken, so a store that cannot be reached is
  // told on the terminal as it is.
  auto records = store::open_store(store_url);
  if (!records) {
    std::cerr << "kvr350: " << platform::escape_controls(records.error()) << "\n";
    platform::run_shutdown();
    return 1;
  }
  platform::TerminalDisplay display(opt.mono ||
                                    platform::no_color_requested(std::getenv("NO_COLOR")));
  platform::TerminalKeyboard keyboard(display, clock);
  platform::BellSpeaker bell;
  platform::SilentSpeaker silent;
  platform::Speaker& speaker = opt.no_beep ? static_cast<platform::Speaker&>(silent) : bell;
  keyboard.on_full = [&speaker] { speaker.beep(); };
  keyboard.on_unknown = [&speaker] { speaker.beep(); };

  // A printer directory given is the caller's (made absolute above); the
  // default PRINT is in the home.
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
  app.recorder.url = store_url;
  app.recorder.program_version = KVR_VERSION;
  app.recorder.outbox_dir = (home / "OUTBOX").string();
  app.recorder.use(std::move(records).value());
  // Events kept while the store was away go first; told before the screen is taken.
  if (const std::string told = app.recorder.deliver_outbox(); !told.empty())
    std::cerr << "kvr350: " << platform::escape_controls(told) << "\n";
  int status = 0;
  try {
    status = shell::run_program(app);
  } catch (const std::exception& e) {
    ui::runerror(app.ui, e.what(), runtime_code(e));
    status = 3;
  }
  platform::run_shutdown();
  return status;
}
