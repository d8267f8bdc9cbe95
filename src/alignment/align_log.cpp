#include "alignment/align_log.hpp"

#include <cstdio>

#include "platform/disk.hpp"
#include "transfer/programming.hpp"
#include "ui/ui.hpp"

namespace alignment {

namespace {

// Letters and digits of the serial number, anything else as "-"; the radio
// read last, else the codeplug's own, else "UNKNOWN".
std::string serial_for_name(const codeplug::State& cp) {
  const std::string& s = cp.serial_text;
  return transfer::plain_serial(s.find_first_not_of(' ') == std::string::npos ? cp.codeplug_serial
                                                                              : s);
}

std::string align_dir(const shell::Settings& settings) {
  return transfer::data_drive_dir(settings, "ALIGN");
}

}  // namespace

std::string AlignLog::file_name(const shell::Settings& settings, const codeplug::State& cp) {
  return align_dir(settings) + "\\" + serial_for_name(cp) + ".LOG";
}

bool AlignLog::write(std::string_view what) {
  const std::string stamp = platform::date_time_text(app_.m.clock.wall()) + " ";
  platform::Disk& disk = app_.m.disk;
  const std::string name = file_name(app_.settings, app_.cp);
  int code = platform::io::ok;
  {
    QuietDisk quiet(disk);
    code = disk.make_dir(align_dir(app_.settings));
    // Added in one write, so a record another run adds at once is kept too.
    if (code == platform::io::ok) {
      const std::string line = stamp + std::string(what) + "\r\n";
      code = disk.append(name, line.data(), line.size());
    }
  }
  last_error_ = code;
  return code == platform::io::ok;
}

std::string AlignLog::failure_line2() const { return ui::io_error_text(last_error_); }

void AlignLog::note(std::string_view what) {
  if (!write(what)) ui::set_status(app_.ui, failure_line1(), failure_line2());
}

}  // namespace alignment
