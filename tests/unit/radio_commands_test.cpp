// The radio commands against the simulated radio, on virtual time.
#include "radio/radio_commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "codeplug/models.hpp"
#include "harness.hpp"
#include "radio/bus_driver.hpp"
#include "radio/port_setup.hpp"
#include "sim/setup.hpp"
#include "state/radio_model.hpp"
#include "wire/opcodes.hpp"

using sim::Fault;

namespace {

// Fixture that runs the command functions against a simulated radio on a virtual clock. Tests look
// at both ends: the returned code and link().radio_result on the PC side, and the memory, state
// and command log of the simulated radio on the other. pc must stay declared before r, because
// members are built in declaration order and r is constructed from pc.app->link and pc.machine.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    radio::set_rsp_start(link());
    radio::uart_init(r, 1, radio::rib_baud, radio::rib_lcr);
    radio::rib_calibrate(r);
  }
  radio::Link& link() { return pc.app->link; }
  sim::Radio& radio() { return *pc.radio; }
  testing_support::VirtualPc pc;
  radio::Radio r{pc.app->link, pc.machine};
};

// The command log runs through the whole test, so entry 0 of each opcode belongs to the first read
// at the top, before the radio's identity is changed.
TEST_F(Commands, IdentityReads) {
  EXPECT_EQ(radio::read_model(r), "R40TSE2260_V");
  EXPECT_EQ(link().radio_result, 0);
  EXPECT_EQ(radio::read_serial(r), "473CFR0815A001");
  EXPECT_EQ(radio::read_radio_sw_version(r), " 2.0 ");
  radio().set_model_code(7);
  radio().set_serial("AB-123");
  radio().set_sw_version("P2.0 ");
  EXPECT_EQ(radio::read_model(r), "R40TNR2260_V");
  // The serial has a fixed width of 14: the dash turns into a blank and the end is filled with
  // blanks, so "AB-123" reads back as "AB 123" plus eight blanks.
  EXPECT_EQ(radio::read_serial(r), "AB 123        ");
  EXPECT_EQ(radio::read_radio_sw_version(r), "P2.0 ");
  // Codes past the model table are no model.
  for (uint8_t code : {uint8_t{0}, static_cast<uint8_t>(codeplug::model_count + 1)}) {
    // Valid codes run from 1 to model_count, so the loop tries the neighbour on either side of
    // that range.
    radio().set_model_code(code);
    EXPECT_EQ(radio::read_model(r), "????????????");
  }
  auto reads = radio().commands_of(wire::opcode::read_codeplug);
  // Stops the test before reads[0] would index an empty vector.
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads[0].address, 0x01C0);
  EXPECT_EQ(reads[0].count, 16);
  EXPECT_EQ(radio().commands_of(wire::opcode::read_radio).at(0).address, 0xC04C);
  EXPECT_EQ(radio().commands_of(wire::opcode::read_radio).at(0).count, 14);
}

TEST_F(Commands, IdentityReadsFailWithTheResultCode) {
  radio().inject({.fault = Fault::no_response});
  // The text returned is dropped on purpose: read_model hands back a string, so a failure is
  // learned from radio_result.
  radio::read_model(r);
  EXPECT_EQ(link().radio_result, radio::rib_no_response);
}

// Eight blocks of 64 make the 512 bytes. Read data starts at radio_buf[0], whereas write_memory
// takes its data from radio_buf[1]. A count of exactly 8 also shows that no block needed a second
// try.
TEST_F(Commands, ReadTheWholeCodeplugInEightBlocks) {
  std::array<uint8_t, 512> image{};
  for (int b = 0; b < 8; ++b) {
    ASSERT_EQ(radio::read_codeplug_bytes(r, static_cast<uint16_t>(64 * b), 64), 0) << "block " << b;
    std::copy_n(link().radio_buf.begin(), 64, image.begin() + 64 * b);
  }
  EXPECT_EQ(image, radio().memory());
  EXPECT_EQ(radio().count(wire::opcode::read_codeplug), 8);
}

