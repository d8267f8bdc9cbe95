#pragma once
// radio/link.hpp: state of the radio link: the selected port, the bus timing, the
// transaction buffer and the result of the last radio command.
#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <vector>

#include "wire/frame.hpp"
#include "wire/scrambler.hpp"

namespace platform {
struct Machine;
class SerialPort;
}  // namespace platform

namespace radio {

class Reporter;

struct Link {
  Link() = default;
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;
  ~Link();  // withdraws the shutdown restorer of the ports

  std::array<uint8_t, 301> radio_buf{};
  int radio_result = 0;
  uint8_t rsp_start = wire::frame::response_start;
  uint8_t key_seed = wire::scrambler::key_start;

  // Port selection (port_setup).
  bool uart_initialised = false;  // start-up programmed the port
  uint16_t rib_base = 0x3F8;      // 0x3F8 port 1, 0x2F8 port 2
  platform::SerialPort* port = nullptr;
  uint8_t lcr_programmed = 0;  // last programmed values, for information
  uint16_t divisor_programmed = 0;
  uint16_t baud = 0;  // what uart_init was asked for, to program a port opened again
  uint8_t lcr = 0;
  std::array<bool, 2> saved{};  // the port's settings as found are kept
  int shutdown_slot = -1;

  // Bus timing (bus_driver): one delay unit on the Clock, nominally 0.525 ms, and
  // an extra allowance on the echo and character-gap limits for adapters
  // that deliver characters late: --bus-latency, or when it is negative the
  // port's own (SerialPort::latency_allowance_us).
  int64_t unit_us = 525;
  int64_t bus_latency_us = -1;

  // A transaction that did not come to its end: cut by a signal whose
  // restorer talks to the radio from inside one of its waits, or by an
  // exception.  Its reply may still be on the way, so the next transaction
  // first lets it pass (within the response limit of the last character
  // sent) and takes only the reply to its own request.
  bool transaction_open = false;
  int64_t last_sent_us = 0;  // Clock time of the last request character's echo

  // Attempts beyond the first, over the whole run, and memory writes sent
  // (a backup kept in memory is good only while this has not moved).
  long retries = 0;
  long memory_writes = 0;
  // link.retries when the radio now on the port was first asked for its
  // identity: the noise another radio (or an empty port) met is not this one's.
  long retries_before_radio = 0;

  // Where the link's troubles are told (radio/reporter.hpp); none: told nowhere.
  Reporter* reporter = nullptr;

  // A readable log of every frame, when asked for.
  std::ostream* trace = nullptr;
  int64_t trace_t0 = -1;
  long transactions = 0;
  // The plain bytes of a scrambled write, for the trace of the next frame.
  std::vector<uint8_t> trace_plain;
};

// The allowance in force on the link's port.
int64_t latency_allowance_us(const Link& l);

// What a command needs: the link state and the machine (serial port, clock).
struct Radio {
  Link& link;
  platform::Machine& m;
};

}  // namespace radio
