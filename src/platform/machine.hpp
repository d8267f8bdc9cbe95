#pragma once
// platform/machine.hpp: the machine the program runs on: every piece of the PC it uses.  Real and
// virtual backends plug in here; the program sees only this.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/clock.hpp"
#include "platform/disk.hpp"
#include "platform/display.hpp"
#include "platform/keyboard.hpp"
#include "platform/memory.hpp"
#include "platform/screen.hpp"
#include "platform/speaker.hpp"

namespace platform {

class SerialPort;  // the two UARTs of the radio link
class Printer;     // the first parallel port

struct Machine {
  Machine(Display& d, Keyboard& k, Clock& c, Speaker& s, Disk& disk, Memory& mem)
      : display(d), keyboard(k), clock(c), speaker(s), disk(disk), memory(mem) {}
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Screen screen;
  Display& display;
  Keyboard& keyboard;
  Clock& clock;
  Speaker& speaker;
  Disk& disk;
  Memory& memory;
  std::array<SerialPort*, 2> serial{};  // port 1 and port 2, when attached
  Printer* printer = nullptr;
  bool mono = false;  // initial video mode is monochrome (cursor shape)

  // Ends the program at once (critical-error abort, run-time error).  The
  // real machine restores the terminal and the ports and exits; tests unwind.
  std::function<void(int status)> end_program;

  // Work that must go on while the program waits for the technician (a
  // dekey the radio has not confirmed): run after every key read and every
  // idle_period_us while a wait for a key lasts.  Empty: none.
  std::function<void()> idle_work;
  int64_t idle_period_us = 2'000'000;

  // Waits show the screen first: that is when the technician looks at it.
  void present() { display.present(screen); }
  bool keypressed() { return keyboard.keypressed(); }
  uint8_t readkey() {
    if (!keyboard.keypressed()) wait_key(std::nullopt);
    const uint8_t c = keyboard.readkey();
    // An extended key is done when its scan code has been read.
    if (c != 0 || !keyboard.keypressed()) run_idle_work();
    return c;
  }
  bool wait_key(std::optional<int64_t> deadline_us) {
    if (keyboard.keypressed()) return true;
    for (;;) {
      present();
      if (!idle_work) return keyboard.wait(deadline_us);
      const int64_t next = clock.now_us() + idle_period_us;
      const bool until_next = !deadline_us || next < *deadline_us;
      if (keyboard.wait(until_next ? std::optional<int64_t>(next) : deadline_us)) return true;
      if (!until_next) return false;
      run_idle_work();
    }
  }
  void sleep_ms(int64_t ms) {
    present();
    clock.sleep_us(ms * 1000);
  }

 private:
  bool idle_running_ = false;
  void run_idle_work() {
    if (!idle_work || idle_running_) return;
    idle_running_ = true;
    struct Running {
      bool& b;
      ~Running() { b = false; }
    } running{idle_running_};
    auto work = idle_work;  // it may withdraw itself
    work();
  }
};

}  // namespace platform
