#include "platform/safe_write.hpp"

#include <algorithm>
#include <string>

namespace platform {

namespace {

// The data in a temporary file of this save's own beside dos_name, on the medium; the
// temporary file stays open (and so locked against another run's clean-up) for the rename.
int write_temporary(platform::Disk& disk, std::string_view dos_name, platform::Disk::File& f,
                    std::string& tmp, const uint8_t* data, std::size_t n, std::size_t block,
                    const std::function<void(int)>& on_block) {
  if (int r = disk.create_temporary(dos_name, f, tmp); r != io::ok) return r;
  if (block == 0) block = n;
  int r = io::ok;
  for (std::size_t done = 0, b = 1; r == io::ok && done < n; done += block, ++b) {
    r = disk.write(f, data + done, std::min(block, n - done));
    if (r == io::ok && on_block) on_block(static_cast<int>(b));
  }
  return r == io::ok ? disk.flush(f) : r;
}

// The temporary file closed, and removed unless it was renamed.
int finish(platform::Disk& disk, platform::Disk::File& f, const std::string& tmp, int r) {
  if (r != io::ok && !tmp.empty()) disk.remove(tmp);
  const int rc = f.is_open() ? disk.close(f) : io::ok;
  return r == io::ok ? rc : r;
}

}  // namespace

int write_file_safely(platform::Disk& disk, std::string_view dos_name, const uint8_t* data,
                      std::size_t n, std::size_t block, const std::function<void(int)>& on_block) {
  // A temporary file of this save's own in the target's directory, so the
  // rename is atomic; a file of the technician's own is never touched.
  std::string tmp;
  platform::Disk::File f;
  int r = write_temporary(disk, dos_name, f, tmp, data, n, block, on_block);
  if (r == io::ok) r = disk.rename(tmp, dos_name);
  return finish(disk, f, tmp, r);
}

int write_new_file(platform::Disk& disk, const std::function<std::string(int)>& name_for,
                   const uint8_t* data, std::size_t n, std::string& written) {
  written.clear();
  const std::string first = name_for(0);
  std::string tmp;
  platform::Disk::File f;
  int r = write_temporary(disk, first, f, tmp, data, n, 0, {});
  for (int k = 0; r == io::ok; ++k) {
    const std::string name = k == 0 ? first : name_for(k);
    if (name.empty()) {
      r = io::in_use;  // every name taken
      break;
    }
    bool taken = false;
    r = disk.rename_new(tmp, name, taken);
    if (r == io::ok) {
      written = name;
      break;
    }
    if (taken) r = io::ok;
  }
  return finish(disk, f, tmp, r);
}

}  // namespace platform
