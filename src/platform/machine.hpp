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

  // Waits show the screen first: that is when the technician looks at it.
  void present() { display.present(screen); }
  bool keypressed() { return keyboard.keypressed(); }
  uint8_t readkey() {
    if (!keyboard.keypressed()) {
      present();
      keyboard.wait(std::nullopt);
    }
    return keyboard.readkey();
  }
  bool wait_key(std::optional<int64_t> deadline_us) {
    if (keyboard.keypressed()) return true;
    present();
    return keyboard.wait(deadline_us);
  }
  void sleep_ms(int64_t ms) {
    present();
    clock.sleep_us(ms * 1000);
  }
};

}  // namespace platform
