#pragma once
// platform/shutdown.hpp: whatever way the program ends, the terminal and the serial ports go back
// to the state they were found in.  Restorers run once, in reverse order.
#include <functional>
#include <string>

namespace platform {

// Register a restorer; returns its slot for unregistering.
int on_shutdown(std::function<void()> fn);
void cancel_shutdown(int slot);
void run_shutdown();
// A line for the user that must outlive the screen: written to standard
// error once every restorer has run (the terminal is back by then).
void shutdown_note(std::string text);

// SIGINT, SIGTERM and SIGHUP: the next wait sees the request and the program
// ends through run_shutdown().  The fd becomes readable on a signal, so a
// poll() can include it.
void install_signal_handlers();
int signal_fd();
// False while the restorers run, so that a restorer that talks to a device
// is not cut short by the very signal that ends the program.
bool termination_requested();
[[noreturn]] void terminate_now();  // run_shutdown() and exit 128 + signal

}  // namespace platform
