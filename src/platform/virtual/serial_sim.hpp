#pragma once
// platform/virtual/serial_sim.hpp: a serial line joined in-process to a device at its far end (the
// simulated radio), timed by the machine's Clock: every character spends 10.5 ms on the wire in
// each direction.  Waiting moves the Clock to the moment the next character is complete, so on the
// virtual clock a whole exchange takes no real time and its virtual duration is that of the wire.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "platform/clock.hpp"
#include "platform/serial.hpp"

namespace platform {

// A character towards the PC and the time its last bit is on the wire.
struct LineChar {
  RxChar c;
  int64_t at_us = 0;
};

// The far end of a simulated line.
class LineDevice {
 public:
  virtual ~LineDevice() = default;
  // The PC's character ch was on the wire until end_us.
  virtual void from_pc(uint8_t ch, int64_t end_us) = 0;
  // The first character towards the PC complete at or before horizon_us, if
  // any, without taking it.  Characters come in time order.
  virtual std::optional<LineChar> peek_to_pc(int64_t horizon_us) = 0;
  virtual void pop_to_pc() = 0;
};

class SimulatedLine : public SerialPort {
 public:
  static constexpr int64_t char_us = 10'500;  // 952 baud, 7E1: ten bits

  struct Settings {
    uint16_t baud = 9600;
    uint8_t lcr = 0x03;  // what a port usually holds before we touch it
    bool operator==(const Settings&) const = default;
  };

  SimulatedLine(Clock& clock, LineDevice& device, std::string name = "simulated radio")
      : clock_(clock), dev_(device), name_(std::move(name)) {}

  void save_settings() override;
  void restore_settings() override;
  void program(uint16_t baud, uint8_t lcr) override;
  void write_char(uint8_t ch) override;
  bool char_waiting() override;
  RxChar read_char() override;
  void discard_input() override;
  bool wait_input(int64_t deadline_us) override;
  std::string device() const override { return name_; }
  std::string open_error() const override { return {}; }
  int64_t latency_allowance_us() const override { return latency_allowance; }

  // For tests: the allowance of a line that stands for an adapter delivering late.
  int64_t latency_allowance = 0;
  // For tests: the line as programmed now, and what was saved.
  Settings settings() const { return now_; }
  std::optional<Settings> saved() const { return saved_; }
  void set_settings(Settings s) { now_ = s; }
  // Characters the PC sent, in order (all of them, for tests).
  const std::deque<uint8_t>& sent() const { return sent_; }

 private:
  // The line carries characters only when both ends agree on 952 baud 7E1.
  bool in_tune() const;
  void pull(int64_t t);

  Clock& clock_;
  LineDevice& dev_;
  std::string name_;
  Settings now_;
  std::optional<Settings> saved_;
  int64_t tx_free_at_ = 0;
  std::deque<RxChar> rx_;
  std::deque<uint8_t> sent_;
};

}  // namespace platform
