#include "platform/clock.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/posix/shutdown.hpp"

namespace platform {

int64_t RealClock::now_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void RealClock::sleep_until_us(int64_t t) {
  for (;;) {
    // A request that came before the sleep ends the program now, not at the sleep's end.
    check_termination();
    int64_t d = t - now_us();
    if (d <= 0) return;
    timespec ts{static_cast<time_t>(d / 1'000'000), static_cast<long>((d % 1'000'000) * 1000)};
    if (nanosleep(&ts, nullptr) != 0 && errno != EINTR) return;
  }
}

std::string date_time_text(const DateTime& t) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d", t.year % 10000, t.month % 100,
                t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return b;
}

DateTime RealClock::wall() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  return {t.tm_year + 1900,
          t.tm_mon + 1,
          t.tm_mday,
          t.tm_hour,
          t.tm_min,
          t.tm_sec,
          static_cast<int>(ts.tv_nsec / 10'000'000)};
}

}  // namespace platform