// Both reads ask for the same address and count, and a write follows, so the check covers a change
// of command type too. The key is the first data byte as sent, raw.at(0).
TEST_F(Commands, ConsecutiveCommandsDrawDifferentKeys) {
  ASSERT_EQ(radio::read_codeplug_bytes(r, 0, 16), 0);
  ASSERT_EQ(radio::read_codeplug_bytes(r, 0, 16), 0);
  link().radio_buf[1] = 7;
  // Without an open programming pass the write would be refused. The commands this sends are
  // filtered out of the key list by opcode below.
  ASSERT_EQ(radio::prepare_radio(r), 0);
  ASSERT_EQ(radio::write_memory(r, 0x1E0, 1), 0);
  auto log = radio().commands();
  std::vector<uint8_t> keys;
  for (const auto& c : log)
    if (c.opcode == wire::opcode::read_codeplug || c.opcode == wire::opcode::write_memory)
      keys.push_back(c.raw.at(0));
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_NE(keys[0], keys[1]);
  EXPECT_NE(keys[1], keys[2]);
}

TEST_F(Commands, FailAtBlockN) {
  // The plan skips three matching requests and then has no end. Blocks 0 to 2 take one request
  // each, so block 3, at address 0x0C0, is the first to fail, and all its retries fail with it.
  radio().inject({.fault = Fault::nack, .opcode = wire::opcode::read_codeplug, .after = 3});
  for (int b = 0; b < 8; ++b) {
    const int result = radio::read_codeplug_bytes(r, static_cast<uint16_t>(64 * b), 64);
    // The result is returned and kept for the screens that read it later.
    EXPECT_EQ(link().radio_result, result) << "block " << b;
    if (b < 3) {
      EXPECT_EQ(result, 0) << "block " << b;
    } else {
      EXPECT_EQ(result, radio::rib_nack) << "block " << b;
      break;
    }
  }
}

// A reply whose checksum adds up but whose length is not the count asked
// for plus the key byte is damaged: tried again, and a checksum failure when
// it never comes right.
TEST_F(Commands, AReadReplyOfTheWrongLengthIsAChecksumFailure) {
  // With five attempts per command, one short reply costs 2 requests and four cost 5, both ending
  // well. A times of -1 never runs out, so the fifth attempt fails too and the checksum code is
  // returned.
  struct Case {
    int times;   // replies cut short
    int result;  // of the read
    int frames;  // read requests the radio took
  } cases[] = {{1, 0, 2}, {4, 0, 5}, {-1, radio::rib_checksum, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.times);
    // Log and faults outlive a command, so both are emptied for each case; otherwise the count
    // would include earlier requests and the old plan could still strike.
    radio().clear_log();
    radio().clear_faults();
    radio().inject({.fault = Fault::short_reply, .opcode = 0x79, .times = c.times});
    EXPECT_EQ(radio::read_codeplug_bytes(r, 0x040, 64), c.result);
    EXPECT_EQ(radio().count(0x79), c.frames);
    if (c.result == 0) {
      EXPECT_TRUE(std::equal(link().radio_buf.begin(), link().radio_buf.begin() + 64,
                             radio().memory().begin() + 0x040));
    }
  }
}

// Ten blocks of 40 cover 0x030 up to 0x1BF, since 0x030 + 400 = 0x1C0. Bytes below and above that
// range are compared with the copy taken at the start to show that no write spilled over.
TEST_F(Commands, WritesInAProgrammingPass) {
  auto before = radio().memory();
  int64_t t0 = pc.clock.now_us();
  EXPECT_EQ(radio::prepare_radio(r), 0);
  // Opening a pass includes waiting: at least 1.9 s must go by on the virtual clock, which costs
  // the test no real time.
  EXPECT_GE(pc.clock.now_us() - t0, 1'900'000);
  EXPECT_TRUE(radio().programming());
  // ten blocks of 40 bytes from 0x030, as programming does
  for (int k = 0; k < 10; ++k) {
    // The pattern is the running offset cut to a byte: block 6 starts at 240, so its byte 16 is
    // 256 and wraps to 0. The check after the pass uses the same cut.
    for (int i = 0; i < 40; ++i)
      link().radio_buf[1 + static_cast<std::size_t>(i)] = static_cast<uint8_t>(k * 40 + i);
    ASSERT_EQ(radio::write_memory(r, static_cast<uint16_t>(0x030 + 40 * k), 40), 0)
        << "block " << k;
  }
  EXPECT_EQ(radio::finish_radio(r), 0);
  EXPECT_FALSE(radio().programming());
  auto writes = radio().commands_of(wire::opcode::write_memory);
  // Exactly ten requests means that no block was sent twice; it also guards the indexing below.
  ASSERT_EQ(writes.size(), 10u);
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(writes[static_cast<std::size_t>(k)].address, 0x030 + 40 * k);
    EXPECT_EQ(writes[static_cast<std::size_t>(k)].count, 40);
  }
  for (int i = 0; i < 400; ++i)
    ASSERT_EQ(radio().memory()[0x030 + static_cast<std::size_t>(i)], static_cast<uint8_t>(i));
  EXPECT_TRUE(std::equal(before.begin(), before.begin() + 0x30, radio().memory().begin()));
  EXPECT_TRUE(std::equal(before.begin() + 0x1C0, before.end(), radio().memory().begin() + 0x1C0));
}

