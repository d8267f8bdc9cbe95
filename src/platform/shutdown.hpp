#pragma once
// platform/shutdown.hpp: whatever way the program ends, the terminal and the serial ports go back
// to the state they were found in.  Restorers run once, in reverse order.
#include <functional>

namespace platform {

// Register a restorer; returns its slot for unregistering.
int on_shutdown(std::function<void()> fn);
void cancel_shutdown(int slot);
void run_shutdown();

// SIGINT, SIGTERM and SIGHUP: the next wait sees the request and the program
// ends through run_shutdown().  The fd becomes readable on a signal, so a
// poll() can include it.
void install_signal_handlers();
int signal_fd();
bool termination_requested();
[[noreturn]] void terminate_now();  // run_shutdown() and exit 128 + signal

}  // namespace platform
