#include "radio/write_pass.hpp"

#include "radio/radio_commands.hpp"

namespace radio {

OpenPass::OpenPass(Radio r) : r_(r) {
  slot_ = platform::on_shutdown([this] {
    slot_ = -1;  // run and gone: nothing left to cancel
    if (open_) (void)close();
  });
}

OpenPass::~OpenPass() {
  if (open_) {
    try {
      (void)close();
    } catch (...) {
      // Leaving by an exception already: the close was tried.
    }
  }
  disarm();
}

int OpenPass::close() {
  open_ = false;
  disarm();
  return finish_radio(r_);
}

void OpenPass::disarm() {
  if (slot_ >= 0) platform::cancel_shutdown(slot_);
  slot_ = -1;
}

}  // namespace radio
