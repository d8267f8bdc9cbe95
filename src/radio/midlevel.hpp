#pragma once
// radio/midlevel.hpp: the radio command set: one operation per kind of request, each one bus
// transaction leaving its result in link.radio_result (0 = success).
#include <cstdint>
#include <span>
#include <string>

#include "radio/link.hpp"

namespace radio {

void write_memory(Radio r, uint16_t addr, uint16_t count);         // data in radio_buf[1..count]
void read_codeplug_bytes(Radio r, uint16_t addr, uint16_t count);  // bytes in radio_buf[0..]
void read_radio_bytes(Radio r, uint16_t addr, uint16_t count);
void set_softpot(Radio r, uint8_t addr_hi, uint8_t addr_lo, uint8_t d1, uint8_t d2, uint8_t d3,
                 uint8_t d4);
void set_audio_path(Radio r, uint8_t addr_hi, uint8_t addr_lo, uint8_t d);
void set_frequency(Radio r, uint16_t word);
void set_mode(Radio r, uint8_t p);
void prepare_radio(Radio r);
void finish_radio(Radio r);
// The model code byte of the identity block; its number comes from the
// program's model table (radio_model.hpp of the program state).
uint8_t read_model_code(Radio r);
std::string read_serial(Radio r);            // 14 characters
std::string read_radio_sw_version(Radio r);  // 5 characters
void set_rsp_start(Link& link);
std::string codeplug_version_text();
int codeplug_size();

// The serial number text of the identity read: 14 characters, every
// character that is not a letter or a digit shown as a blank.
std::string serial_of_bytes(std::span<const uint8_t> bytes);

}  // namespace radio