// The same code is reached in two ways: by writing with no pass open, and by a refusal injected
// inside an open pass. In both cases the memory must equal the copy taken first.
TEST_F(Commands, RefusedWriteIsResultNine) {
  auto before = radio().memory();
  link().radio_buf[1] = 0x55;
  EXPECT_EQ(radio::write_memory(r, 0x020, 1), radio::rib_no_prog);  // outside a pass
  EXPECT_EQ(link().radio_result, radio::rib_no_prog);
  EXPECT_EQ(radio().memory(), before);

  ASSERT_EQ(radio::prepare_radio(r), 0);
  radio().inject({.fault = Fault::refuse_write, .opcode = wire::opcode::write_memory});
  // Replies land in radio_buf as well, so the byte to write is put in place again after other
  // commands have run.
  link().radio_buf[1] = 0x55;
  EXPECT_EQ(radio::write_memory(r, 0x020, 1), radio::rib_no_prog);
  EXPECT_EQ(radio().memory(), before);
}

// Slot 3 holds the length of the reply. It shows that the refusal did arrive, yet the result is 0:
// only a memory write turns that length into rib_no_prog.
TEST_F(Commands, RefusalReplyToAnythingButAWriteIsSuccess) {
  radio().inject({.fault = Fault::refuse_write, .opcode = wire::opcode::set_mode});
  EXPECT_EQ(radio::set_mode(r, 0x20), 0);
  EXPECT_EQ(link().radio_buf[3], wire::opcode::refusal_length);
}

// A nack to pass_close leaves the result of prepare_radio at 0, while a nack to pass_open becomes
// its result. The faults are cleared in between so that the second half tests pass_open alone.
TEST_F(Commands, PrepareReportsTheOpeningCommandOnly) {
  radio().inject({.fault = Fault::nack, .opcode = wire::opcode::pass_close});
  EXPECT_EQ(radio::prepare_radio(r), 0);
  radio().clear_faults();
  radio().inject({.fault = Fault::nack, .opcode = wire::opcode::pass_open});
  EXPECT_EQ(radio::prepare_radio(r), radio::rib_nack);
  int64_t t0 = pc.clock.now_us();
  // The pass_open fault is still active here, so closing must work even after a failed opening,
  // and it takes its 1.9 s as well.
  EXPECT_EQ(radio::finish_radio(r), 0);
  EXPECT_GE(pc.clock.now_us() - t0, 1'900'000);
}

TEST_F(Commands, AlignmentCommandsReachTheRadio) {
  EXPECT_EQ(radio::set_mode(r, 0x48), 0);
  EXPECT_EQ(radio().mode(), 0x48);
  EXPECT_EQ(radio::set_frequency(r, 0x1234), 0);
  EXPECT_EQ(radio().frequency(), 0x1234);
  // The first two arguments form the address, high byte first: 0x01 and 0x02 give 0x0102. The four
  // values after them must arrive in order.
  EXPECT_EQ(radio::set_softpot(r, 0x01, 0x02, 10, 20, 30, 40), 0);
  ASSERT_EQ(radio().softpots().count(0x0102), 1u);
  EXPECT_EQ(radio().softpots().at(0x0102), (std::array<uint8_t, 4>{10, 20, 30, 40}));
  EXPECT_EQ(radio::set_audio_path(r, 0x03, 0x04, 0x77), 0);
  ASSERT_TRUE(radio().audio_path());
  EXPECT_EQ(radio().audio_path()->address, 0x0304);
  EXPECT_EQ(radio().audio_path()->value, 0x77);
  EXPECT_EQ(link().radio_result, 0);
  EXPECT_EQ(radio::set_mode(r, 0x20), 0);
  EXPECT_EQ(radio().mode(), 0x20);
}

TEST_F(Commands, ConstantsWithoutTheRadio) {
  EXPECT_EQ(radio::codeplug_version_text(), "D01.00.00");
  EXPECT_EQ(radio::codeplug_size(), 512);
  // SetUp has already set this field, so it is zeroed first to prove that the call writes it.
  link().rsp_start = 0;
  radio::set_rsp_start(link());
  EXPECT_EQ(link().rsp_start, 0x1C);
}

}  // namespace

