#include "sim/pty_server.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>

#include "platform/posix/shutdown.hpp"

namespace sim {

PtyServer::~PtyServer() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool PtyServer::open(std::string& error) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  path_ = name;
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    error = std::string("cannot open ") + path_ + ": " + std::strerror(errno);
    return false;
  }
  // Raw from the start, so nothing typed at it is echoed by the terminal
  // itself before the program sets the line up.
  termios t{};
  ::tcgetattr(slave_, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(slave_, TCSANOW, &t);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

void PtyServer::serve(const std::atomic<bool>& stop) {
  constexpr int64_t char_us = Radio::char_us;
  int64_t line_free = 0;  // when the PC's next character can start on the wire
  while (!stop.load() && !platform::termination_requested()) {
    int64_t now = clock_.now_us();
    while (auto c = radio_.peek_to_pc(now)) {
      radio_.pop_to_pc();
      uint8_t ch = c->c.ch;
      while (::write(master_, &ch, 1) < 0 && errno == EINTR) {
      }
    }
    auto next = radio_.peek_to_pc(std::numeric_limits<int64_t>::max());
    // Wake up at the next character due; idle, only for a character from
    // the program or a signal (stop is seen then, or within 50 ms when no
    // signal can wake the wait).
    const bool signals = platform::signal_fd() >= 0;
    pollfd fds[2] = {{master_, POLLIN, 0}, {platform::signal_fd(), POLLIN, 0}};
    timespec ts{};
    timespec* timeout = &ts;
    if (next) {
      const int64_t wait = std::clamp<int64_t>(next->at_us - now, 0, 50'000);
      ts.tv_nsec = static_cast<long>(wait * 1000);
    } else if (signals) {
      timeout = nullptr;
    } else {
      ts.tv_nsec = 50'000'000;
    }
    int r = ::ppoll(fds, signals ? 2 : 1, timeout, nullptr);
    if (r <= 0 || !(fds[0].revents & POLLIN)) continue;
    uint8_t buf[256];
    ssize_t got = ::read(master_, buf, sizeof buf);
    now = clock_.now_us();
    for (ssize_t i = 0; i < got; ++i) {
      line_free = std::max(now, line_free) + char_us;
      radio_.from_pc(buf[i], line_free);
    }
  }
}

}  // namespace sim
