#pragma once
// transfer/programming_parts.hpp: what the backup, the blocks and the programming pass share.
#include <cstdint>
#include <string>

#include "codeplug/state.hpp"
#include "codeplug/workimg.hpp"
#include "state/app.hpp"
#include "transfer/passes.hpp"
#include "transfer/programming.hpp"

namespace transfer {

// The programmed part of the codeplug: 0x030 to 0x1BF in ten blocks.
inline constexpr uint16_t program_start = 0x030;
inline constexpr int program_block = 40;
inline constexpr int program_blocks = program_block_count;
inline constexpr int program_bytes = program_blocks * program_block;

using Outcome = ProgramOutcome;
Outcome outcome(int radio_code, std::string line1, std::string line2);

// The writes of the blocks given; 0 or the radio result of the write that
// failed.
int write_blocks(radio::Radio r, const codeplug::State& cp, const PassHooks& hooks,
                 BlockMask blocks, BlockMask softpots = 0);
// The written blocks read back and compared with the image.
Outcome verify_blocks(radio::Radio r, const codeplug::State& cp, const PassHooks& hooks,
                      BlockMask blocks, BlockMask softpots = 0);

// The codeplug read from this very radio in this run, when nothing has been
// written to a radio since: it is what the radio holds, so the backup need
// not be read again.
const codeplug::Image* backup_in_memory(const codeplug::State& cp, const radio::Link& link,
                                        const std::string& radio_serial);
// The radio's codeplug for its backup, not yet on disk: this run's read of
// the same radio when it stands, else read now.
RadioBackup take_backup(codeplug::State& cp, radio::Radio r, const std::string& radio_serial,
                        const PassHooks& hooks, codeplug::WorkingImage& image);
// The backup taken, to its file.
void keep_backup(App& app, const std::string& radio_serial, const codeplug::Image& image,
                 RadioBackup& b);

}  // namespace transfer
