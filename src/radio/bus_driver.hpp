#pragma once
// radio/bus_driver.hpp: the bus transaction driver: one request frame out with echo checking, one
// response frame back, checked, with up to five attempts.  Every limit is a
// number of delay units (0.525 ms) measured on the platform Clock.
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "radio/link.hpp"

namespace radio {

// Result codes of a transaction (9 is the command layer's).
inline constexpr int rib_ok = 0;
inline constexpr int rib_parity = 1;
inline constexpr int rib_no_response = 2;
inline constexpr int rib_gap = 3;
inline constexpr int rib_checksum = 4;
inline constexpr int rib_no_echo = 5;
inline constexpr int rib_collision = 6;
inline constexpr int rib_busy = 7;
inline constexpr int rib_nack = 8;
inline constexpr int rib_no_prog = 9;

// Limits in units.
inline constexpr int quiet_units = 35;
inline constexpr int busy_units = 9500;
inline constexpr int echo_units = 23;
inline constexpr int start_units = 1900;
inline constexpr int gap_units = 27;
inline constexpr int attempts = wire::frame::attempts;

// The delay unit: 0.525 ms of the platform Clock, which has microseconds.
void rib_calibrate(Radio r);

// One transaction; returns its result code.  buf[0..n-1] is the request data; on success buf[1..5]
// holds the response header and buf[6..5+L] its data (cut to the buffer).
// length goes into header byte 3; callers pass n for it.  reply_length,
// when not negative, is the L a good response has: another L is a damaged
// response (a checksum failure) and is tried again.
[[nodiscard]] int rib_transact(Radio r, std::span<uint8_t> buf, uint16_t address, uint8_t length,
                               uint16_t opcode, uint8_t start, int n, int reply_length = -1);

// The line that starts a run in the trace file: date and time, program,
// devices, line settings and the allowance asked for (negative: each
// line's own).
void trace_header(std::ostream& o, int year, int month, int day, int hour, int minute, int second,
                  const std::string& program, const std::string& port1, const std::string& port2,
                  double bus_latency_ms);

// What a result code means, for the trace.
const char* result_name(int code);

}  // namespace radio
