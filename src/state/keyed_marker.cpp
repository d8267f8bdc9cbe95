/*
 * Ties the marker file to the guard's keying callback: keying writes it with the time, dekeying
 * removes it, and a later run asks whether it is still there.
 */
#include "state/keyed_marker.hpp"

#include <string>

#include "platform/disk.hpp"
#include "platform/safe_write.hpp"
#include "ui/ui.hpp"

namespace alignment {

bool keep_keyed_marker(radio::TxGuard& tx_guard, platform::Machine& m) {
  // The callback holds m by reference, so m must live as long as the guard can call it.
  tx_guard.on_keying = [&m](bool keyed) {
    platform::Disk& disk = m.disk;
    platform::QuietDisk quiet(disk);
    if (!keyed) {
      (void)disk.remove(keyed_marker_name);
      return;
    }
    // Through a temporary file created afresh, never through a planted link.
    const std::string text = "The radio on the RIB may be transmitting since " +
                             platform::date_time_text(m.clock.wall()) + ".\r\n";
    (void)platform::write_file_safely(disk, keyed_marker_name,
                                      reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  // Setting the callback touches no file, so a marker found now was there before this call.
  int err = 0;
  return m.disk.exists(keyed_marker_name, err);
}

bool dekey_left_keyed(radio::TxGuard& tx_guard, ui::Ui& u) {
  if (!tx_guard.dekey_left_keyed()) return false;
  ui::set_status(u, dekeyed_line1, dekeyed_line2);
  return true;
}

}  // namespace alignment
