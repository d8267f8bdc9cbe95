#include "alignment/tx_guard.hpp"

#include "platform/shutdown.hpp"
#include "radio/midlevel.hpp"
#include "ui/ui.hpp"

namespace alignment {

TxGuard::~TxGuard() {
  if (!armed_) return;
  try {
    dekey_now();
  } catch (...) {
    // Unwinding already: the shutdown restorer is gone with us, nothing more to try.
  }
}

void TxGuard::arm() {
  armed_ = true;
  if (slot_ >= 0) return;
  slot_ = platform::on_shutdown([this] {
    slot_ = -1;
    if (!armed_) return;
    if (!dekey_now()) {
      app_.m.present();
      platform::shutdown_note("kvr350: the radio may still be transmitting; switch the radio off.");
    }
  });
}

void TxGuard::disarm() {
  armed_ = false;
  if (slot_ >= 0) platform::cancel_shutdown(slot_);
  slot_ = -1;
}

bool TxGuard::dekey_now() {
  disarm();
  const radio::Radio r{app_.link, app_.m};
  (void)radio::set_audio_path(r, 0, 0, 0);  // best effort
  // What turns the transmitter off, whatever the audio path did.
  if (radio::set_mode(r, 0x20) == 0) return true;
  ui::set_status(app_.ui, still_on_line1, still_on_line2);
  return false;
}

}  // namespace alignment