// --fault as the command line gives it: every frame, every command of an opcode, or the Nth.
TEST(FaultOption, ParsesCodeOpcodeAndOccurrence) {
  struct Case {
    const char* text;
    bool ok;
    int code;
    std::optional<uint8_t> opcode;
    // after is how many matching commands pass untouched, and times how many are hit, -1 being no
    // limit. "@2" therefore gives after 1 and times 1.
    int after, times;
  };
  // Accepted opcodes are one byte of hex, in either case and with or without the prefix. Rejected
  // rows cover codes 0 and 12, a missing or too long opcode, occurrence 0, and trailing
  // characters.
  const Case cases[] = {
      {"2", true, 2, std::nullopt, 0, -1}, {"2:0x5E", true, 2, 0x5E, 0, -1},
      {"5:5e", true, 5, 0x5E, 0, -1},      {"2:0x59@2", true, 2, 0x59, 1, 1},
      {"11:0X79@1", true, 11, 0x79, 0, 1}, {"0", false, 0, {}, 0, 0},
      {"12:0x59", false, 0, {}, 0, 0},     {"2:", false, 0, {}, 0, 0},
      {"2:0x", false, 0, {}, 0, 0},        {"2:0x159", false, 0, {}, 0, 0},
      {"2:zz", false, 0, {}, 0, 0},        {"2:0x59@0", false, 0, {}, 0, 0},
      {"2:0x59@", false, 0, {}, 0, 0},     {"2:0x59@2x", false, 0, {}, 0, 0},
      {"x:0x59", false, 0, {}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    sim::FaultPlan p;
    std::string error;
    ASSERT_EQ(sim::parse_fault(c.text, p, error), c.ok) << error;
    if (!c.ok) {
      // The message must quote the whole option text, not just the part that failed.
      EXPECT_NE(error.find(std::string("'") + c.text + "'"), std::string::npos) << error;
      continue;
    }
    EXPECT_EQ(static_cast<int>(p.fault), c.code);
    EXPECT_EQ(p.opcode, c.opcode);
    EXPECT_EQ(p.after, c.after);
    EXPECT_EQ(p.times, c.times);
    // An occurrence names one command, not one frame: the flag makes the fault last through that
    // command's retries.
    EXPECT_EQ(p.whole_command, c.times == 1);
  }
}

// "2:0x59@2": the second block write fails with every one of its tries; the first and the third
// go through, and so do the other commands.
TEST_F(Commands, AFaultOfTheNthCommandFailsThatCommandOnlyWithItsRetries) {
  sim::FaultPlan p;
  std::string error;
  ASSERT_TRUE(sim::parse_fault("2:0x59@2", p, error)) << error;
  radio().inject(p);
  ASSERT_EQ(radio::prepare_radio(r), 0);
  // Taken after prepare_radio, so the difference counts only the retries of the writes. Five
  // attempts at 0x031 are four retries.
  const long retries = link().retries;
  link().radio_buf[1] = 0x11;
  EXPECT_EQ(radio::write_memory(r, 0x030, 1), 0);
  link().radio_buf[1] = 0x11;
  EXPECT_EQ(radio::write_memory(r, 0x031, 1), radio::rib_no_response);
  EXPECT_EQ(link().retries - retries, radio::attempts - 1);
  link().radio_buf[1] = 0x11;
  EXPECT_EQ(radio::write_memory(r, 0x032, 1), 0);
  EXPECT_EQ(radio::read_model(r), "R40TSE2260_V");
  EXPECT_EQ(radio::finish_radio(r), 0);
  EXPECT_EQ(radio().memory()[0x030], 0x11);
  EXPECT_NE(radio().memory()[0x031], 0x11);
  EXPECT_EQ(radio().memory()[0x032], 0x11);
}

// "2:0x5A": every mode command fails, one tried again after a pause among them; the others go
// through.
TEST_F(Commands, AFaultOfAnOpcodeFailsEachOfItsCommands) {
  sim::FaultPlan p;
  std::string error;
  ASSERT_TRUE(sim::parse_fault("2:0x5A", p, error)) << error;
  radio().inject(p);
  EXPECT_EQ(radio::set_mode(r, 0x20), radio::rib_no_response);
  // Two virtual seconds pass, showing that the fault does not wear off with time.
  pc.clock.sleep_us(2'000'000);
  EXPECT_EQ(radio::set_mode(r, 0x20), radio::rib_no_response);
  EXPECT_EQ(radio::set_audio_path(r, 0, 0, 0), 0);
}
