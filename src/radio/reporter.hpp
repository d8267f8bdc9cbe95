#pragma once
// radio/reporter.hpp: how the link's troubles reach the technician.  The radio layer draws
// nothing: the screens give the link a Reporter (state/screen_reporter.hpp); without one the
// link stays silent, as the command line and the tests of the bare link want it.
#include <string>

namespace radio {

struct Link;

class Reporter {
 public:
  virtual ~Reporter() = default;
  // A radio command failed with code: its communication error window, closed by F10.
  virtual void command_failed(const Link& link, int code) = 0;
  // The port cannot be used: its device and reason on the status lines.
  virtual void port_trouble(const std::string& line1, const std::string& line2) = 0;
  // A request to end the program is held until the write pass is over.
  virtual void pass_held() = 0;
  // Whether a dekey is still unconfirmed (the transmitter may be on), told from wherever the
  // program waits; told false once one went through.
  virtual void transmitter_may_be_on(bool still_on) = 0;
  // A dekey is going out (again: one before was not confirmed, and the radio may be
  // transmitting): the technician is told to wait, as the tries of an unanswered one take
  // seconds.
  virtual void dekeying(bool again) = 0;
};

}  // namespace radio
