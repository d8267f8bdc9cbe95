#include "radio/tx_guard.hpp"

#include <algorithm>

#include "platform/machine.hpp"
#include "platform/posix/shutdown.hpp"
#include "radio/link.hpp"
#include "radio/radio_commands.hpp"
#include "radio/reporter.hpp"

namespace radio {

TxGuard::~TxGuard() {
  if (slot_ >= 0) platform::cancel_shutdown(slot_);
  if (unconfirmed_) m_.idle_work = nullptr;
}

void TxGuard::arm() {
  const bool was_armed = armed_;
  armed_ = true;
  if (!was_armed && on_keying) on_keying(true);
  if (slot_ >= 0) return;
  slot_ = platform::on_shutdown([this] {
    slot_ = -1;
    if (armed_) at_exit();
  });
}

void TxGuard::disarm() {
  const bool was_unconfirmed = unconfirmed_;
  const bool was_armed = armed_;
  armed_ = false;
  unconfirmed_ = false;
  if (slot_ >= 0) platform::cancel_shutdown(slot_);
  slot_ = -1;
  if ((was_armed || was_unconfirmed) && on_keying) on_keying(false);
  if (!was_unconfirmed) return;
  m_.idle_work = nullptr;
  tell(false);
  const auto told = std::move(on_confirmed);
  on_confirmed = nullptr;
  if (told) told();
}

bool TxGuard::send_dekey(bool mode_first) {
  const Radio r{link_, m_};
  struct Ended {
    TxGuard& g;
    ~Ended() { g.last_try_us_ = g.m_.clock.now_us(); }
  } ended{*this};
  result_ = 0;
  auto sent = [this](int code) {
    if (result_ == 0) result_ = code;
    return code == 0;
  };
  if (mode_first) {
    if (!sent(set_mode(r, 0x20))) return false;
    (void)sent(set_audio_path(r, 0, 0, 0));  // back to normal; the transmitter is off already
    return true;
  }
  (void)sent(set_audio_path(r, 0, 0, 0));  // best effort
  // What turns the transmitter off, whatever the audio path did.
  return sent(set_mode(r, 0x20));
}

bool TxGuard::dekey_now() {
  if (unconfirmed_) tell_dekeying();
  if (send_dekey(unconfirmed_)) {
    disarm();
    return true;
  }
  if (!unconfirmed_) {
    unconfirmed_ = true;
    m_.idle_work = [this] { retry(); };
    m_.idle_period_us = dekey_retry_us;
  }
  tell(true);
  return false;
}

bool TxGuard::dekey_left_keyed() {
  const auto keying = std::move(on_keying);
  on_keying = nullptr;
  arm();
  on_keying = keying;
  tell_dekeying();
  return dekey_now();
}

void TxGuard::retry() {
  // A pass writing into the radio is not interrupted; it ends soon.
  if (!unconfirmed_ || platform::in_write_pass()) return;
  // Keys typed soon after a try are taken first: the next one waits its time.
  if (m_.clock.now_us() - last_try_us_ < dekey_retry_us) return;
  tell_dekeying();
  // The screen that waits may still look at its last command's result.
  const int result = link_.radio_result;
  const auto buf = link_.radio_buf;
  if (send_dekey(true))
    disarm();
  else
    tell(true);
  link_.radio_result = result;
  link_.radio_buf = buf;
}

void TxGuard::at_exit() {
  const int64_t end = m_.clock.now_us() + dekey_exit_us;
  for (;;) {
    const int64_t began = m_.clock.now_us();
    tell_dekeying();
    if (send_dekey(unconfirmed_)) {
      armed_ = unconfirmed_ = false;
      m_.idle_work = nullptr;
      if (on_keying) on_keying(false);
      return;
    }
    unconfirmed_ = true;
    tell(true);
    m_.present();
    // No try begins after the time is up.
    const int64_t next = began + dekey_retry_us;
    if (next >= end || m_.clock.now_us() >= end) break;
    m_.clock.sleep_until_us(next);
  }
  platform::shutdown_note("kvr350: the radio may still be transmitting; switch the radio off.");
}

void TxGuard::tell(bool still_on) {
  if (link_.reporter) link_.reporter->transmitter_may_be_on(still_on);
}

void TxGuard::tell_dekeying() {
  if (link_.reporter) link_.reporter->dekeying(unconfirmed_);
}

}  // namespace radio
