#pragma once
// transfer/passes.hpp: the radio passes and the checks before programming without their screens:
// what the Get/Save/Program screens and the command line share.  A screen
// shows the progress through the hooks; the outcome says what happened.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "codeplug/state.hpp"
#include "state/app.hpp"

namespace transfer {

enum class Stage { reading, backing_up, programming, verifying };

// Progress of a pass.  before: block (from 1) of blocks is about to go on
// the bus; done: it went through.  Any hook may be empty.
struct PassHooks {
  std::function<void(Stage)> begin;
  std::function<void(Stage, int block, int blocks)> before;
  std::function<void(Stage, int block, int blocks)> done;
  std::function<void(const std::string& backup_file)> backup_kept;
  // In a programming pass, once the radio's codeplug is read for the backup and before
  // anything is written: makes what to write (codeplug_image) from the radio's own codeplug,
  // which it may read again in the pass (every block confirmed) when it finds it damaged.
  // False stops the pass there: nothing written, no backup kept.  Empty: codeplug_image is
  // what to write, as made before the pass.
  std::function<bool(codeplug::Image& radios)> compose;
};

// Prepares the radio, reads the whole codeplug into work in blocks of
// cp.read_block_size and closes the pass; 0 or the radio result of the
// command that failed.  A failed block stops the read and leaves the pass
// open, as the radio expects the next prepare to start over.  Once the line
// has needed a retry (always, with confirm_all) every block is kept only
// when two reads of it agree.
[[nodiscard]] int read_codeplug_blocks(radio::Radio r, const codeplug::State& cp,
                                       codeplug::Image& work, const PassHooks& hooks,
                                       bool confirm_all = false);

// What the consistency check before saving or programming finds: one entry
// per system and address (general or emergency) that breaks the fleet map
// rule.
enum class ConsistencyFault { general, general_size_code, emergency, emergency_size_code };
struct ConsistencyProblem {
  ConsistencyFault fault;
  int system;
};
std::vector<ConsistencyProblem> consistency_problems(const codeplug::State& cp);
// The text of a problem's warning window: its lines, from the window's row first_row.
struct ConsistencyWindowText {
  int first_row;
  std::vector<std::string> lines;
};
ConsistencyWindowText consistency_window_text(ConsistencyFault fault, int system);

// The radio on the bus against the codeplug in memory: its software version
// (for a codeplug read from a radio), model and serial number.
enum class Mismatch { none, version, model, serial };
struct RadioMatch {
  int radio_code = 0;  // a read that failed
  Mismatch mismatch = Mismatch::none;
  std::string ours, radios;
  bool ok() const { return radio_code == 0 && mismatch == Mismatch::none; }
};
RadioMatch radio_match(radio::Radio r, const codeplug::State& cp);

// The programmed part of the codeplug, 0x030 to 0x1BF, goes in ten blocks of
// 40 bytes; bit b of a mask is the block at 0x030 + 40 b.
using BlockMask = uint16_t;
inline constexpr int program_block_count = 10;
inline constexpr BlockMask all_program_blocks = (1u << program_block_count) - 1;
// The blocks in which the radio's image holds other bytes than ours.
BlockMask differing_blocks(const codeplug::Image& radios, const codeplug::Image& ours);
int block_count(BlockMask blocks);
// The radio's bytes with the part a programming pass writes (its blocks) taken from `from`: what
// a radio held before a write that was stopped half-way, from the image before it.
codeplug::Image with_programmed_part(const codeplug::Image& radio, const codeplug::Image& from);
// The blocks of a mask for a message, numbered from 1: "blocks 2, 5 of 10".
std::string blocks_text(BlockMask blocks);

// What a programming pass writes: every block (the screens' F8), or only the
// blocks whose bytes differ from what the radio holds (the commands).
enum class Blocks { all, differing };
// The blocks codeplug_image would change in the radio on the bus (radio_serial,
// as just checked), when this run read it and has written nothing since;
// nothing when the radio's codeplug is not known without reading it.
std::optional<BlockMask> blocks_to_write(const codeplug::State& cp, const radio::Link& link,
                                         const std::string& radio_serial);

// The two 16-byte blocks that hold the softpots (the radio configuration block and the KORB
// mode table), as Program Softpots writes them.
inline constexpr int softpot_block_count = 2;
inline constexpr uint16_t softpot_block_at[softpot_block_count] = {0x020, 0x1D0};
inline constexpr int softpot_block_len = 16;
// The softpot blocks in which the radio's image holds other bytes than ours.
BlockMask differing_softpot_blocks(const codeplug::Image& radios, const codeplug::Image& ours);
inline int block_count_of_softpots(BlockMask blocks) { return (blocks & 1) + ((blocks >> 1) & 1); }

// How a programming pass ended: the radio result of the command that failed
// (for its window), the status lines (none after a complete pass), the
// backup file made before anything was written, and the blocks written and
// verified by a complete pass.  A pass of differing blocks on a radio that
// holds them all already writes nothing and keeps no backup (unchanged).
struct ProgramOutcome {
  int radio_code = 0;
  std::string line1, line2;
  std::string backup_file;
  // The radio's codeplug before the pass (the backup) and after it (the backup with the bytes
  // written, once they were read back equal), where known: what the shop's records keep.
  std::optional<codeplug::Image> before, after;
  BlockMask written = 0;
  // The softpot blocks written too (bit 0 the block at 0x020, bit 1 the one at 0x1D0).
  BlockMask softpots_written = 0;
  bool unchanged = false;
  // What the caller tells of a radio left unchanged, instead of already_holds_text (the
  // softpots it did not write, ...); empty: that text.
  std::string unchanged_note;
  bool stopped = false;  // the hooks' compose stopped the pass before any write
  bool complete() const { return line1.empty(); }
};
inline constexpr const char* already_holds_text = "already holds it; nothing written";
inline constexpr const char* program_failed_text = "Program Codeplug Failed";
inline constexpr const char* program_complete_text = "Program Codeplug Complete";

// With the radio prepared: the radio's codeplug read and kept as
// BACKUP\<serial>_<mmddhhmm> on the data drive, then codeplug_image written
// from 0x030 to 0x1BF in ten blocks (or only those of them that differ from
// the backup, in the same order), read back and compared, and the pass
// closed whatever happened.  A failed backup read or backup file means
// nothing is written.  When the codeplug in memory was read from this same
// radio (radio_serial, as the radio match check read it) and nothing has
// been written to a radio since, that image is the backup.  With softpots, the softpot blocks
// of codeplug_image are written and read back too, after the others (those that differ, as
// which says).  A radio that holds all the pass would write is left alone (unchanged), its
// image before and after the one read.
ProgramOutcome programming_pass(App& app, const PassHooks& hooks,
                                const std::string& radio_serial = {}, Blocks which = Blocks::all,
                                bool softpots = false);

// A programming pass's event in the shop's records (state/recorder.hpp), with the images before
// and after, of the radio with the serial number radio_serial (the codeplug's when empty);
// false once a failure is told or kept.
bool record_programming(Recorder& recorder, const codeplug::State& cp, store::EventKind kind,
                        const std::string& radio_serial, const ProgramOutcome& out,
                        const std::string& plan_name = {}, const std::string& plan_digest = {});

}  // namespace transfer
