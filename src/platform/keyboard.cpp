/*
 * Queues keys from the backend and hands them out byte by byte; an extended key leaves the buffer
 * whole, its scan code kept in pending_scan_ for the next readkey().
 */
#include "platform/keyboard.hpp"

namespace platform {

bool Keyboard::keypressed() {
  if (pending_scan_) return true;
  poll_input();
  return !buf_.empty();
}

uint8_t Keyboard::readkey() {
  if (pending_scan_) {
    uint8_t s = *pending_scan_;
    pending_scan_.reset();
    return s;
  }
  while (!keypressed()) wait_input(std::nullopt);
  if (pending_scan_) return readkey();
  Key k = buf_.front();
  buf_.pop_front();
  if (k.ch == 0) pending_scan_ = k.scan;
  return k.ch;
}

// A scan code still pending stays, so the next readkey() returns it.
void Keyboard::dropkey() {
  poll_input();
  if (!buf_.empty()) buf_.pop_front();
}

bool Keyboard::wait(std::optional<int64_t> deadline_us) {
  while (!keypressed()) {
    // Tested after a poll, so even a past deadline finds keys already there.
    if (deadline_us && now_us() >= *deadline_us) return false;
    wait_input(deadline_us);
  }
  return true;
}

bool Keyboard::push(Key k) {
  if (buf_.size() >= buffer_size) return false;
  buf_.push_back(k);
  return true;
}

void Keyboard::push_all(const std::vector<Key>& keys) {
  bool dropped = false;
  for (const Key& k : keys) dropped |= !push(k);
  if (dropped && on_full) on_full();
}

}  // namespace platform
