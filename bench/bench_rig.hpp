#pragma once
// What the benchmarks share: a keyboard nobody types on, a scratch directory
// for the files a pass keeps, and the program on a machine of its own.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/clock.hpp"
#include "platform/keyboard.hpp"
#include "platform/machine.hpp"
#include "radio/bus_driver.hpp"
#include "radio/port_setup.hpp"
#include "radio/radio_commands.hpp"
#include "state/app.hpp"

namespace bench {

// Nobody types: a wait for a key means the exchange stopped at a window.
class NoKeys : public platform::Keyboard {
 public:
  explicit NoKeys(platform::Clock& c) : clock_(c) {}

 protected:
  void poll_input() override {}
  void wait_input(std::optional<int64_t> deadline_us) override {
    if (!deadline_us) throw std::runtime_error("the exchange waits for a key");
    clock_.sleep_until_us(*deadline_us);
  }
  int64_t now_us() override { return clock_.now_us(); }

 private:
  platform::Clock& clock_;
};

// A working directory of its own for the backup files, removed afterwards.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    std::string t = (std::filesystem::temp_directory_path() / "kvr350-bench-XXXXXX").string();
    if (::mkdtemp(t.data())) path = t;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

// The program without a screen or a keyboard, the radio's line on port 1 and the RIB port set
// up as a transfer leaves it; the backups in a scratch directory of its own.  A rig makes its
// clock and line first (a base before this one) and hands them in.
struct Program {
  Program(platform::Clock& clock, platform::SerialPort& line)
      : keys(clock), machine(display, keys, clock, speaker, disk, memory) {
    machine.serial[0] = &line;
    app.emplace(machine);
    app->settings.data_drive = "";
    const radio::Radio r{app->link, machine};
    radio::set_rsp_start(app->link);
    radio::uart_init(r, 1, radio::rib_baud, radio::rib_lcr);
    radio::rib_calibrate(r);
  }
  ~Program() { radio::uart_restore(radio::Radio{app->link, machine}); }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  ScratchDir dir;
  NoKeys keys;
  platform::NullDisplay display;
  platform::SilentSpeaker speaker;
  platform::Disk disk{dir.path};
  platform::Memory memory;
  platform::Machine machine;
  std::optional<App> app;
};

}  // namespace bench
