#pragma once
// wire/opcodes.hpp: the command bytes of the request frames, shared by the
// program, the simulated radio and the tests.  Every request carries its
// opcode as a word whose high byte is 0.
#include <cstdint>

namespace wire::opcode {

inline constexpr uint8_t pass_open = 0x21;     // memory writes allowed until the next close
inline constexpr uint8_t pass_close = 0x23;    // back to normal; sent before an open and at the end
inline constexpr uint8_t write_memory = 0x59;  // scrambled codeplug write
inline constexpr uint8_t set_mode = 0x5A;      // transmitter and receiver mode
inline constexpr uint8_t set_frequency = 0x5B;  // synthesiser word
inline constexpr uint8_t set_softpot = 0x5D;    // one softpot, four data bytes
inline constexpr uint8_t set_audio_path = 0x5E;
inline constexpr uint8_t read_radio = 0x78;     // scrambled read of radio memory
inline constexpr uint8_t read_codeplug = 0x79;  // scrambled read of the codeplug

// The length byte of the reply by which the radio refuses to program.
inline constexpr uint8_t refusal_length = 0x26;

}  // namespace wire::opcode
