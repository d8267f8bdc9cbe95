#pragma once
// platform/serial.hpp: the serial ports of the radio link.  The program sees a UART: line settings
// it can save, program and restore, a transmit register and a receive side
// that hands over one character at a time with its line status flags.
// Waiting for a character blocks until a deadline on the platform Clock.
#include <cstdint>
#include <string>

namespace platform {

// One received character with the line status it came with.
struct RxChar {
  uint8_t ch = 0;
  bool parity = false;   // parity error
  bool framing = false;  // framing error (or a break)
  bool overrun = false;  // characters were lost before this one
  bool error() const { return parity || framing || overrun; }
};

// Line control byte as on the 8250: bits 1-0 data bits - 5, bit 2 two stop
// bits, bit 3 parity enable, bit 4 even parity.
inline constexpr uint8_t lcr_7e1 = 0x1A;

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Remember the line settings the port has now (opens the device if needed).
  virtual void save_settings() = 0;
  // Put back what save_settings() remembered, and let go of the device.
  virtual void restore_settings() = 0;
  // Program the line: baud rate (the UART divisor 115200 / baud decides the
  // real rate) and the 8250 line control byte.
  virtual void program(uint16_t baud, uint8_t lcr) = 0;

  virtual void write_char(uint8_t ch) = 0;
  // A character is waiting (line status bit 0); never blocks.
  virtual bool char_waiting() = 0;
  // The next waiting character; ch 0 and no flags when none is waiting.
  virtual RxChar read_char() = 0;
  // Drop every character received so far.
  virtual void discard_input() = 0;
  // Block until a character is waiting or the Clock reaches deadline_us;
  // true when one is waiting.
  virtual bool wait_input(int64_t deadline_us) = 0;

  // The device this port stands for ("/dev/ttyS0", "simulated radio").
  virtual std::string device() const = 0;
  // Why the device cannot be used; empty when it can.
  virtual std::string open_error() const = 0;
  // What to do about it, for the command line (longer than a status line); empty when there
  // is nothing to do.
  virtual std::string open_hint() const { return {}; }
  // The device is open; false before the first use, after it was let go and
  // after it failed (then open_error says why).  save_settings() and
  // program() open it again.
  virtual bool is_open() const { return true; }
  // Extra time the line itself needs on every echo and character gap: an
  // adapter or a pseudo-terminal delivers late, a UART on the board does not.
  virtual int64_t latency_allowance_us() const { return 0; }
  // What kind of line it is, for the trace ("USB serial adapter"); empty
  // when nothing is known.
  virtual std::string line_kind() const { return {}; }
};

// The programmed rate of a baud request: the 8250 divides 115200 by an
// integer divisor (952 gives divisor 121, 952.07 baud).
inline uint32_t divisor_of(uint16_t baud) { return baud == 0 ? 0 : 115200u / baud; }

}  // namespace platform
