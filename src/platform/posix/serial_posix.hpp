#pragma once
// platform/posix/serial_posix.hpp: a real serial port on Linux: termios2 so that 952 baud can be
// set as a number (BOTHER), 7 data bits, even parity, one stop bit, raw, with INPCK and PARMRK so
// that every character received carries its error flags.  The device is opened exclusively
// (TIOCEXCL and a lock) so no second program can talk on the bus, and every wait blocks in ppoll()
// until the deadline, a character or a signal.  Deadlines are on the Clock given, the real one.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/clock.hpp"
#include "platform/serial.hpp"

namespace platform {

class PosixSerial : public SerialPort {
 public:
  PosixSerial(Clock& clock, std::string device);
  ~PosixSerial() override;
  PosixSerial(const PosixSerial&) = delete;
  PosixSerial& operator=(const PosixSerial&) = delete;

  void save_settings() override;
  void restore_settings() override;
  void program(uint16_t baud, uint8_t lcr) override;
  void write_char(uint8_t ch) override;
  bool char_waiting() override;
  RxChar read_char() override;
  void discard_input() override;
  bool wait_input(int64_t deadline_us) override;
  std::string device() const override { return dev_; }
  std::string open_error() const override { return error_; }
  std::string open_hint() const override { return hint_; }
  int64_t latency_allowance_us() const override;
  std::string line_kind() const override;

  bool is_open() const override { return fd_ >= 0; }

 private:
  bool open_device();
  void close_device();
  void lost(int err);  // the device went away under us
  void fill();         // take what the driver has into the buffers
  void parse();        // raw bytes with PARMRK marks into characters

  struct Counters;
  struct Saved;
  Clock& clock_;
  std::string dev_;
  int kind_ = 0;  // LineKind
  int fd_ = -1;
  std::string error_, hint_;
  std::unique_ptr<Saved> saved_;
  std::unique_ptr<Counters> counters_;
  std::deque<uint8_t> raw_;
  std::deque<RxChar> rx_;
  bool overrun_pending_ = false;
};

// A short text (at most 37 characters) for why a device could not be
// opened, from errno.
std::string serial_error_text(int err);
// The same for opening device; a refused permission says who may open it
// (permission_advice).
std::string serial_error_text(int err, const std::string& device);

// Who may open a device node the system refused us, as its owner, group and mode tell it.
struct DeviceAccess {
  unsigned mode = 0;  // the permission bits
  std::string owner, group;
  bool owner_root = false, group_root = false;
  bool in_group_now = false;     // this process has the device's group
  bool listed_in_group = false;  // the user is in it, for the logins after the change
};
// The short reason (the status line's) and how to get access (the command line's): a group
// is named only when its members may open the device, and never root's; otherwise the reason
// says who may.
struct PermissionAdvice {
  std::string reason, how;
};
PermissionAdvice permission_advice(const DeviceAccess& a);
// The same for a device path (not a device node: a bare "Permission denied").
PermissionAdvice permission_advice(const std::string& device);

// What is behind a serial device: a pseudo-terminal (by its device number),
// a USB adapter (its sysfs entry hangs below a USB device), a port on the
// board (a sysfs entry elsewhere), or nothing known.  Symbolic links such as
// /dev/serial/by-id/... are followed.
enum class LineKind { unknown, uart, usb, pty };
LineKind detect_line_kind(const std::string& device, const std::filesystem::path& sys = "/sys");
// The allowance each kind gets by default.
inline constexpr int64_t adapter_latency_us = 20'000;
int64_t default_latency_us(LineKind k);

// The device is the terminal this program runs on (its standard input,
// output or error, or /dev/tty): never a radio port.
bool is_own_terminal(const std::string& device);

}  // namespace platform
