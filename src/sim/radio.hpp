#pragma once
// sim/radio.hpp: the simulated radio and its interface box, the far end of a serial line.
// The RIB echoes every character; the radio parses request frames, answers
// after a short turnaround with response frames, and keeps a codeplug memory,
// its identity and the alignment state.  Faults come on demand.
//
// The radio's rules, as the program relies on them:
//  - a frame with a wrong checksum or an unknown opcode is not acknowledged;
//  - 0x23 ends a programming pass, 0x21 starts one; memory writes (0x59) are
//    accepted only during a pass and inside the 512 bytes, otherwise refused
//    with the 0x26 reply;
//  - 0x79 reads the codeplug memory, 0x78 the radio's own memory (the
//    software version text is bytes 9 to 13 of the 14 at 0xC04C);
//  - 0x5A mode, 0x5B frequency word, 0x5D softpot, 0x5E audio path.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "platform/serial_sim.hpp"
#include "sim/default_codeplug.hpp"

namespace sim {

enum class Fault : int {
  parity_error = 1,    // a response character comes with a parity error
  no_response = 2,     // the radio keeps quiet (the RIB still echoes)
  slow_gap = 3,        // the response stops for 30 ms half-way
  bad_checksum = 4,    // the response's checksum is wrong
  no_echo = 5,         // the RIB has no power: nothing comes back
  broken_echo = 6,     // an echo differs from the character sent
  bus_busy = 7,        // something chatters on the bus without end
  nack = 8,            // the radio does not acknowledge
  refuse_write = 9,    // the reply of a refused write (header byte 3 = 0x26)
  framing_error = 10,  // a response character with a framing error (result 6)
  leading_noise = 11,  // no failure: stray characters before the response
};

// Which frames a fault hits.  Frames are counted as the radio recognises
// their opcode, retries included.
struct FaultPlan {
  Fault fault = Fault::no_response;
  std::optional<uint8_t> opcode = std::nullopt;  // only frames of this opcode; all when empty
  int after = 0;                                 // let this many matching frames through first
  int times = -1;                                // frames hit; -1: every one from then on
};

// A request the radio took in (checksum right).
struct Command {
  uint8_t opcode = 0;
  uint16_t address = 0;
  int count = 0;              // bytes written or asked for; else data bytes
  std::vector<uint8_t> data;  // plain: written bytes descrambled
  std::vector<uint8_t> raw;   // the data bytes as they came (key first when scrambled)
  int64_t at_us = 0;          // when the frame was complete
  bool nacked = false;
};

class Radio : public platform::LineDevice {
 public:
  explicit Radio(platform::Clock& clock, int model_code = default_model_code);

  // The codeplug memory (0x59 writes change it).
  Memory& memory() { return mem_; }
  const Memory& memory() const { return mem_; }
  void load(std::span<const uint8_t> image);  // up to 512 bytes from 0

  // Identity.  Setting the model code or the serial keeps the Model Option
  // Block's checksum right.
  void set_model_code(uint8_t code);
  uint8_t model_code() const { return mem_[0x1CE]; }
  void set_serial(std::string_view s);  // 14 characters, zero-filled
  std::string serial() const;
  void set_sw_version(std::string_view v);  // 5 characters
  std::string sw_version() const;
  // The radio's own memory: 14 bytes at 0xC04C, the version in bytes 9-13.
  uint8_t radio_byte(uint16_t addr) const;

  // Alignment state.
  uint8_t mode() const { return mode_; }
  uint16_t frequency() const { return frequency_; }
  struct AudioPath {
    uint16_t address;
    uint8_t value;
  };
  std::optional<AudioPath> audio_path() const { return audio_; }
  const std::map<uint16_t, std::array<uint8_t, 4>>& softpots() const { return softpots_; }
  bool programming() const { return programming_; }

  // What came in.
  const std::vector<Command>& commands() const { return log_; }
  std::vector<Command> commands_of(uint8_t opcode) const;
  int count(uint8_t opcode) const;
  void clear_log() { log_.clear(); }

  // Faults.
  void inject(FaultPlan p);
  void clear_faults();

  // Time from the end of a request to the start of the response.
  void set_turnaround_us(int64_t us) { turnaround_us_ = us; }
  int64_t turnaround_us() const { return turnaround_us_; }
  // Every character towards the PC comes this much later, as through a USB
  // adapter that holds received characters back.
  void set_latency_us(int64_t us) { latency_us_ = us; }
  static constexpr int64_t char_us = platform::SimulatedLine::char_us;

  // The line.
  void from_pc(uint8_t ch, int64_t end_us) override;
  std::optional<platform::LineChar> peek_to_pc(int64_t horizon_us) override;
  void pop_to_pc() override;

 private:
  struct ActiveFault {
    FaultPlan plan;
  };
  std::optional<Fault> fault_for(uint8_t opcode);
  void send(platform::LineChar c);
  void handle_frame(int64_t end_us);
  void respond(int64_t end_us, uint8_t opcode, uint16_t address, std::vector<uint8_t> data,
               bool nack, std::optional<Fault> f);
  // The bytes of a read, or nothing when it runs past the codeplug memory.
  std::optional<std::vector<uint8_t>> read_bytes(uint8_t opcode, uint16_t address, int count) const;

  platform::Clock& clock_;
  Memory mem_{};
  std::array<uint8_t, 14> version_block_{};
  uint8_t mode_ = 0x20;
  uint16_t frequency_ = 0;
  std::optional<AudioPath> audio_;
  std::map<uint16_t, std::array<uint8_t, 4>> softpots_;
  bool programming_ = false;
  uint8_t key_seed_ = 0x33;  // the radio's own key generator
  int64_t turnaround_us_ = 5'000;
  int64_t latency_us_ = 0;

  std::vector<Command> log_;
  std::vector<FaultPlan> faults_;

  // Receiving a frame.
  bool in_frame_ = false;
  std::vector<uint8_t> frame_;  // characters after the start character
  int64_t last_rx_us_ = 0;
  std::optional<Fault> frame_fault_;
  bool frame_dead_ = false;  // the RIB lost power during this frame

  // Towards the PC, in time order.
  std::deque<platform::LineChar> out_;
  bool chatter_ = false;
  int64_t chatter_next_us_ = 0;
};

}  // namespace sim
