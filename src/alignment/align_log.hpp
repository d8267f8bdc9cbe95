#pragma once
// The alignment record: a plain-text log per radio on the data drive
// (ALIGN\<serial>.LOG), one line per thing done to the radio, so that what
// a technician did to a radio can be looked up later.  A log that cannot be
// written is told on the status lines; it never stops an alignment.
#include <string>
#include <string_view>

#include "platform/disk.hpp"
#include "state/app.hpp"

namespace alignment {

// Disk trouble with the alignment's files never opens the critical-error window (perhaps with
// the transmitter on).
using platform::QuietDisk;

class AlignLog {
 public:
  explicit AlignLog(App& app) : app_(app) {}

  // Appends "<yyyy-mm-dd hh:mm:ss> <what>"; false when it could not be written.
  bool write(std::string_view what);
  // The status lines of the last failure.
  std::string failure_line1() const { return "Alignment Log Not Written"; }
  std::string failure_line2() const;
  // write(), and a failure told on the status lines.
  void note(std::string_view what);

  // The log's DOS name for the codeplug in memory.
  static std::string file_name(const shell::Settings& settings, const codeplug::State& cp);

 private:
  App& app_;
  int last_error_ = 0;
};

}  // namespace alignment
