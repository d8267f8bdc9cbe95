// Reading an image block by block: one read each on a clean line, two
// that agree once the line has shown noise.  Reading written bytes back.
#include "transfer/block_read.hpp"

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "radio/radio_commands.hpp"

namespace transfer {

// Fills an image from the radio in blocks and compares written bytes with what the radio holds,
// both stopping at the first nonzero radio code. Each read lands in the link's radio_buf and is
// copied out from there. After a failed pass the image may be partly overwritten, so callers must
// check for 0 before using it.
int read_image_blocks(radio::Radio r, codeplug::Image& image, int total, int size, Stage stage,
                      const PassHooks& hooks, bool confirm_all) {
  radio::Link& link = r.link;
  total = std::min(total, codeplug::image_size);
  // Rounds up so a short tail gets its own block: 100 bytes in blocks of 64 give 2, the second
  // holding 36.
  const int blocks = (total + size - 1) / size;
  std::vector<bool> confirmed(static_cast<std::size_t>(blocks), false);
  auto address = [size](int b) { return static_cast<uint16_t>(b * size); };
  auto bytes = [&](int b) {
    return std::span<uint8_t>(image.data() + b * size,
                              static_cast<std::size_t>(std::min(size, total - b * size)));
  };
  // Asked anew after each block, because a retry can first appear in the middle of the pass.
  auto must_confirm = [&] { return confirm_all || radio::line_has_retried(link); };
  auto confirm = [&](int b) {
    const int code = radio::confirm_codeplug_bytes(r, address(b), bytes(b));
    confirmed[static_cast<std::size_t>(b)] = code == 0;
    return code;
  };

  for (int b = 0; b < blocks; ++b) {
    if (hooks.before) hooks.before(stage, b + 1, blocks);
    const std::span<uint8_t> out = bytes(b);
    if (const int code =
            radio::read_codeplug_bytes(r, address(b), static_cast<uint16_t>(out.size()));
        code != 0)
      return code;
    std::copy_n(link.radio_buf.begin(), out.size(), out.begin());
    if (must_confirm())
      if (const int code = confirm(b); code != 0) return code;
    if (hooks.done) hooks.done(stage, b + 1, blocks);
  }
  // The line needed its first retry after some blocks went through alone:
  // the counter shows the block read again, the scale stays full.
  if (must_confirm())
    for (int b = 0; b < blocks; ++b) {
      // Blocks confirmed during the first pass are not read again.
      if (confirmed[static_cast<std::size_t>(b)]) continue;
      if (hooks.before) hooks.before(stage, b + 1, blocks);
      if (const int code = confirm(b); code != 0) return code;
    }
  return 0;
}

ReadBack read_back(radio::Radio r, uint16_t address, std::span<const uint8_t> written) {
  const auto n = static_cast<uint16_t>(written.size());
  ReadBack out;
  if ((out.radio_code = radio::read_codeplug_bytes(r, address, n)) != 0) return out;
  std::vector<uint8_t> got(r.link.radio_buf.begin(), r.link.radio_buf.begin() + n);
  if (std::equal(got.begin(), got.end(), written.begin())) return out;
  // A mismatch counts only once the bytes got are confirmed, so a misread is not reported as a
  // failed write.
  if ((out.radio_code = radio::confirm_codeplug_bytes(r, address, got)) != 0) return out;
  const auto at = std::mismatch(got.begin(), got.end(), written.begin()).first;
  // With address 0x040 and the first difference at index 3, differs_at is 0x043.
  if (at != got.end()) out.differs_at = address + static_cast<int>(at - got.begin());
  return out;
}

std::string verify_failed_text(int address) {
  char text[40];
  std::snprintf(text, sizeof text, "Verify failed at address 0x%03X", address);
  return text;
}

}  // namespace transfer
