#pragma once
// The transmitter must never be left on by the program.  While an alignment
// screen may have the radio keyed, a guard stands ready to dekey it: on a
// radio failure, on leaving the screen by an exception, and on every way out
// of the program (its restorer runs before the serial port is put back).
#include "state/app.hpp"

namespace alignment {

// The status lines after a dekey the radio did not confirm.
inline constexpr const char* still_on_line1 = "RADIO MAY STILL BE TRANSMITTING!";
inline constexpr const char* still_on_line2 = "Switch The Radio Off Now.";

class TxGuard {
 public:
  explicit TxGuard(App& app) : app_(app) {}
  ~TxGuard();
  TxGuard(const TxGuard&) = delete;
  TxGuard& operator=(const TxGuard&) = delete;

  // The radio may be transmitting from now on.
  void arm();
  // It is not (a dekey went through).
  void disarm();
  bool armed() const { return armed_; }

  // One best-effort dekey: audio path 0, 0, 0 and mode 0x20.  Disarms; false
  // when the radio did not take it, and then the status lines say so.
  bool dekey_now();

 private:
  App& app_;
  bool armed_ = false;
  int slot_ = -1;
};

}  // namespace alignment
