#pragma once
// radio/tx_guard.hpp: the transmitter must never be left on by the program.
// From the first keying command until a dekey is confirmed the guard stands
// ready: it dekeys on a radio failure, on leaving a screen by an exception,
// and on every way out of the program (its restorer runs before the serial
// port's).  A dekey the radio did not confirm is not given up: it is tried
// again every 2 s while the program waits or reads keys (a key read sooner
// than that after a try is taken at once) and, at exit, for up to 10 s;
// until one goes through the status lines say the radio may still be
// transmitting, and while one goes out they say to wait.  One
// guard for the whole run, so it outlives the screen that keyed.
#include <cstdint>
#include <functional>

namespace platform {
struct Machine;
}

namespace radio {

struct Link;

// The status lines while a dekey is not confirmed.
inline constexpr const char* still_on_line1 = "RADIO MAY STILL BE TRANSMITTING!";
inline constexpr const char* still_on_line2 = "Switch The Radio Off Now.";
// While a dekey goes out at exit or for a radio an earlier run left keyed; and, under the
// first line above, while one not confirmed is sent again.
inline constexpr const char* dekeying_line1 = "Dekeying the radio ...";
inline constexpr const char* dekeying_line2 = "Please wait.";
inline constexpr const char* dekeying_again_line2 = "Dekeying again ... please wait.";

inline constexpr int64_t dekey_retry_us = 2'000'000;  // between tries while waiting
inline constexpr int64_t dekey_exit_us = 10'000'000;  // tries at exit for this long

class TxGuard {
 public:
  TxGuard(Link& link, platform::Machine& m) : link_(link), m_(m) {}
  ~TxGuard();
  TxGuard(const TxGuard&) = delete;
  TxGuard& operator=(const TxGuard&) = delete;

  // The radio may be transmitting from now on.
  void arm();
  // It is not: a dekey (mode 0x20) went through.  Ends the retries, and
  // the status lines stop saying it may be transmitting.
  void disarm();
  bool armed() const { return armed_; }
  // A dekey was sent and not confirmed; it is being tried again.
  bool unconfirmed() const { return unconfirmed_; }

  // One dekey now: audio path 0, 0, 0 and mode 0x20.  True when the radio
  // took it (and the guard is disarmed); false when it did not, and then
  // the status lines say so and the retries begin.
  bool dekey_now();
  // The first failed result code of the last dekey sent, 0 when every
  // command of it went through.
  int result() const { return result_; }

  // Told when a dekey that had failed goes through later (the alignment
  // record notes it).
  std::function<void()> on_confirmed;

  // Told true when the radio may be transmitting from now on, false when a
  // dekey went through after that (the marker in the home follows it).
  std::function<void(bool keyed)> on_keying;

  // An earlier run left the radio keyed: the dekey now, the status lines
  // saying so while it goes out.  True when the radio took it; when it did
  // not, the guard stands armed and tries again as after any dekey.  The
  // guard is armed without telling on_keying: the earlier run's marker stands.
  bool dekey_left_keyed();

 private:
  // The commands of a dekey; a retry sends the mode first, which is what
  // turns the transmitter off.  True when the mode went through.
  bool send_dekey(bool mode_first);
  void retry();
  void at_exit();
  // Through the link's reporter: the status lines, from wherever the program waits.
  void tell(bool still_on);
  void tell_dekeying();

  Link& link_;
  platform::Machine& m_;
  bool armed_ = false;
  bool unconfirmed_ = false;
  int result_ = 0;
  int slot_ = -1;
  int64_t last_try_us_ = 0;  // Clock time the last dekey sent came to its end
};

}  // namespace radio
