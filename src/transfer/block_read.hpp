#pragma once
// transfer/block_read.hpp: reading the codeplug into an image block by block, the radio
// prepared, with every block confirmed by a second read once the line has
// needed a retry.
#include "codeplug/state.hpp"
#include "state/app.hpp"
#include "transfer/passes.hpp"

namespace transfer {

// Reads image[0 .. total - 1] in blocks of `size`, reporting each block to
// the hooks under `stage`.  When the line has needed a retry, before or
// during the read, or when confirm_all is set, a block is kept only once two
// reads in a row agree; blocks read before the first retry are read again
// at the end.  0, or the code of the read that failed.
[[nodiscard]] int read_image_blocks(App& app, codeplug::Image& image, int total, int size,
                                    Stage stage, const PassHooks& hooks, bool confirm_all = false);

}  // namespace transfer
