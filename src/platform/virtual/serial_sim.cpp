/*
 * Joins the PC side of a serial port to an in-process device, timed on the Clock. Arriving
 * characters are pulled into rx_ only when the PC looks at the port. Tuning is tested as each
 * character is sent or pulled, so one that meets wrong settings is lost even if they are put right
 * later.
 */
#include "platform/virtual/serial_sim.hpp"

#include <algorithm>

#include "platform/posix/shutdown.hpp"

namespace platform {

void SimulatedLine::save_settings() { saved_ = now_; }

void SimulatedLine::restore_settings() {
  if (saved_) now_ = *saved_;
}

void SimulatedLine::program(uint16_t baud, uint8_t lcr) { now_ = {baud, lcr}; }

bool SimulatedLine::in_tune() const {
  return divisor_of(now_.baud) == divisor_of(952) && (now_.lcr & 0x1F) == lcr_7e1;
}

void SimulatedLine::write_char(uint8_t ch) {
  // A character written while the last is still going out starts after it: two written at time 0
  // end at 10,500 and 21,000 us.
  int64_t start = std::max(clock_.now_us(), tx_free_at_);
  tx_free_at_ = start + char_us;
  if (sent_.size() < 100'000) sent_.push_back(ch);
  if (in_tune()) dev_.from_pc(ch, tx_free_at_);
}

void SimulatedLine::pull(int64_t t) {
  while (auto c = dev_.peek_to_pc(t)) {
    dev_.pop_to_pc();
    if (in_tune()) rx_.push_back(c->c);
  }
}

bool SimulatedLine::char_waiting() {
  pull(clock_.now_us());
  return !rx_.empty();
}

RxChar SimulatedLine::read_char() {
  pull(clock_.now_us());
  if (rx_.empty()) return {};
  RxChar c = rx_.front();
  rx_.pop_front();
  return c;
}

void SimulatedLine::discard_input() {
  pull(clock_.now_us());
  rx_.clear();
}

bool SimulatedLine::wait_input(int64_t deadline_us) {
  for (;;) {
    if (char_waiting()) return true;
    if (clock_.now_us() >= deadline_us) return false;
    auto next = dev_.peek_to_pc(deadline_us);
    clock_.sleep_until_us(next ? next->at_us : deadline_us);
    // On the real clock a signal may have come while we slept.
    check_termination();
  }
}

}  // namespace platform
