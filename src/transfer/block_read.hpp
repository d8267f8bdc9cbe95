#pragma once
// transfer/block_read.hpp: reading the codeplug into an image block by block, the radio
// prepared, with every block confirmed by a second read once the line has
// needed a retry; reading written bytes back.
#include <cstdint>
#include <span>
#include <string>

#include "codeplug/state.hpp"
#include "radio/link.hpp"
#include "transfer/passes.hpp"

namespace transfer {

// Reads image[0 .. total - 1] in blocks of `size`, reporting each block to
// the hooks under `stage`.  When the line has needed a retry, before or
// during the read, or when confirm_all is set, a block is kept only once two
// reads in a row agree; blocks read before the first retry are read again
// at the end.  0, or the code of the read that failed.
[[nodiscard]] int read_image_blocks(radio::Radio r, codeplug::Image& image, int total, int size,
                                    Stage stage, const PassHooks& hooks, bool confirm_all = false);

// What reading back written bytes found: the code of a read that failed,
// else the first address where the radio holds another byte (-1: none).
struct ReadBack {
  int radio_code = 0;
  int differs_at = -1;
};
// Reads written.size() bytes at address and compares them with written; a
// difference is read again until two reads agree, so a read-back the line
// damaged is told from a radio that holds something else.
ReadBack read_back(radio::Radio r, uint16_t address, std::span<const uint8_t> written);
// "Verify failed at address 0x0AD".
std::string verify_failed_text(int address);

}  // namespace transfer
