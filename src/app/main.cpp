// kvr350: the service program on a real terminal.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>
#include <stdexcept>

#include "app/app.hpp"
#include "app/options.hpp"
#include "platform/shutdown.hpp"
#include "platform/terminal.hpp"
#include "shell/shell.hpp"
#include "ui/warnings.hpp"

namespace {
// Code numbers of the fatal run-time errors.
int runtime_code(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e)) return 203;
  if (dynamic_cast<const std::out_of_range*>(&e)) return 201;
  if (dynamic_cast<const std::length_error*>(&e)) return 202;
  return 1;
}
}  // namespace

int main(int argc, char** argv) {
  app::Options opt;
  std::string error;
  if (!app::parse_options({argv + 1, argv + argc}, opt, error)) {
    std::cerr << "kvr350: " << error << "\n" << app::usage();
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
  fs::path home = opt.home.empty() ? fs::current_path(ec) : fs::absolute(opt.home, ec);
  if (ec || !fs::is_directory(home, ec) || ::chdir(home.c_str()) != 0) {
    std::cerr << "kvr350: cannot work in '" << (opt.home.empty() ? "." : opt.home) << "'\n";
    return 2;
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::cerr << "kvr350: this is a full-screen program; run it on a terminal\n";
    return 2;
  }

  platform::install_signal_handlers();
  platform::RealClock clock;
  platform::Disk disk(home);
  for (int i = 0; i < 5; ++i)
    if (opt.drives[static_cast<std::size_t>(i)])
      disk.map_drive(static_cast<char>('A' + i), fs::absolute(*opt.drives[static_cast<std::size_t>(i)]));
  platform::Memory memory;
  platform::TerminalDisplay display(opt.mono);
  platform::TerminalKeyboard keyboard(display, clock);
  platform::BellSpeaker bell;
  platform::SilentSpeaker silent;
  platform::Speaker& speaker = opt.no_beep ? static_cast<platform::Speaker&>(silent) : bell;

  platform::Machine machine(display, keyboard, clock, speaker, disk, memory);
  machine.mono = opt.mono;
  machine.end_program = [](int status) {
    platform::run_shutdown();
    std::_Exit(status);
  };

  App app(machine);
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
