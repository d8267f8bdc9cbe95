#pragma once
// sim/pty_server.hpp: the simulated radio on a pseudo-terminal, so that the program's real serial
// code can talk to it: the program opens the terminal's slave side like any
// serial device, and characters are timed here as on the bus (10.5 ms each,
// echo included).  Parity and framing errors cannot cross a pseudo-terminal;
// every other fault can.
#include <atomic>
#include <string>

#include "platform/clock.hpp"
#include "sim/radio.hpp"

namespace sim {

class PtyServer {
 public:
  PtyServer(platform::Clock& clock, Radio& radio) : clock_(clock), radio_(radio) {}
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Opens the pseudo-terminal; false with a reason when it cannot.
  bool open(std::string& error);
  const std::string& path() const { return path_; }
  // Serves the radio until a termination signal comes or stop is set (seen
  // when it wakes: for a character either way, or a signal).  Idle, it waits
  // on the terminal and the signals alone.
  void serve(const std::atomic<bool>& stop);

 private:
  platform::Clock& clock_;
  Radio& radio_;
  int master_ = -1;
  int slave_ = -1;  // held open so the line survives the program closing it
  std::string path_;
};

}  // namespace sim
