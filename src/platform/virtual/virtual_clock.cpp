/*
 * Keeps time as a microsecond count that a sleep moves forward at once, and derives the wall time
 * by adding that count to epoch.
 */
#include "platform/virtual/virtual_clock.hpp"

#include <ctime>

#include "platform/posix/shutdown.hpp"

namespace platform {

void VirtualClock::sleep_until_us(int64_t t) {
  const int64_t slept = t > now_ ? t - now_ : 0;
  if (t > now_) now_ = t;
  if (on_sleep) on_sleep(slept);
  check_termination();
}

DateTime VirtualClock::wall() {
  tm t{};
  t.tm_year = epoch.year - 1900;
  t.tm_mon = epoch.month - 1;
  t.tm_mday = epoch.day;
  t.tm_hour = epoch.hour;
  t.tm_min = epoch.minute;
  // This may pass 59; timegm carries the excess, so 09:30:00 plus 90 s becomes 09:31:30.
  t.tm_sec = epoch.second + static_cast<int>(now_ / 1'000'000);
  t.tm_isdst = -1;
  time_t secs = timegm(&t);
  tm out{};
  gmtime_r(&secs, &out);
  return {out.tm_year + 1900,
          out.tm_mon + 1,
          out.tm_mday,
          out.tm_hour,
          out.tm_min,
          out.tm_sec,
          static_cast<int>((now_ / 10'000) % 100)};
}

}  // namespace platform
