#pragma once
// platform/virtual/virtual_clock.hpp: the clock of the tests, so minutes of waiting take no real
// time.
#include <cstdint>
#include <functional>

#include "platform/clock.hpp"

namespace platform {

// Time moves only when someone sleeps or advances it.
class VirtualClock : public Clock {
 public:
  int64_t now_us() override { return now_; }
  // A termination request is seen here as on the real clock.
  void sleep_until_us(int64_t t) override;
  void advance_us(int64_t d) { now_ += d; }
  DateTime wall() override;
  // Called at every sleep with its length, before a termination request is looked at: a test's
  // world changing while the program waits (another radio put on the port, a Ctrl-C).
  std::function<void(int64_t slept_us)> on_sleep;
  // Wall time at virtual time 0.
  DateTime epoch{2026, 12, 22, 9, 30, 0, 0};

 private:
  int64_t now_ = 1'000'000;
};

}  // namespace platform
