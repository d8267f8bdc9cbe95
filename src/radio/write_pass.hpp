#pragma once
// radio/write_pass.hpp: the guard of every pass that writes into the radio: from the prepare to
// the close and the read-back, Ctrl-C, SIGTERM, SIGHUP and a lost terminal
// do not cut the pass; the link's reporter says why the program has not
// ended, and it ends as soon as the pass is over.
#include <optional>

#include "platform/posix/shutdown.hpp"
#include "radio/link.hpp"
#include "radio/reporter.hpp"

namespace radio {

inline constexpr const char* finishing_text = "Finishing radio write. Please wait.";

class WritePass {
 public:
  explicit WritePass(const Link& link)
      : hold_(std::in_place, [&link] {
          if (link.reporter) link.reporter->pass_held();
        }) {}
  // The pass is over: a request held during it ends the program now.
  void end() {
    hold_.reset();
    platform::check_termination();
  }

 private:
  std::optional<platform::WritePass> hold_;
};

// A programming pass the radio has opened (prepare_radio went through).
// close() sends finish_radio; every other way out closes it too: an
// exception through the destructor, and the end of the program (the
// critical-error abort, a signal) through a shutdown restorer, registered
// after the serial port's and so run while the port is still set for the bus.
class OpenPass {
 public:
  explicit OpenPass(Radio r);
  ~OpenPass();
  OpenPass(const OpenPass&) = delete;
  OpenPass& operator=(const OpenPass&) = delete;
  // finish_radio's result; the pass is closed once.
  [[nodiscard]] int close();

 private:
  void disarm();
  Radio r_;
  bool open_ = true;
  int slot_ = -1;
};

}  // namespace radio
