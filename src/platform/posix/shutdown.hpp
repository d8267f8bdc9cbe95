#pragma once
// platform/posix/shutdown.hpp: whatever way the program ends, the terminal and the serial ports go
// back to the state they were found in.  Restorers run once, in reverse order.
#include <functional>
#include <string>

namespace platform {

// Register a restorer; returns its slot for unregistering.
int on_shutdown(std::function<void()> fn);
void cancel_shutdown(int slot);
void run_shutdown();
// A restorer for as long as a scope runs: registered when made, cancelled when it goes.
class OnShutdown {
 public:
  explicit OnShutdown(std::function<void()> fn) : slot_(on_shutdown(std::move(fn))) {}
  ~OnShutdown() { cancel_shutdown(slot_); }
  OnShutdown(const OnShutdown&) = delete;
  OnShutdown& operator=(const OnShutdown&) = delete;

 private:
  int slot_;
};
// A line for the user that must outlive the screen: written to standard
// error once every restorer has run (the terminal is back by then).
void shutdown_note(std::string text);

// SIGINT, SIGQUIT, SIGTERM and SIGHUP: the next wait sees the request and the
// program ends through run_shutdown().  The fd becomes readable on a signal,
// so a poll() can include it.  SIGXFSZ is ignored: a write past a file-size
// limit fails with its error instead of killing the program.
void install_signal_handlers();
// A wake-up pipe of this process's own, for a process made by fork (see Child).
void new_signal_pipe();
int signal_fd();
// A request that is due now: one is pending, no write pass holds it, and
// the restorers are not running (a restorer that talks to a device is not
// cut short by the very signal that ends the program).
bool termination_requested();
// The signal that asked for the end (the first one), or 0.
int pending_signal_number();
// What the signal handler does, for other ways the program learns it must
// end (the terminal gone) and for tests.
void request_termination(int sig);
// Called at every wait: ends the program when a request is due; inside a
// write pass, tells the pass once that a request is held.
void check_termination();
// run_shutdown() and exit 128 + signal, or the handler set for tests.
[[noreturn]] void terminate_now();
// Tests unwind instead of exiting (the handler must not return); an empty
// handler restores the exit.  clear_termination() forgets a request.
void set_terminate_handler(std::function<void(int sig)> h);
void clear_termination();

// A radio write pass (programming, repair, softpot and alignment writes).
// While one is open the termination signals are held: the radio is never
// left half-written.  The pass runs to its end and the program ends at the
// first wait after it.  on_held runs once, at the first wait that sees a
// held request, to tell the technician.
class WritePass {
 public:
  explicit WritePass(std::function<void()> on_held = {});
  ~WritePass();
  WritePass(const WritePass&) = delete;
  WritePass& operator=(const WritePass&) = delete;

 private:
  std::function<void()> prev_;
};
bool in_write_pass();

// Inside a write pass, the stretch before its first write (the backup read): nothing can be
// left half-written yet, so a request ends the program at once as outside a pass, the pass's
// own restorers closing it.  end() is the last moment to stop: called just before the first
// write, it ends the program for a request that came meanwhile, then the hold resumes.
class BeforeFirstWrite {
 public:
  BeforeFirstWrite();
  ~BeforeFirstWrite();
  BeforeFirstWrite(const BeforeFirstWrite&) = delete;
  BeforeFirstWrite& operator=(const BeforeFirstWrite&) = delete;
  void end();

 private:
  int held_depth_;
  bool ended_ = false;
};

}  // namespace platform
