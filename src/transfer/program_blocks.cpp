// The blocks of a programming pass: which of them differ from what the
// radio holds, their writes, and their read-back compared with the image.
#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "radio/radio_commands.hpp"
#include "transfer/block_read.hpp"
#include "transfer/programming_parts.hpp"

namespace transfer {

// Builds the result of a pass that failed. A caller must give a non-empty line1, because
// ProgramOutcome::complete() takes an empty one as success.
Outcome outcome(int radio_code, std::string line1, std::string line2) {
  Outcome o;
  o.radio_code = radio_code;
  o.line1 = std::move(line1);
  o.line2 = std::move(line2);
  return o;
}

namespace {

// The radio addresses of the blocks of a mask, lowest first.
std::vector<int> block_addresses(BlockMask blocks) {
  std::vector<int> out;
  // Bits from program_blocks up are ignored, so block_count() doesn't count them either. With
  // blocks of 40 bytes from 0x030, mask 0x12 (bits 1 and 4) gives 0x058 and 0x0D0.
  for (int b = 0; b < program_blocks; ++b)
    if (blocks & (1u << b)) out.push_back(program_start + b * program_block);
  return out;
}

// A block of a pass: its radio address and length.
struct PassBlock {
  int at, len;
};

// The blocks of the masks: the programmed part's, then the softpot blocks.
std::vector<PassBlock> pass_blocks(BlockMask blocks, BlockMask softpots = 0) {
  std::vector<PassBlock> out;
  for (int at : block_addresses(blocks)) out.push_back({at, program_block});
  // Softpot bits index softpot_block_at, not the 40-byte blocks. The block at 0x020 therefore
  // comes after the programmed part although its address is lower.
  for (int b = 0; b < softpot_block_count; ++b)
    if (softpots & (1u << b)) out.push_back({softpot_block_at[b], softpot_block_len});
  return out;
}

}  // namespace

// Stops at the first failed write and returns its code; the blocks before it are already in the
// radio. Nothing is compared here: verify_blocks has to be given the same masks afterwards. Empty
// masks write nothing and return 0.
int write_blocks(radio::Radio r, const codeplug::State& cp, const PassHooks& hooks,
                 BlockMask blocks, BlockMask softpots) {
  radio::Link& link = r.link;
  if (hooks.begin) hooks.begin(Stage::programming);
  const std::vector<PassBlock> all = pass_blocks(blocks, softpots);
  const int n = static_cast<int>(all.size());
  for (int k = 0; k < n; ++k) {
    const PassBlock b = all[static_cast<std::size_t>(k)];
    if (hooks.before) hooks.before(Stage::programming, k + 1, n);
    // write_memory is passed only an address and a length, so the data has to be in radio_buf
    // before the call, starting at index 1.
    std::copy_n(cp.codeplug_image.begin() + b.at, b.len, link.radio_buf.begin() + 1);
    if (const int code = radio::write_memory(r, static_cast<uint16_t>(b.at), b.len); code != 0)
      return code;
    if (hooks.done) hooks.done(Stage::programming, k + 1, n);
  }
  return 0;
}

Outcome verify_blocks(radio::Radio r, const codeplug::State& cp, const PassHooks& hooks,
                      BlockMask blocks, BlockMask softpots) {
  if (hooks.begin) hooks.begin(Stage::verifying);
  const std::vector<PassBlock> all = pass_blocks(blocks, softpots);
  const int n = static_cast<int>(all.size());
  for (int k = 0; k < n; ++k) {
    const PassBlock b = all[static_cast<std::size_t>(k)];
    if (hooks.before) hooks.before(Stage::verifying, k + 1, n);
    // The span is a view into codeplug_image, not a copy, so the image must keep the bytes that
    // were written until verification ends.
    const ReadBack back =
        read_back(r, static_cast<uint16_t>(b.at),
                  std::span<const uint8_t>(cp.codeplug_image).subspan(b.at, b.len));
    // The read's code is tested first, since differs_at has a meaning only after a read that
    // succeeded.
    if (back.radio_code != 0)
      return outcome(back.radio_code, program_failed_text, "Could Not Read Back to Verify");
    // Address 0 would count as a difference; only -1 means none. The radio code stays 0 because
    // the bus itself worked.
    if (back.differs_at >= 0)
      return outcome(0, program_failed_text, verify_failed_text(back.differs_at));
    if (hooks.done) hooks.done(Stage::verifying, k + 1, n);
  }
  return {};
}

BlockMask differing_blocks(const codeplug::Image& radios, const codeplug::Image& ours) {
  BlockMask out = 0;
  for (int b = 0; b < program_blocks; ++b) {
    // One differing byte selects its whole block: a difference at 0x0AD is 125 bytes past 0x030,
    // and 125 / 40 = 3 sets bit 3.
    const auto at = program_start + b * program_block;
    if (!std::equal(radios.begin() + at, radios.begin() + at + program_block, ours.begin() + at))
      out = static_cast<BlockMask>(out | (1u << b));
  }
  return out;
}

std::optional<BlockMask> blocks_to_write(const codeplug::State& cp, const radio::Link& link,
                                         const std::string& radio_serial) {
  const codeplug::Image* radios = backup_in_memory(cp, link, radio_serial);
  // No value means the radio's content is unknown, whereas a mask of 0 means it is known and
  // already equal.
  if (!radios) return std::nullopt;
  return differing_blocks(*radios, cp.codeplug_image);
}

int block_count(BlockMask blocks) { return static_cast<int>(block_addresses(blocks).size()); }

// Has the same type as the mask from differing_blocks but its own bit numbering, so the two must
// be kept apart.
BlockMask differing_softpot_blocks(const codeplug::Image& radios, const codeplug::Image& ours) {
  BlockMask out = 0;
  for (int b = 0; b < softpot_block_count; ++b) {
    const auto at = softpot_block_at[b];
    if (!std::equal(radios.begin() + at, radios.begin() + at + softpot_block_len,
                    ours.begin() + at))
      out = static_cast<BlockMask>(out | (1u << b));
  }
  return out;
}

codeplug::Image with_programmed_part(const codeplug::Image& radio, const codeplug::Image& from) {
  codeplug::Image out = radio;
  // The softpot blocks at 0x020 and 0x1D0 lie outside this range and keep the radio's bytes.
  std::copy_n(from.begin() + program_start, program_bytes, out.begin() + program_start);
  return out;
}

std::string blocks_text(BlockMask blocks) {
  std::string s;
  for (int b = 0; b < program_blocks; ++b)
    if (blocks & (1u << b)) s += (s.empty() ? "" : ", ") + std::to_string(b + 1);
  // Bit numbers are shown plus one: mask 0x08 reads "block 4 of 10".
  return (block_count(blocks) == 1 ? "block " : "blocks ") + s + " of " +
         std::to_string(program_blocks);
}

}  // namespace transfer
