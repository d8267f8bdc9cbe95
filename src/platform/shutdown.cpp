/*
 * Keeps a stack of restoring functions that run_shutdown() empties from the top before it writes
 * the saved notes to standard error. The signal handler only records the signal and wakes a poll
 * through a pipe; ordinary code has to see termination_requested() and then call terminate_now().
 */
#include "platform/shutdown.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {
std::vector<std::function<void()>>& restorers() {
  static std::vector<std::function<void()>> r;
  return r;
}
volatile std::sig_atomic_t pending_signal = 0;
bool shutting_down = false;
std::vector<std::string>& notes() {
  static std::vector<std::string> n;
  return n;
}
int pipe_fds[2] = {-1, -1};

void on_signal(int sig) {
  pending_signal = sig;
  // write() may be called from a signal handler, and the non-blocking pipe keeps a full one from
  // hanging it.
  if (pipe_fds[1] >= 0) {
    char c = 1;
    [[maybe_unused]] auto n = ::write(pipe_fds[1], &c, 1);
  }
}
}  // namespace

int on_shutdown(std::function<void()> fn) {
  restorers().push_back(std::move(fn));
  return static_cast<int>(restorers().size()) - 1;
}

void cancel_shutdown(int slot) {
  // Emptied rather than erased, so the slots above keep their indexes.
  if (slot >= 0 && slot < static_cast<int>(restorers().size())) restorers()[slot] = nullptr;
}

void run_shutdown() {
  auto& r = restorers();
  const bool outer = !shutting_down;
  shutting_down = true;
  while (!r.empty()) {
    auto fn = std::move(r.back());
    // Removed before the call, so a restorer that re-enters run_shutdown() goes on with the others
    // and never runs twice.
    r.pop_back();
    if (fn) fn();
  }
  if (!outer) return;
  shutting_down = false;
  for (const auto& n : notes()) {
    const std::string line = n + "\n";
    [[maybe_unused]] auto w = ::write(STDERR_FILENO, line.data(), line.size());
  }
  notes().clear();
}

void shutdown_note(std::string text) { notes().push_back(std::move(text)); }

void install_signal_handlers() {
  if (pipe_fds[0] < 0 && ::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) pipe_fds[0] = pipe_fds[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
}

int signal_fd() { return pipe_fds[0]; }

bool termination_requested() { return pending_signal != 0 && !shutting_down; }

void terminate_now() {
  int sig = pending_signal ? pending_signal : SIGTERM;
  run_shutdown();
  // Skips atexit handlers and static destructors; SIGINT (2) gives status 130.
  std::_Exit(128 + sig);
}

}  // namespace platform
