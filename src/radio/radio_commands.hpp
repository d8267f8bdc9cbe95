#pragma once
// radio/radio_commands.hpp: the radio command set: one operation per kind of request, each one bus
// transaction returning its result code (0 = success), which also stays in
// link.radio_result for the screens that read it later.
#include <cstdint>
#include <span>
#include <string>

#include "radio/link.hpp"

namespace radio {

[[nodiscard]] int write_memory(Radio r, uint16_t addr,
                               uint16_t count);  // data in radio_buf[1..count]
[[nodiscard]] int read_codeplug_bytes(Radio r, uint16_t addr,
                                      uint16_t count);  // bytes in radio_buf[0..]
[[nodiscard]] int read_radio_bytes(Radio r, uint16_t addr, uint16_t count);

// A frame's checksum is a sum: two nibble errors that cancel in it pass
// unseen, and a line that damages characters at all will sooner or later
// do that.  Once the link has needed a retry with this radio, codeplug
// bytes are taken only when two reads in a row agree.
inline bool line_has_retried(const Link& l) { return l.retries > l.retries_before_radio; }
// Another radio may be on the port from now on: the retries so far were not its.
inline void begin_radio(Link& l) { l.retries_before_radio = l.retries; }
inline constexpr int confirm_reads = 4;
// Reads held.size() codeplug bytes at addr again until a read equals the
// one before it, held being the first; 0 with held the agreed bytes, the
// code of a read that failed, or rib_checksum after confirm_reads reads
// of which no two in a row agree.
[[nodiscard]] int confirm_codeplug_bytes(Radio r, uint16_t addr, std::span<uint8_t> held);
[[nodiscard]] int set_softpot(Radio r, uint8_t addr_hi, uint8_t addr_lo, uint8_t d1, uint8_t d2,
                              uint8_t d3, uint8_t d4);
[[nodiscard]] int set_audio_path(Radio r, uint8_t addr_hi, uint8_t addr_lo, uint8_t d);
[[nodiscard]] int set_frequency(Radio r, uint16_t word);
[[nodiscard]] int set_mode(Radio r, uint8_t p);
[[nodiscard]] int prepare_radio(Radio r);
[[nodiscard]] int finish_radio(Radio r);
// The model code byte of the identity block; its number comes from the
// program's model table (radio_model.hpp of the program state).
[[nodiscard]] uint8_t read_model_code(Radio r);
std::string read_serial(Radio r);            // 14 characters
std::string read_radio_sw_version(Radio r);  // 5 characters
void set_rsp_start(Link& link);
std::string codeplug_version_text();
int codeplug_size();

// The serial number text of the identity read: 14 characters, every
// character that is not a letter or a digit shown as a blank.
std::string serial_of_bytes(std::span<const uint8_t> bytes);

}  // namespace radio
