#include "transfer/safe_write.hpp"

#include <algorithm>
#include <string>

namespace transfer {

namespace io = platform::io;

int write_file_safely(platform::Disk& disk, std::string_view dos_name, const uint8_t* data,
                      std::size_t n, std::size_t block, const std::function<void(int)>& on_block) {
  // A temporary file of this save's own in the target's directory, so the
  // rename is atomic; a file of the technician's own is never touched.
  std::string tmp;
  platform::Disk::File f;
  if (int r = disk.create_temporary(dos_name, f, tmp); r != io::ok) return r;
  if (block == 0) block = n;
  int r = io::ok;
  for (std::size_t done = 0, b = 1; r == io::ok && done < n; done += block, ++b) {
    r = disk.write(f, data + done, std::min(block, n - done));
    if (r == io::ok && on_block) on_block(static_cast<int>(b));
  }
  if (r == io::ok) r = disk.flush(f);
  const int rc = disk.close(f);
  if (r == io::ok) r = rc;
  if (r == io::ok) r = disk.rename(tmp, dos_name);
  if (r != io::ok) disk.remove(tmp);
  return r;
}

}  // namespace transfer
