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
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.hpp"
#include "platform/virtual/serial_sim.hpp"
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
  short_reply = 12,    // a well-formed response one data byte short
};

// Which frames a fault hits.  Frames are counted as the radio recognises
// their opcode, retries included.
struct FaultPlan {
  Fault fault = Fault::no_response;
  std::optional<uint8_t> opcode = std::nullopt;  // only frames of this opcode; all when empty
  int after = 0;                                 // let this many matching frames through first
  int times = -1;                                // frames hit; -1: every one from then on
  // The frames hit are commands: the frames of the same opcode right after one this plan hit,
  // up to the tries of a request (wire::frame::attempts), are that command sent again, hit
  // too and not counted.
  bool whole_command = false;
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

// The softpot registers as one 0x5D frame sets them: the control byte (low
// byte of the operand) and four data bytes.  The radio holds attenuations
// inverted, so each decoder gives back the attenuation a screen shows.
struct Softpot {
  uint16_t address = 0;  // 0x2A in the high byte, the control byte in the low
  uint8_t vco = 0;
  uint8_t mode = 0;        // 0x58: receiver audio open; 9: closed
  uint8_t phase_data = 0;  // phase in the high nibble, data in the low
  uint8_t volume = 0;

  uint8_t control() const { return static_cast<uint8_t>(address); }
  int vco_attenuation() const { return 31 - vco; }  // below 0 for a register above 31
  // Control bit 2 carries the phase attenuation's fifth bit.
  int phase_attenuation() const { return (15 - (phase_data >> 4)) + (control() & 4 ? 16 : 0); }
  int data_attenuation() const { return 15 - (phase_data & 0x0F); }
  int volume_attenuation() const { return 255 - volume; }
  bool rx_audio_open() const { return mode == 0x58; }
  bool operator==(const Softpot&) const = default;
};

struct AudioPath {
  uint16_t address;
  uint8_t value;
  bool operator==(const AudioPath&) const = default;
};

// The frequency word: bit 15 set for a transmit channel counted from
// 806.0125 MHz, clear for a receive channel from 851.0125 MHz; the other 15
// bits are 32 times the number of 25 kHz steps above that base.
struct FrequencyWord {
  uint16_t word = 0;
  bool transmit() const { return word & 0x8000; }
  // Exact, in hundredths of a hertz (one count is 781.25 Hz).
  int64_t centihertz() const {
    return (transmit() ? 80'601'250'000 : 85'101'250'000) + int64_t{word & 0x7FFF} * 78'125;
  }
  double mhz() const { return static_cast<double>(centihertz()) / 1e8; }
};

// What the radio was last told during alignment.
struct AlignmentState {
  uint8_t mode = 0x20;  // 0x20 transmitter off, 0x40 and 0x48 keyed
  FrequencyWord frequency{};
  std::optional<AudioPath> audio;  // none sent since power-on
  std::optional<Softpot> softpot;  // no frame since power-on
  bool keyed() const { return mode == 0x40 || mode == 0x48; }
};

// One change the radio went through, for whoever shows it.
struct Event {
  enum class Kind {
    mode,           // the mode changed
    frequency,      // the frequency word changed
    audio,          // the audio path changed
    softpot,        // some softpot register changed
    pass_open,      // 0x21: a programming pass began
    pass_closed,    // 0x23 ended one
    write,          // a codeplug block was written
    write_refused,  // a write outside a pass or past the memory's end
  };
  Kind kind;
  AlignmentState before;
  AlignmentState after;
  uint16_t address = 0;  // writes: where and how many bytes
  int count = 0;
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
  const AlignmentState& alignment() const { return align_; }
  uint8_t mode() const { return align_.mode; }
  bool keyed() const { return align_.keyed(); }
  uint16_t frequency() const { return align_.frequency.word; }
  double frequency_mhz() const { return align_.frequency.mhz(); }
  std::optional<AudioPath> audio_path() const { return align_.audio; }
  const std::optional<Softpot>& softpot() const { return align_.softpot; }
  // The data of the last 0x5D frame of each operand.
  const std::map<uint16_t, std::array<uint8_t, 4>>& softpots() const { return softpots_; }
  bool programming() const { return programming_; }

  // Called for every change of the alignment state, every start and end of
  // a programming pass and every memory write, as the frame is taken in.
  void on_event(std::function<void(const Event&)> f) { on_event_ = std::move(f); }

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
  void tell(Event::Kind kind, const AlignmentState& before, uint16_t address = 0, int count = 0);

  AlignmentState align_;
  std::function<void(const Event&)> on_event_;
  std::map<uint16_t, std::array<uint8_t, 4>> softpots_;
  bool programming_ = false;
  uint8_t key_seed_ = 0x33;  // the radio's own key generator
  int64_t turnaround_us_ = 5'000;
  int64_t latency_us_ = 0;

  std::vector<Command> log_;
  std::vector<FaultPlan> faults_;
  // The last frame's opcode, the whole-command plan that hit it (-1: none) and its frames hit.
  uint8_t last_opcode_ = 0;
  int last_hit_plan_ = -1;
  int tries_hit_ = 0;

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
