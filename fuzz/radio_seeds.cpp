// Seeds of the radio target: sessions of random commands, each answered as a
// sound radio would, and the same sessions damaged, cut short or drowned in
// noise.
#include <random>

#include "fuzz_target.hpp"
#include "wire/frame.hpp"
#include "wire/scrambler.hpp"

namespace {

namespace fr = wire::frame;

struct Session {
  std::vector<uint8_t> out;
  bool echo_from_input = false;
  std::mt19937& rng;

  uint8_t random_byte() { return static_cast<uint8_t>(rng() & 0xFF); }
  void byte(uint8_t b) { out.push_back(b); }
  void word(uint16_t w) {
    byte(static_cast<uint8_t>(w >> 8));
    byte(static_cast<uint8_t>(w));
  }
  // The echoes of a request with n data bytes, then the radio's answer.
  void exchange(int n, uint8_t opcode, uint16_t addr, const std::vector<uint8_t>& data) {
    if (echo_from_input)
      for (std::size_t i = 0; i < fr::frame_chars(n); ++i) byte(0);
    // Now and then the radio refuses the request.
    if (rng() % 12 == 0) return exchange_bytes({0x00, fr::nack, 0, 0, 0});
    std::vector<uint8_t> bytes = {0x00, opcode, static_cast<uint8_t>(data.size()),
                                  static_cast<uint8_t>(addr >> 8), static_cast<uint8_t>(addr)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    exchange_bytes(bytes);
  }
  void exchange_bytes(const std::vector<uint8_t>& bytes) {
    const std::vector<uint8_t> chars = fr::encode(fr::response_start, bytes);
    word(static_cast<uint16_t>(chars.size()));
    for (uint8_t c : chars) {
      byte(0);  // at wire speed
      byte(c);
    }
  }
  // A scrambled read of count bytes: a key and the chained bytes.
  std::vector<uint8_t> read_reply(int count) {
    std::vector<uint8_t> d(static_cast<std::size_t>(count) + 1);
    for (auto& b : d) b = random_byte();
    d[0] = static_cast<uint8_t>(1 + random_byte() % 250);
    if (count >= 15) d[15] = static_cast<uint8_t>(1 + random_byte() % 7);  // a model code
    wire::scrambler::scramble_chain(d);
    return d;
  }

  void command() {
    const uint8_t op = static_cast<uint8_t>(rng() % 12);
    byte(op);
    switch (op) {
      case 0: {
        const uint16_t addr = static_cast<uint16_t>(0x30 + 40 * (rng() % 10));
        const uint8_t count = static_cast<uint8_t>(rng() % 2 ? 40 : 1 + rng() % 64);
        word(addr);
        byte(count);
        // A write the radio refuses answers 0x26 data bytes.
        exchange(count + 1, 0x59, addr, std::vector<uint8_t>(rng() % 8 ? 0 : 0x26));
        break;
      }
      case 1:
      case 2: {
        const uint16_t addr = static_cast<uint16_t>(op == 1 ? 64 * (rng() % 8) : 0xC04C);
        const uint8_t count = static_cast<uint8_t>(op == 1 ? 64 : 1 + rng() % 100);
        word(addr);
        byte(count);
        exchange(2, op == 1 ? 0x79 : 0x78, addr, read_reply(count));
        break;
      }
      case 3:
        for (int i = 0; i < 6; ++i) byte(random_byte());
        exchange(4, 0x5D, 0, {});
        break;
      case 4:
        for (int i = 0; i < 3; ++i) byte(random_byte());
        exchange(1, 0x5E, 0, {});
        break;
      case 5:
        word(static_cast<uint16_t>(rng()));
        exchange(0, 0x5B, 0, {});
        break;
      case 6:
        byte(random_byte());
        exchange(0, 0x5A, 0, {});
        break;
      case 7:
        exchange(0, 0x23, 0, {});
        exchange(0, 0x21, 0, {});
        break;
      case 8:
        exchange(0, 0x23, 0, {});
        break;
      case 9:
      case 10:
        exchange(2, 0x79, 0x01C0, read_reply(16));
        break;
      default:
        exchange(2, 0x78, 0xC04C, read_reply(14));
        break;
    }
  }
};

}  // namespace

std::vector<std::vector<uint8_t>> fuzz_seeds(int count) {
  std::mt19937 rng(350);
  std::vector<std::vector<uint8_t>> corpus;
  for (int i = 0; i < count; ++i) {
    Session s{{}, false, rng};
    const uint8_t header = static_cast<uint8_t>(i % 3 == 2 ? 1 : (i % 8 == 5 ? 2 : 0));
    s.echo_from_input = header & 1;
    if (i % 16 == 7) {  // a radio that chatters for seconds before the first command
      s.byte(header | 4);
      const uint16_t n = static_cast<uint16_t>(300 + rng() % 300);
      s.word(n);
      for (int k = 0; k < n; ++k) {
        s.byte(static_cast<uint8_t>(0x10 + rng() % 0x50));
        s.byte(s.random_byte());
      }
    } else {
      s.byte(header);
    }
    for (int k = 1 + static_cast<int>(rng() % 6); k > 0; --k) s.command();
    std::vector<uint8_t>& in = s.out;
    switch (i % 4) {
      case 0:
        break;  // a sound radio
      case 1:   // a few bytes changed
        for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k)
          in[1 + rng() % (in.size() - 1)] ^= static_cast<uint8_t>(1 << (rng() % 8));
        break;
      case 2:  // noise after the first command's choice
        for (std::size_t k = 3; k < in.size(); ++k) in[k] = s.random_byte();
        break;
      default:  // cut short
        in.resize(1 + rng() % in.size());
        break;
    }
    corpus.push_back(std::move(in));
  }
  return corpus;
}
