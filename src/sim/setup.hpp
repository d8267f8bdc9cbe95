#pragma once
// sim/setup.hpp: how a simulated radio is set up from the command line of either program.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/radio.hpp"

namespace sim {

struct Setup {
  int model_code = default_model_code;
  std::string sw_version{default_sw_version};
  std::optional<std::string> serial;    // the default codeplug's when not given
  std::optional<std::string> codeplug;  // a 512-byte archive file to start from
  std::optional<std::string> state;     // the radio's memory kept across runs
  std::optional<FaultPlan> fault;       // every frame, every command of an opcode, or one
};

// A fault as the command line gives it: "CODE" (every frame), "CODE:OPCODE" (every command of
// that opcode, in hex: "2:0x5E") or "CODE:OPCODE@N" (only its Nth command, from 1, its retries
// included); false with the error.
bool parse_fault(const std::string& s, FaultPlan& out, std::string& error);

// Model code from "5" or a model number "R40TSE2260_V"; 0 when neither.
int parse_model(const std::string& s);
// A decimal number from lo to hi, the whole text (no "nan", no "5ms").
bool parse_number(const std::string& s, double lo, double hi, double& out);
// A software version as the radio holds it, 5 characters: a shorter text is
// padded as the radio's are ("2.0" is " 2.0 ", "P2.0" is "P2.0 "); an empty
// or longer one is refused.
bool parse_sw_version(const std::string& s, std::string& out);
// The state file of a running radio, locked (an advisory lock) for as long
// as the radio runs, so a second radio on the same file is refused rather
// than serving another memory.
class StateFile {
 public:
  StateFile() = default;
  ~StateFile();
  StateFile(const StateFile&) = delete;
  StateFile& operator=(const StateFile&) = delete;
  // Locks the file at path when it is there (a missing one is made by the
  // first save); false with the reason, another radio's lock among them.
  bool open(const std::string& path, std::string& error);
  bool named() const { return !path_.empty(); }
  bool held() const { return fd_ >= 0; }
  // The 512 bytes of the file held.
  bool read(std::vector<uint8_t>& bytes, std::string& error) const;
  // The radio's memory into the file, through a temporary file of its own
  // renamed over it, in the file's mode; false with the reason.
  bool save(const Memory& memory, std::string& error);

 private:
  std::string path_;
  int fd_ = -1;  // the file as it is now, locked
};

// Applies the setup; false with a reason (unreadable codeplug file, a state
// file another radio holds...).  With a state file, the radio starts from
// its memory when it exists, and the file is made at once otherwise; state
// holds it from then on.
bool apply(Radio& radio, const Setup& s, StateFile& state, std::string& error);
// The radio's events go to `also`; with a state file, each memory write is
// kept in it first (a failure told to on_error).  state must outlive radio's
// events.
void keep_state(Radio& radio, StateFile& state, std::function<void(const Event&)> also = {},
                std::function<void(const std::string&)> on_error = {});

// A value of the radio from a command line; false with the error, which
// names the option as it was given.
enum class RadioValue { model, sw_version, serial, codeplug, state };
bool set_radio_value(Setup& s, RadioValue what, const std::string& name, const std::string& v,
                     std::string& error);

}  // namespace sim
