#pragma once
// cli/session.hpp: what the commands that talk to the radio share: the RIB port held for the
// command, the reason of a failed radio command in one line, and the
// progress bar of a pass.
#include <filesystem>
#include <functional>
#include <string>

#include "cli/cli.hpp"
#include "radio/radio_commands.hpp"
#include "state/app.hpp"
#include "transfer/passes.hpp"

namespace cli {

// The RIB port the setup screen chose, programmed for the bus, and put back
// as it was found when the command ends.
class RadioSession {
 public:
  explicit RadioSession(App& app);
  ~RadioSession();
  RadioSession(const RadioSession&) = delete;
  RadioSession& operator=(const RadioSession&) = delete;
  radio::Radio radio() { return {app_.link, app_.m}; }

 private:
  App& app_;
};

// Why a radio command failed, in one line.
std::string radio_reason(const App& app, int code);
// What the communication error window of code advises, as one sentence to end the failure line
// with (a blank first; the --bus-latency hint added for echoes an adapter may hold back); empty
// when the port could not be opened (its reason says all) or nothing failed.
std::string radio_advice(const radio::Link& link, int code);

// A progress bar on a terminal; nothing elsewhere.
class Progress {
 public:
  explicit Progress(Io& io) : io_(io) {}
  ~Progress() { finish(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void show(const char* label, int done, int total);
  void finish();

 private:
  Io& io_;
  bool drawn_ = false;
};

// What F8 sends: the database packed into codeplug_image with fresh
// checksums; false when no buffer could be had (nothing is sent then).
bool pack_for_programming(codeplug::State& cp, platform::Memory& memory);

// The programming pass with the radio prepared, as a write pass (every
// block, or those that differ from the radio's, as `which` says): Ctrl-C,
// SIGTERM and SIGHUP wait for its end, so the radio is never left
// half-written; one before the first write (during the backup read) ends
// the program there, saying so.  The result code of a failed prepare
// (nothing written), or 0 with out filled.  command names the messages.
// A request held by the pass is left for the caller to act on once the
// outcome is told (platform::check_termination).  With softpots the softpot blocks go in the
// same pass.  compose, when given, makes what to write from the radio's codeplug read in the
// pass (transfer::PassHooks::compose): identity, backup read, writes and read-back in one pass.
int program_radio(App& app, Io& io, const std::string& command, const std::string& radio_serial,
                  transfer::ProgramOutcome& out,
                  transfer::Blocks which = transfer::Blocks::differing, bool softpots = false,
                  std::function<bool(codeplug::Image& radios)> compose = {});

// The command line keeps the radio's codeplug before programming in BACKUP
// of its home (the disk's working directory), where the programming pass
// puts it when no data drive is set.
std::filesystem::path backup_place(const App& app);

// Why no backup could be kept there (the directory made when missing), or
// empty; asked before the radio is read.
std::string backup_place_problem(App& app);

// The codeplug read as the screens read it, into work and unpacked into app.cp (whose model
// must be set): a read whose block checksums fail is read once more, every block confirmed.
// code is the result of a failed command (block: the block then on the bus, 0 before the
// first); damage is read_damage of the last read, 0 when it is good.
struct CodeplugRead {
  int code = 0;
  int block = 0;
  int damage = 0;
};
CodeplugRead read_codeplug(App& app, Io& io, codeplug::Image& work);

// "3 of 10 blocks written".
std::string written_text(transfer::BlockMask blocks);

// A question answered on the input with y or yes; anything else, or no
// answer, is no.
bool ask(Io& io, const std::string& question);

// The hooks of a pass: the bar, and the block that is on the bus (for the
// message when it fails).
transfer::PassHooks progress_hooks(Progress& bar, int& block);

}  // namespace cli
