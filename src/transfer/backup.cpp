// The radio's codeplug kept before anything is written: read (or this run's
// read of the same radio), then kept as BACKUP\<serial>_<mmddhhmm> on the
// data drive; what the radio holds once written bytes were read back equal.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "codeplug/layout.hpp"
#include "platform/safe_write.hpp"
#include "platform/text.hpp"
#include "radio/radio_commands.hpp"
#include "transfer/block_read.hpp"
#include "transfer/programming_parts.hpp"
#include "ui/ui.hpp"

namespace transfer {

std::string plain_serial(std::string_view serial) {
  std::string s = platform::trim(serial);
  if (s.empty()) return "UNKNOWN";
  for (char& c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) c = '-';
  return s;
}

std::string data_drive_dir(const shell::Settings& settings, std::string_view dir) {
  const std::string& d = settings.data_drive;
  return (d.empty() ? std::string() : d.substr(0, 1) + ":") + std::string(dir);
}

namespace {

namespace L = codeplug::layout;

// The backup is read as the codeplug is read: eight blocks of 64.
constexpr int backup_block = 64;

std::string backup_dir(const shell::Settings& settings) {
  return data_drive_dir(settings, "BACKUP");
}

// "B:BACKUP\<serial>_<mmddhhmm>": with a serial number of 14 characters the
// name without its drive is 30 characters, what the archive read prompt
// takes, so a backup can be read back and programmed again from the
// program itself.  When that name is taken (another backup within the
// minute), the seconds are added, then "_2", "_3" ...: an earlier backup is
// never replaced, not even by a run that keeps one at the same moment.
std::function<std::string(int)> backup_names(platform::Clock& clock, const std::string& dir,
                                             const codeplug::Image& image) {
  const std::string serial = plain_serial(
      radio::serial_of_bytes(std::span<const uint8_t>(image.data() + L::serial_at, L::serial_len)));
  const platform::DateTime t = clock.wall();
  char stamp[16];
  std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d", t.month % 100, t.day % 100, t.hour % 100,
                t.minute % 100);
  const std::string base = dir + "\\" + serial + "_" + stamp;
  const std::string seconds = base + (t.second < 10 ? "0" : "") + std::to_string(t.second % 100);
  return [base, seconds](int k) {
    if (k == 0) return base;
    if (k == 1) return seconds;
    return k < 1000 ? seconds + "_" + std::to_string(k) : std::string();
  };
}

// Reads the radio's codeplug, the radio already prepared; 0 or the radio
// result of the read that failed.
int read_backup(radio::Radio r, codeplug::Image& backup, const PassHooks& hooks) {
  if (hooks.begin) hooks.begin(Stage::backing_up);
  return read_image_blocks(r, backup, codeplug::image_size, backup_block, Stage::backing_up, hooks);
}

// The backup file on the data drive; the io code.
int save_backup(App& app, const codeplug::Image& backup, std::string& name) {
  platform::Disk& disk = app.m.disk;
  const std::string dir = backup_dir(app.settings);
  int code = disk.make_dir(dir);
  // name is set only once the file is there whole.
  if (code == platform::io::ok)
    code = platform::write_new_file(disk, backup_names(app.m.clock, dir, backup), backup.data(),
                                    backup.size(), name);
  app.ui.io_error = code;
  return code;
}

}  // namespace

const codeplug::Image* backup_in_memory(const codeplug::State& cp, const radio::Link& link,
                                        const std::string& radio_serial) {
  const auto& copy = cp.radio_copy;
  if (!copy || radio_serial.empty() || copy->serial != radio_serial ||
      copy->writes != link.memory_writes)
    return nullptr;
  return &copy->image;
}

std::string RadioBackup::why() const {
  if (no_memory) return "Not Enough Memory for the Backup";
  if (radio_code != 0) return "Backup Read Failed, Radio Unchanged";
  return ui::io_error_text(io);
}

std::string RadioBackup::headline(const std::string& failed) const {
  return radio_code != 0 ? failed : "No Backup Saved: Radio Not Programmed";
}

RadioBackup take_backup(codeplug::State& cp, radio::Radio r, const std::string& radio_serial,
                        const PassHooks& hooks, codeplug::WorkingImage& image) {
  RadioBackup b;
  const codeplug::Image* kept = backup_in_memory(cp, r.link, radio_serial);
  if (!image)
    b.no_memory = true;
  else if (kept)
    *image = *kept;
  else if (int code = read_backup(r, *image, hooks); code != 0)
    b.radio_code = code;
  else if (!radio_serial.empty())
    cp.radio_copy = codeplug::State::RadioCopy{*image, radio_serial, r.link.memory_writes};
  if (b.ok()) b.image = *image;
  return b;
}

void keep_backup(App& app, const std::string& radio_serial, const codeplug::Image& image,
                 RadioBackup& b) {
  if (b.ok()) b.io = save_backup(app, image, b.file);
  if (b.ok() && app.cp.radio_copy && !radio_serial.empty()) b.writes = app.link.memory_writes;
}

RadioBackup backup_radio_codeplug(App& app, const std::string& radio_serial,
                                  const PassHooks& hooks) {
  codeplug::WorkingImage image(app.m.memory);
  RadioBackup b = take_backup(app.cp, {app.link, app.m}, radio_serial, hooks, image);
  if (b.ok()) keep_backup(app, radio_serial, *image, b);
  return b;
}

std::optional<codeplug::Image> image_after_write(const codeplug::State& cp,
                                                 const RadioBackup& backup,
                                                 std::initializer_list<WrittenBytes> written) {
  if (!backup.image) return std::nullopt;
  codeplug::Image after = *backup.image;
  for (const WrittenBytes& w : written)
    std::copy_n(cp.codeplug_image.begin() + w.at, w.count, after.begin() + w.at);
  return after;
}

void keep_verified_write(codeplug::State& cp, const radio::Link& link, const RadioBackup& backup,
                         std::initializer_list<WrittenBytes> written) {
  auto& copy = cp.radio_copy;
  if (backup.writes < 0 || !copy || copy->writes != backup.writes) return;
  for (const WrittenBytes& w : written)
    std::copy_n(cp.codeplug_image.begin() + w.at, w.count, copy->image.begin() + w.at);
  copy->writes = link.memory_writes;
}

}  // namespace transfer
