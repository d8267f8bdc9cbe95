// The radio commands.  Each builds its request in radio_buf and runs one
// transaction; memory reads and writes go scrambled.
#include "radio/radio_commands.hpp"

#include <algorithm>
#include <utility>

#include "platform/machine.hpp"
#include "radio/bus_driver.hpp"
#include "wire/frame.hpp"
#include "wire/opcodes.hpp"
#include "wire/scrambler.hpp"

namespace radio {

namespace {
namespace op = wire::opcode;
constexpr int prepare_pause_ms = 1900;

int transact(Radio r, uint16_t addr, uint16_t opcode, int n, int reply_length = -1) {
  r.link.radio_result = rib_transact(r, r.link.radio_buf, addr, static_cast<uint8_t>(n), opcode,
                                     wire::frame::request_start, n, reply_length);
  return r.link.radio_result;
}

// A plain command of a few data bytes.
int plain(Radio r, uint16_t opcode, uint16_t addr, std::initializer_list<uint8_t> data) {
  r.link.radio_result = 0;
  std::copy(data.begin(), data.end(), r.link.radio_buf.begin());
  return transact(r, addr, opcode, static_cast<int>(data.size()));
}

int read_scrambled(Radio r, uint16_t opcode, uint16_t addr, uint16_t count) {
  Link& l = r.link;
  auto& b = l.radio_buf;
  l.radio_result = 0;
  std::fill(b.begin() + 1, b.end(), uint8_t{0});
  b[0] = wire::scrambler::next_key(l.key_seed);
  b[1] = wire::scrambler::scramble(static_cast<uint8_t>(count), b[0]);
  // The reply is the key byte and the count asked for.
  const int result = transact(r, addr, opcode, 2, count + 1);
  // A key byte and L - 1 chained bytes, descrambled to the front of the
  // buffer; on a failure this runs on whatever the buffer holds.
  int len = b[3];
  for (int i = 0; i + 2 <= len && 7 + i < static_cast<int>(b.size()); ++i)
    b[static_cast<std::size_t>(i)] = wire::scrambler::descramble(
        b[static_cast<std::size_t>(7 + i)], b[static_cast<std::size_t>(6 + i)]);
  return result;
}

bool letter_or_digit(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
}  // namespace

int write_memory(Radio r, uint16_t addr, uint16_t count) {
  Link& l = r.link;
  auto& b = l.radio_buf;
  l.radio_result = 0;
  // count + 1 must fit the header's length byte.
  count = std::min<uint16_t>(count, 254);
  ++l.memory_writes;
  if (l.trace) l.trace_plain.assign(b.begin() + 1, b.begin() + 1 + count);
  b[0] = wire::scrambler::next_key(l.key_seed);
  wire::scrambler::scramble_chain(std::span<uint8_t>(b.data(), count + 1u));
  if (transact(r, addr, op::write_memory, count + 1) == rib_ok && b[3] == op::refusal_length)
    l.radio_result = rib_no_prog;
  return l.radio_result;
}

int read_codeplug_bytes(Radio r, uint16_t addr, uint16_t count) {
  return read_scrambled(r, op::read_codeplug, addr, count);
}

int confirm_codeplug_bytes(Radio r, uint16_t addr, std::span<uint8_t> held) {
  const auto n = static_cast<uint16_t>(held.size());
  for (int k = 0; k < confirm_reads; ++k) {
    if (const int code = read_codeplug_bytes(r, addr, n); code != 0) return code;
    const auto got = r.link.radio_buf.begin();
    if (std::equal(held.begin(), held.end(), got)) return 0;
    std::copy_n(got, n, held.begin());
  }
  r.link.radio_result = rib_checksum;
  return rib_checksum;
}

int read_radio_bytes(Radio r, uint16_t addr, uint16_t count) {
  return read_scrambled(r, op::read_radio, addr, count);
}

int set_softpot(Radio r, uint8_t addr_hi, uint8_t addr_lo, uint8_t d1, uint8_t d2, uint8_t d3,
                uint8_t d4) {
  return plain(r, op::set_softpot, static_cast<uint16_t>(addr_hi * 256 + addr_lo),
               {d1, d2, d3, d4});
}

int set_audio_path(Radio r, uint8_t addr_hi, uint8_t addr_lo, uint8_t d) {
  std::fill(r.link.radio_buf.begin() + 1, r.link.radio_buf.end(), uint8_t{0});
  return plain(r, op::set_audio_path, static_cast<uint16_t>(addr_hi * 256 + addr_lo), {d});
}

int set_frequency(Radio r, uint16_t word) { return plain(r, op::set_frequency, word, {}); }

int set_mode(Radio r, uint8_t p) {
  return plain(r, op::set_mode, static_cast<uint16_t>(p * 256), {});
}

int prepare_radio(Radio r) {
  // A failed close is not told apart: the open's result is the command's.
  (void)plain(r, op::pass_close, 0, {});
  r.m.sleep_ms(prepare_pause_ms);
  return plain(r, op::pass_open, 0, {});
}

int finish_radio(Radio r) {
  const int result = plain(r, op::pass_close, 0, {});
  r.m.sleep_ms(prepare_pause_ms);
  return result;
}

std::string serial_of_bytes(std::span<const uint8_t> bytes) {
  std::string s;
  for (std::size_t i = 0; i < 14; ++i) {
    uint8_t c = i < bytes.size() ? bytes[i] : 0;
    s += letter_or_digit(c) ? static_cast<char>(c) : ' ';
  }
  return s;
}

uint8_t read_model_code(Radio r) {
  // The result stays in link.radio_result for the caller to check.
  (void)read_codeplug_bytes(r, 0x01C0, 16);
  return r.link.radio_buf[14];
}

std::string read_serial(Radio r) {
  (void)read_codeplug_bytes(r, 0x01C0, 16);
  return serial_of_bytes(std::span<const uint8_t>(r.link.radio_buf.data(), 14));
}

std::string read_radio_sw_version(Radio r) {
  (void)read_radio_bytes(r, 0xC04C, 14);
  const auto& b = r.link.radio_buf;
  return std::string(b.begin() + 9, b.begin() + 14);
}

void set_rsp_start(Link& link) { link.rsp_start = wire::frame::response_start; }

std::string codeplug_version_text() { return "D01.00.00"; }

int codeplug_size() { return 512; }

}  // namespace radio
