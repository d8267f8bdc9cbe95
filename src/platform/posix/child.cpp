#include "platform/posix/child.hpp"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/posix/shutdown.hpp"

namespace platform {

namespace {
int status_of(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return 1;
}
}  // namespace

std::optional<Child> Child::start(const std::function<int()>& work, std::string& why) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    why = std::string("cannot start a second process: ") + std::strerror(errno);
    return std::nullopt;
  }
  if (pid > 0) return Child(pid);
  // The parent gone (even killed), this process is asked to end as by SIGTERM.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != parent) std::_Exit(128 + SIGTERM);
  // The parent's wake-up pipe is the parent's: a signal of one never wakes or is taken by the
  // other.
  new_signal_pipe();
  const int status = work();
  std::cout.flush();
  std::cerr.flush();
  run_shutdown();
  std::_Exit(status);
}

int Child::wait() {
  int raw = 0;
  for (;;) {
    if (::waitpid(pid_, &raw, 0) == pid_) return *(status_ = status_of(raw));
    if (errno != EINTR) return *(status_ = 1);
  }
}

std::optional<int> Child::ended() {
  if (status_) return status_;
  int raw = 0;
  const pid_t got = ::waitpid(pid_, &raw, WNOHANG);
  if (got == pid_) return status_ = status_of(raw);
  if (got < 0 && errno != EINTR) return status_ = 1;
  return std::nullopt;
}

int Child::stop(int sig) {
  if (status_) return *status_;
  ::kill(pid_, sig);
  return wait();
}

}  // namespace platform
