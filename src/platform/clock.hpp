#pragma once
// platform/clock.hpp: time: a monotonic clock for every wait of the program and the wall clock
// for dates.
#include <cstdint>
#include <string>

namespace platform {

struct DateTime {
  int year, month, day, hour, minute, second, hundredths;
};
// "2026-12-22 09:30:00", as the logs date their lines.
std::string date_time_text(const DateTime& t);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t now_us() = 0;                // monotonic microseconds
  virtual void sleep_until_us(int64_t t) = 0;  // returns at or after t
  virtual DateTime wall() = 0;                 // local date and time
  void sleep_us(int64_t d) { sleep_until_us(now_us() + d); }
};

class RealClock : public Clock {
 public:
  int64_t now_us() override;
  void sleep_until_us(int64_t t) override;
  DateTime wall() override;
};

}  // namespace platform
