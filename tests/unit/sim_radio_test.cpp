// The simulated radio: its factory codeplugs and its side of the bus.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/virtual/virtual_clock.hpp"
#include "sim/default_codeplug.hpp"
#include "sim/radio.hpp"
#include "sim/setup.hpp"
#include "wire/frame.hpp"
#include "wire/opcodes.hpp"

namespace {

// Checks the simulated radio directly, without the program's link code: the codeplug each model
// starts with, its answers to whole, damaged and broken-off frames, its identity setters and the
// codeplug files it refuses. The codeplug and identity tests share range_ok, whose rule is that
// the byte after a range equals 1 plus the sum of the range, modulo 256, so a range of zeros needs
// a 1. The frame tests share talk, which sends the characters and then collects the echo and the
// reply.
bool range_ok(const sim::Memory& m, int from, int to) {
  unsigned sum = 1;
  for (int i = from; i <= to; ++i) sum += m[static_cast<std::size_t>(i)];
  return m[static_cast<std::size_t>(to + 1)] == sum % 256;
}

// The code selects the codeplug and must also be stored at 0x1CE; in_use is the number of systems
// whose first byte is 0x1F.
struct ModelCase {
  int code;
  uint8_t model_byte;  // 0x039
  int in_use;
};

class FactoryCodeplug : public ::testing::TestWithParam<ModelCase> {};

TEST_P(FactoryCodeplug, IsValidAndRealistic) {
  const auto& c = GetParam();
  sim::Memory m = sim::default_codeplug(c.code);
  EXPECT_EQ(std::string(m.begin(), m.begin() + 28), "VANTEXOR KVR-350/S CODEPLUG ");
  EXPECT_EQ(m[0x1C], 0x0C);
  EXPECT_EQ(m[0x1D], 0x16);
  EXPECT_EQ(m[0x1E], 0x58);
  EXPECT_EQ(m[0x1F], 0x01);
  EXPECT_TRUE(range_ok(m, 0x020, 0x02E));
  EXPECT_TRUE(range_ok(m, 0x030, 0x03E));
  EXPECT_TRUE(range_ok(m, 0x1C0, 0x1CE));
  EXPECT_TRUE(range_ok(m, 0x1D0, 0x1D9));
  EXPECT_EQ(m[0x039], c.model_byte);
  EXPECT_EQ(m[0x03E], 0x01);
  int used = 0;
  for (int n = 0; n < 6; ++n) {
    // Six systems of 64 bytes each, from 0x040 to 0x1BF; the last starts at 0x040 + 320 = 0x180.
    // Each has three checked ranges, with check bytes at offsets 0x1A, 0x2C and 0x35.
    int b = 0x040 + 64 * n;
    EXPECT_TRUE(range_ok(m, b, b + 0x19)) << "system " << n + 1;
    EXPECT_TRUE(range_ok(m, b + 0x1B, b + 0x2B)) << "system " << n + 1;
    EXPECT_TRUE(range_ok(m, b + 0x30, b + 0x34)) << "system " << n + 1;
    if (m[static_cast<std::size_t>(b)] == 0x1F) {
      ++used;
      EXPECT_EQ(m[static_cast<std::size_t>(b + 1)], 0x1A);
      EXPECT_EQ(m[static_cast<std::size_t>(b + 3)] & 0xC0, 0xC0);
    }
  }
  EXPECT_EQ(used, c.in_use);
  EXPECT_EQ(std::string(m.begin() + 0x1C0, m.begin() + 0x1CE), "473CFR0815A001");
  EXPECT_EQ(m[0x1CE], c.code);
  const uint8_t korb[10] = {0, 9, 170, 9, 168, 9, 0, 88, 0, 9};
  EXPECT_TRUE(std::equal(korb, korb + 10, m.begin() + 0x1D0));
  // softpots mid-range: phase and Tx data 7, volume 128
  EXPECT_EQ(15 - (m[0x024] >> 4), 7);
  // Registers hold the inverted value, so 0x024 must be 0x88 (15 - 8 = 7 in both nibbles) and
  // 0x025 must be 127.
  EXPECT_EQ(15 - (m[0x024] & 15), 7);
  EXPECT_EQ(255 - m[0x025], 128);
}

INSTANTIATE_TEST_SUITE_P(EveryModel, FactoryCodeplug,
                         ::testing::Values(ModelCase{1, 0x10, 1}, ModelCase{2, 0x21, 4},
                                           ModelCase{3, 0x11, 2}, ModelCase{4, 0x54, 3},
                                           ModelCase{5, 0x24, 3}, ModelCase{6, 0x11, 3},
                                           ModelCase{7, 0x21, 2}));

// Feeds a whole frame to the radio and collects what comes back.
std::vector<uint8_t> talk(sim::Radio& dev, const std::vector<uint8_t>& chars,
                          int64_t t0 = 1'000'000) {
  int64_t t = t0;
  // The time advances before each call, so the first character arrives one character time after t0
  // and the others follow at line speed.
  for (uint8_t c : chars) dev.from_pc(c, t += sim::Radio::char_us);
  std::vector<uint8_t> back;
  // Looks well past the last character sent, so a delayed reply is collected too. The loop ends
  // when nothing more is due, and the pop is what lets it advance.
  while (auto c = dev.peek_to_pc(t + 10'000'000)) {
    back.push_back(c->c.ch);
    dev.pop_to_pc();
  }
  return back;
}

TEST(SimRadio, EchoesAndAnswers) {
  platform::VirtualClock clock;
  sim::Radio dev(clock);
  auto req = wire::frame::encode(wire::frame::request_start,
                                 wire::frame::request_bytes(wire::opcode::set_mode, 0, 0x4000, {}));
  auto back = talk(dev, req);
  // The radio returns the 13 characters of the request and then a reply of 13.
  ASSERT_EQ(back.size(), req.size() + 13);
  EXPECT_TRUE(std::equal(req.begin(), req.end(), back.begin()));  // the echo first
  EXPECT_EQ(back[req.size()], 0x1C);
  // The mode is the high byte of the operand 0x4000.
  EXPECT_EQ(dev.mode(), 0x40);
}

// A frame the line damaged is refused, whether its checksum fails or a
// character outside 0x30-0x3F slipped past the sum (or made the length
// byte claim more data than the frame carries).
TEST(SimRadio, ADamagedFrameIsNotAcknowledgedAndChangesNothing) {
  struct Case {
    const char* what;
    std::size_t at;  // character changed, 0 being the start character
    uint8_t bits;
  } cases[] = {
      {"checksum", 12, 0x01},
      {"length byte out of range", 6, 0x40},
      {"high nibble the sum cannot see", 5, 0x40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::VirtualClock clock;
    sim::Radio dev(clock);
    auto req =
        wire::frame::encode(wire::frame::request_start,
                            wire::frame::request_bytes(wire::opcode::set_mode, 0, 0x4800, {}));
    ASSERT_EQ(req.size(), 13u);
    // Flipping 0x40 lifts a character out of 0x30-0x3F but keeps its low nibble, as 0x30 becomes
    // 0x70; flipping 0x01 in the last character changes the checksum itself.
    req[c.at] ^= c.bits;
    auto back = talk(dev, req);
    ASSERT_EQ(back.size(), req.size() + 13);
    // Skips the echo and the reply's start character, which is not part of the encoded bytes.
    auto reply = wire::frame::decode(std::span<const uint8_t>(back).subspan(req.size() + 1));
    EXPECT_EQ(reply[1], wire::frame::nack);
    EXPECT_TRUE(wire::frame::checksum_ok(reply));
    EXPECT_EQ(dev.mode(), 0x20);
    // A refused frame is not counted as a command either.
    EXPECT_EQ(dev.count(wire::opcode::set_mode), 0);
  }
}

TEST(SimRadio, AFrameBrokenOffIsForgotten) {
  platform::VirtualClock clock;
  sim::Radio dev(clock);
  auto req = wire::frame::encode(wire::frame::request_start,
                                 wire::frame::request_bytes(wire::opcode::set_mode, 0, 0x4800, {}));
  // The start character and five more, less than half of the frame.
  std::vector<uint8_t> half(req.begin(), req.begin() + 6);
  talk(dev, half);
  // the next frame starts afresh after its start character
  talk(dev, req, 3'000'000);
  EXPECT_EQ(dev.mode(), 0x48);
  // The broken-off frame leaves no entry in the command list.
  EXPECT_EQ(dev.commands().size(), 1u);
}

TEST(SimRadio, IdentityKeepsTheModelOptionBlockValid) {
  platform::VirtualClock clock;
  sim::Radio dev(clock, 2);
  dev.set_serial("XY9");
  dev.set_model_code(6);
  // Serial number and model code both lie inside this range, so each setter has to renew the check
  // byte at 0x1CF.
  EXPECT_TRUE(range_ok(dev.memory(), 0x1C0, 0x1CE));
  // The serial field is always 14 characters, a shorter one being filled up with NULs: 3 + 11.
  EXPECT_EQ(dev.serial(), std::string("XY9") + std::string(11, '\0'));
  EXPECT_EQ(dev.model_code(), 6);
  dev.set_sw_version(" 1.0 ");
  EXPECT_EQ(dev.radio_byte(0xC04C + 9), ' ');
  EXPECT_EQ(dev.radio_byte(0xC04C + 10), '1');
  EXPECT_EQ(dev.sw_version(), " 1.0 ");
}

}  // namespace

// A codeplug file for the simulated radio is a regular file of 512 bytes;
// a directory, a device without end or a longer file is refused, and read
// no further than needed to tell.
TEST(SimSetup, CodeplugFileMustBeARegularFileOf512Bytes) {
  platform::VirtualClock clock;
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::string long_file = (dir / ("kvr_long_" + std::to_string(::getpid()))).string();
  // The temporary stream closes at the end of the statement, so the file is fully written before
  // it is read.
  std::ofstream(long_file) << std::string(100000, 'x');
  struct Case {
    std::string path;
    std::string error;
  } cases[] = {{dir.string(), "is not a file"},
               {"/dev/zero", "is not a file"},
               {long_file, "holds more than 512 bytes"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    sim::Radio radio(clock);
    sim::Setup s;
    s.codeplug = c.path;
    std::string error;
    sim::StateFile state;
    EXPECT_FALSE(sim::apply(radio, s, state, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  std::filesystem::remove(long_file);
}
