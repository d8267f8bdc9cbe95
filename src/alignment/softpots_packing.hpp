#pragma once
// Packing the aligned softpots into the codeplug image: the VCO
// attenuations as one 5-bit base and four 3-bit offsets, so their spread
// may be at most 7.
#include "codeplug/state.hpp"

namespace alignment {

// false (image and record untouched) when the VCO attenuations lie more
// than 7 apart.  Unless keep_tx_data, tx_data takes tx_hispeed's value
// first.  The two checksums over the softpots are recomputed.
bool pack_softpots(codeplug::rab& cur, codeplug::Image& image, bool keep_tx_data);

}  // namespace alignment
