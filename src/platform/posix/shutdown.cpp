#include "platform/posix/shutdown.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <vector>

#include "platform/text.hpp"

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
int pass_depth = 0;
bool held_told = false;
std::function<void()> held_notice;

std::function<void(int)>& terminate_handler() {
  static std::function<void(int)> h;
  return h;
}

void drain_pipe() {
  if (pipe_fds[0] < 0) return;
  char buf[64];
  while (::read(pipe_fds[0], buf, sizeof buf) > 0) {
  }
}

void on_signal(int sig) {
  // The first signal decides the exit status; a second Ctrl-C changes nothing.
  if (pending_signal == 0) pending_signal = sig;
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
  if (slot >= 0 && slot < static_cast<int>(restorers().size())) restorers()[slot] = nullptr;
}

void run_shutdown() {
  auto& r = restorers();
  const bool outer = !shutting_down;
  shutting_down = true;
  while (!r.empty()) {
    auto fn = std::move(r.back());
    r.pop_back();
    if (fn) fn();
  }
  if (!outer) return;
  shutting_down = false;
  for (const auto& n : notes()) {
    const std::string line = escape_controls(n) + "\n";
    [[maybe_unused]] auto w = ::write(STDERR_FILENO, line.data(), line.size());
  }
  notes().clear();
}

void shutdown_note(std::string text) { notes().push_back(std::move(text)); }

void install_signal_handlers() {
  if (pipe_fds[0] < 0 && ::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0)
    pipe_fds[0] = pipe_fds[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) sigaction(s, &sa, nullptr);
  std::signal(SIGXFSZ, SIG_IGN);
}

void new_signal_pipe() {
  for (int& fd : pipe_fds)
    if (fd >= 0) ::close(fd);
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) pipe_fds[0] = pipe_fds[1] = -1;
}

int signal_fd() { return pipe_fds[0]; }

bool termination_requested() { return pending_signal != 0 && pass_depth == 0 && !shutting_down; }

int pending_signal_number() { return pending_signal; }

void request_termination(int sig) { on_signal(sig); }

void check_termination() {
  // The restorers run to their end: a dekey on the way out is not cut short
  // by the signal that asked for the way out.
  if (pending_signal == 0 || shutting_down) return;
  if (pass_depth == 0) terminate_now();
  // Held: the pipe is emptied so the pass's waits block again.
  drain_pipe();
  if (!held_told) {
    held_told = true;
    if (held_notice) held_notice();
  }
}

void terminate_now() {
  int sig = pending_signal ? pending_signal : SIGTERM;
  if (auto& h = terminate_handler()) {
    h(sig);
    std::abort();  // a test handler that returned
  }
  run_shutdown();
  std::_Exit(128 + sig);
}

void set_terminate_handler(std::function<void(int)> h) { terminate_handler() = std::move(h); }

void clear_termination() {
  pending_signal = 0;
  held_told = false;
  drain_pipe();
}

WritePass::WritePass(std::function<void()> on_held) {
  // A request that came before the pass ends the program before it begins.
  check_termination();
  prev_ = std::move(held_notice);
  ++pass_depth;
  held_notice = std::move(on_held);
}

WritePass::~WritePass() {
  held_notice = std::move(prev_);
  --pass_depth;
}

bool in_write_pass() { return pass_depth > 0; }

BeforeFirstWrite::BeforeFirstWrite() : held_depth_(pass_depth) {
  pass_depth = 0;
  // A request held since the pass began (its prepare) ends the program here.
  check_termination();
}

BeforeFirstWrite::~BeforeFirstWrite() {
  if (!ended_) pass_depth = held_depth_;
}

void BeforeFirstWrite::end() {
  check_termination();
  ended_ = true;
  pass_depth = held_depth_;
}

}  // namespace platform
