#pragma once
// What the alignment scenarios share: the program at the Service menu with
// the simulated radio's own codeplug in memory, the radio's commands by
// opcode, and the frames it took.
#include <string>
#include <vector>

#include "codeplug/layout.hpp"
#include "codeplug_fixture.hpp"
#include "harness.hpp"
#include "platform/keyboard.hpp"
#include "radio/radio_commands.hpp"

namespace align_fixture {

using testing_support::VirtualPc;
namespace scan = platform::scan;

inline constexpr uint8_t op_mode = 0x5A, op_freq = 0x5B, op_softpot = 0x5D, op_audio = 0x5E,
                         op_write = 0x59, op_read = 0x79, op_prepare = 0x21, op_finish = 0x23;

// The radio's codeplug in memory as a read from the radio leaves it.
inline void load_radio_codeplug(VirtualPc& pc, const std::string& version) {
  const auto& mem = pc.radio->memory();
  const std::string serial = radio::serial_of_bytes(
      std::span<const uint8_t>(mem.data() + codeplug::layout::serial_at, 14));
  codeplug_fixture::load(pc.app->cp, mem, {false, version, serial});
}

// From start-up to the Service menu of a radio with software version
// `version` (a " 1.0 " radio is an R40TLG2260_V, the others the harness's
// R40TSE2260_V); `setup` runs on the codeplug state before F2.
template <class F>
platform::ScriptKeyboard& to_service(VirtualPc& pc, const std::string& version, F setup) {
  if (version == " 1.0 ") pc.attach_radio(1);
  pc.radio->set_sw_version(version);
  return pc.keys.keys(" ")
      .checkpoint([&pc, version, setup] {
        load_radio_codeplug(pc, version);
        setup(pc.app->cp);
      })
      .fn(2);
}
inline platform::ScriptKeyboard& to_service(VirtualPc& pc, const std::string& version = " 2.0 ") {
  return to_service(pc, version, [](codeplug::State&) {});
}

// The data of every command of one opcode, from a point in the log on.
inline std::vector<std::vector<uint8_t>> data_of(const VirtualPc& pc, uint8_t opcode,
                                                 std::size_t from = 0) {
  std::vector<std::vector<uint8_t>> out;
  const auto& log = pc.radio->commands();
  for (std::size_t i = from; i < log.size(); ++i)
    if (log[i].opcode == opcode) out.push_back(log[i].data);
  return out;
}

// Opcodes and first data byte (or address) in order, as "5A:20" strings,
// for checking the order of radio commands.
inline std::vector<uint8_t> opcodes(const VirtualPc& pc, std::size_t from = 0) {
  std::vector<uint8_t> out;
  const auto& log = pc.radio->commands();
  for (std::size_t i = from; i < log.size(); ++i) out.push_back(log[i].opcode);
  return out;
}

// A field's text replaced by typing: Del clears it first.
inline platform::ScriptKeyboard& type(platform::ScriptKeyboard& k, const std::string& text) {
  for (int i = 0; i < 8; ++i) k.ext(scan::del);
  return k.keys(text);
}

// The transmit field of a keyed screen.
inline std::string tx_field(const VirtualPc& pc) { return pc.work_text(71, 4, 3); }

}  // namespace align_fixture
