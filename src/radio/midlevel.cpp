// The radio commands.  Each builds its request in radio_buf and runs one
// transaction; memory reads and writes go scrambled.
#include "radio/midlevel.hpp"

#include <algorithm>

#include "platform/machine.hpp"
#include "radio/ribio.hpp"
#include "radio/scrambler.hpp"

namespace radio {

namespace {
constexpr uint8_t start_char = 0x04;
constexpr int prepare_pause_ms = 1900;

// The length goes out twice: n cut to a byte for the frame and n whole. A reply_length of -1 means
// the caller states no expected reply length.
void transact(Radio r, uint16_t addr, uint16_t opcode, int n, int reply_length = -1) {
  rib_transact(r, r.link.radio_result, r.link.radio_buf, addr, static_cast<uint8_t>(n), opcode,
               start_char, n, reply_length);
}

// A plain command of a few data bytes.
void plain(Radio r, uint16_t opcode, uint16_t addr, std::initializer_list<uint8_t> data) {
  r.link.radio_result = 0;
  // Only the front of the buffer is overwritten; an empty list copies nothing and sends a request
  // with n = 0.
  std::copy(data.begin(), data.end(), r.link.radio_buf.begin());
  transact(r, addr, opcode, static_cast<int>(data.size()));
}

// Leaves the plain bytes at radio_buf[0..]; callers must check radio_result before using them,
// since nothing is returned.
void read_scrambled(Radio r, uint16_t opcode, uint16_t addr, uint16_t count) {
  Link& l = r.link;
  auto& b = l.radio_buf;
  l.radio_result = 0;
  std::fill(b.begin() + 1, b.end(), uint8_t{0});
  b[0] = scrambler::next_key(l.key_seed);
  b[1] = scrambler::scramble(static_cast<uint8_t>(count), b[0]);
  // The reply is the key byte and the count asked for.
  transact(r, addr, opcode, 2, count + 1);
  // A key byte and L - 1 chained bytes, descrambled to the front of the
  // buffer; on a failure this runs on whatever the buffer holds.
  int len = b[3];
  // The length was copied out first because the loop overwrites b[3]. For count 16 a length of 17
  // gives i = 0..15, reading b[7..22], each byte keyed by the scrambled one before it. Writing at
  // i is harmless in place, as later steps read only from 7 + i on.
  for (int i = 0; i + 2 <= len && 7 + i < static_cast<int>(b.size()); ++i)
    b[static_cast<std::size_t>(i)] = scrambler::descramble(b[static_cast<std::size_t>(7 + i)],
                                                           b[static_cast<std::size_t>(6 + i)]);
}

bool letter_or_digit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
}  // namespace

// The caller's data in radio_buf[1..count] is scrambled in place, so it must be filled in again
// before another write.
void write_memory(Radio r, uint16_t addr, uint16_t count) {
  Link& l = r.link;
  auto& b = l.radio_buf;
  l.radio_result = 0;
  // count + 1 must fit the header's length byte.
  count = std::min<uint16_t>(count, 254);
  b[0] = scrambler::next_key(l.key_seed);
  scrambler::scramble_chain(std::span<uint8_t>(b.data(), count + 1u));
  transact(r, addr, 0x59, count + 1);
  // A completed transaction can still carry a refusal, marked by 0x26 in the length byte; an
  // earlier failure code is kept.
  if (l.radio_result == 0 && b[3] == 0x26) l.radio_result = rib_no_prog;
}

void read_codeplug_bytes(Radio r, uint16_t addr, uint16_t count) {
  read_scrambled(r, 0x79, addr, count);
}

void read_radio_bytes(Radio r, uint16_t addr, uint16_t count) {
  read_scrambled(r, 0x78, addr, count);
}

void set_softpot(Radio r, uint8_t addr_hi, uint8_t addr_lo, uint8_t d1, uint8_t d2, uint8_t d3,
                 uint8_t d4) {
  // The two address bytes join high first: 0x01 and 0x02 give 0x0102.
  plain(r, 0x5D, static_cast<uint16_t>(addr_hi * 256 + addr_lo), {d1, d2, d3, d4});
}

void set_audio_path(Radio r, uint8_t addr_hi, uint8_t addr_lo, uint8_t d) {
  std::fill(r.link.radio_buf.begin() + 1, r.link.radio_buf.end(), uint8_t{0});
  plain(r, 0x5E, static_cast<uint16_t>(addr_hi * 256 + addr_lo), {d});
}

void set_frequency(Radio r, uint16_t word) { plain(r, 0x5B, word, {}); }

// The mode travels in the high byte of the address, with no data: 0x20 is sent as 0x2000.
void set_mode(Radio r, uint8_t p) { plain(r, 0x5A, static_cast<uint16_t>(p * 256), {}); }

void prepare_radio(Radio r) {
  plain(r, 0x23, 0, {});
  r.m.sleep_ms(prepare_pause_ms);
  // Clears radio_result again, so the result left for the caller is that of 0x21.
  plain(r, 0x21, 0, {});
}

void finish_radio(Radio r) {
  plain(r, 0x23, 0, {});
  r.m.sleep_ms(prepare_pause_ms);
}

std::string model_of_code(uint8_t code) {
  static constexpr const char* models[] = {"R40TLG2260_V", "R40TSH2260_V", "R40TNG2260_V",
                                           "R40TNE2260_V", "R40TSE2260_V", "R40TSY2260_V",
                                           "R40TNR2260_V"};
  // Codes count from 1: 1 picks models[0], 7 picks models[6]; 0 and 8 upwards get the question
  // marks.
  if (code >= 1 && code <= 7) return models[code - 1];
  return "????????????";
}

std::string serial_of_bytes(std::span<const uint8_t> bytes) {
  std::string s;
  for (std::size_t i = 0; i < 14; ++i) {
    // A short span is padded with zeros, which become blanks, so the text is always 14 characters.
    uint8_t c = i < bytes.size() ? bytes[i] : 0;
    s += letter_or_digit(c) ? static_cast<char>(c) : ' ';
  }
  return s;
}

std::string read_model(Radio r) {
  read_codeplug_bytes(r, 0x01C0, 16);
  // The code follows the 14 serial bytes that read_serial takes from the same block.
  return model_of_code(r.link.radio_buf[14]);
}

std::string read_serial(Radio r) {
  read_codeplug_bytes(r, 0x01C0, 16);
  return serial_of_bytes(std::span<const uint8_t>(r.link.radio_buf.data(), 14));
}

std::string read_radio_sw_version(Radio r) {
  read_radio_bytes(r, 0xC04C, 14);
  const auto& b = r.link.radio_buf;
  // The last 5 of the 14 bytes read, from addresses 0xC055 to 0xC059.
  return std::string(b.begin() + 9, b.begin() + 14);
}

void set_rsp_start(Link& link) { link.rsp_start = 0x1C; }

std::string codeplug_version_text() { return "D01.00.00"; }

int codeplug_size() { return 512; }

}  // namespace radio
