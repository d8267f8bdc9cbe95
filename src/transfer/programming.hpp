#pragma once
// transfer/programming.hpp: checks before programming and programming the codeplug into the radio.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "state/app.hpp"
#include "transfer/passes.hpp"

namespace transfer {
// Letters, digits and "-" only: a serial number with anything else as "-",
// or "UNKNOWN" when there is none; what names a radio's files.
std::string plain_serial(std::string_view serial);
// A directory on the data drive ("B:BACKUP").
std::string data_drive_dir(const shell::Settings& settings, std::string_view dir);

// The consistency problems' warning windows, one after another; true when there are none.
bool consistency_check(ui::Ui& u, const codeplug::State& cp);
bool radio_match_check(App& app);
void program_codeplug(App& app, int legend);

// The radio's own codeplug read (the pass already open) and kept as
// BACKUP\<serial>_<mmddhhmm> on the data drive, before anything is written.
struct RadioBackup {
  int radio_code = 0;                    // the read that failed
  int io = 0;                            // the file that could not be written
  bool no_memory = false;                // no buffer for the backup
  std::string file;                      // the backup's name once written
  std::optional<codeplug::Image> image;  // the radio's codeplug, once read or known
  // The link's count of memory writes when the backup was this run's read
  // of the radio (State::radio_copy); -1 when it is not kept as one.
  long writes = -1;
  bool ok() const { return radio_code == 0 && io == 0 && !no_memory; }
  // Status lines of a failed backup (line 1 given by the caller).
  std::string why() const;
  // A backup failure that leaves the radio unwritten.
  std::string headline(const std::string& failed) const;
};
// The image read from this same radio in this run (radio_serial, as just
// checked) serves when nothing has been written to a radio since.
RadioBackup backup_radio_codeplug(App& app, const std::string& radio_serial = {},
                                  const PassHooks& hooks = {});
// Bytes written from codeplug_image and read back equal after that backup:
// the radio holds the backup with them, which stands as this run's read of
// it, so a later pass on the same radio needs no read of its memory.
struct WrittenBytes {
  uint16_t at;
  int count;
};
void keep_verified_write(codeplug::State& cp, const radio::Link& link, const RadioBackup& backup,
                         std::initializer_list<WrittenBytes> written);
// What the radio holds after bytes of codeplug_image were written and read back equal: the
// backup's image with them; none without a backup image.
std::optional<codeplug::Image> image_after_write(const codeplug::State& cp,
                                                 const RadioBackup& backup,
                                                 std::initializer_list<WrittenBytes> written);
}  // namespace transfer
