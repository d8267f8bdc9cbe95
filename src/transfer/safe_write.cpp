#include "transfer/safe_write.hpp"

#include <algorithm>
#include <string>

namespace transfer {

namespace io = platform::io;

int write_file_safely(platform::Disk& disk, std::string_view dos_name, const uint8_t* data,
                      std::size_t n, std::size_t block, const std::function<void(int)>& on_block) {
  // Same name plus a suffix keeps the temporary file in the target's directory,
  // so the rename is atomic; a file of the technician's own that happens to
  // bear the suffix is never touched.
  std::string tmp = std::string(dos_name) + ".$$$";
  for (int i = 1; disk.file_size(tmp) >= 0; ++i) {
    if (i > 99) return io::in_use;
    tmp = std::string(dos_name) + ".$" + (i < 10 ? "0" : "") + std::to_string(i);
  }
  platform::Disk::File f;
  if (int r = disk.create(tmp, f); r != io::ok) return r;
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
