// The bus driver against the simulated radio, on virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sstream>

#include "harness.hpp"
#include "platform/posix/shutdown.hpp"
#include "radio/bus_driver.hpp"
#include "radio/port_setup.hpp"
#include "radio/radio_commands.hpp"
#include "wire/frame.hpp"
#include "wire/opcodes.hpp"

using sim::Fault;
using sim::FaultPlan;

namespace {

constexpr int64_t unit = 525;
constexpr int64_t char_us = 10'500;

class Bus : public ::testing::Test {
 protected:
  void SetUp() override {
    radio::uart_init(r, 1, radio::rib_baud, radio::rib_lcr);
    radio::rib_calibrate(r);
  }
  // A request frames started, counted by their start characters.
  int frames_sent() const {
    const auto& s = pc.line->sent();
    return static_cast<int>(std::count(s.begin(), s.end(), uint8_t{0x04}));
  }
  int transact(uint16_t opcode, uint16_t addr, std::vector<uint8_t> data) {
    std::copy(data.begin(), data.end(), buf.begin());
    int n = static_cast<int>(data.size());
    return radio::rib_transact(r, buf, addr, static_cast<uint8_t>(n), opcode,
                               wire::frame::request_start, n);
  }
  testing_support::VirtualPc pc;
  radio::Radio r{pc.app->link, pc.machine};
  std::array<uint8_t, 301> buf{};
};

struct FaultCase {
  const char* name;
  std::vector<FaultPlan> plans;
  int code;
  int frames;  // request frames started
};

class BusFaults : public Bus, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BusFaults, ResultCodeAndAttempts) {
  for (const auto& p : GetParam().plans) pc.radio->inject(p);
  EXPECT_EQ(transact(wire::opcode::set_mode, 0x2000, {}), GetParam().code);
  EXPECT_EQ(frames_sent(), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCode, BusFaults,
    ::testing::Values(
        FaultCase{"ok", {}, 0, 1}, FaultCase{"parity", {{.fault = Fault::parity_error}}, 1, 5},
        FaultCase{"no_response", {{.fault = Fault::no_response}}, 2, 5},
        FaultCase{"gap", {{.fault = Fault::slow_gap}}, 3, 5},
        FaultCase{"checksum", {{.fault = Fault::bad_checksum}}, 4, 5},
        FaultCase{"no_echo", {{.fault = Fault::no_echo}}, 5, 5},
        FaultCase{"broken_echo", {{.fault = Fault::broken_echo}}, 6, 5},
        FaultCase{"framing", {{.fault = Fault::framing_error}}, 6, 5},
        FaultCase{"nack", {{.fault = Fault::nack}}, 8, 5},
        // a failure that clears up is retried into a success
        FaultCase{"recovers", {{.fault = Fault::parity_error, .times = 4}}, 0, 5},
        // the code is that of the last attempt
        FaultCase{"last_counts",
                  {{.fault = Fault::parity_error, .times = 4}, {.fault = Fault::nack, .after = 4}},
                  8,
                  5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Bus, UnknownOpcodeIsNotAcknowledged) {
  EXPECT_EQ(transact(0x42, 0, {}), radio::rib_nack);
  EXPECT_EQ(frames_sent(), 5);
}

TEST_F(Bus, BusBusyAfterOneQuietWaitWithoutSending) {
  pc.radio->inject({.fault = Fault::bus_busy});
  int64_t t0 = pc.clock.now_us();
  EXPECT_EQ(transact(wire::opcode::set_mode, 0x2000, {}), radio::rib_busy);
  int64_t took = pc.clock.now_us() - t0;
  EXPECT_EQ(frames_sent(), 0);
  EXPECT_GE(took, radio::busy_units * unit);
  EXPECT_LT(took, radio::busy_units * unit + char_us);  // one wait, not five
  // The chatter stops and the bus works again.
  pc.radio->clear_faults();
  pc.clock.advance_us(100'000);
  EXPECT_EQ(transact(wire::opcode::set_mode, 0x2000, {}), 0);
}

TEST_F(Bus, SuccessTakesTheWireTimeAndNoMore) {
  int64_t t0 = pc.clock.now_us();
  // read 64 codeplug bytes: 2 data bytes out, key + 64 bytes back
  ASSERT_EQ(transact(wire::opcode::read_codeplug, 0x0000,
                     {0x11, static_cast<uint8_t>(wire::scrambler::scramble(64, 0x11))}),
            0);
  int64_t took = pc.clock.now_us() - t0;
  int64_t wire = static_cast<int64_t>(1 + 2 * (2 + 6) + 11 + 2 * (65 + 1)) * char_us;
  EXPECT_GE(took, wire);
  EXPECT_LE(took, wire + radio::quiet_units * unit + pc.radio->turnaround_us());
  EXPECT_EQ(buf[3], 65);  // response length
}

TEST_F(Bus, CharactersBeforeTheStartCharacterAreIgnored) {
  pc.radio->inject({.fault = Fault::leading_noise});
  buf.fill(0xEE);
  EXPECT_EQ(transact(wire::opcode::set_mode, 0x4800, {}), 0);
  EXPECT_EQ(pc.radio->mode(), 0x48);
  EXPECT_EQ(frames_sent(), 1);
}

TEST_F(Bus, ResponseWithoutDataLeavesTheRestOfTheBuffer) {
  buf.fill(0xEE);
  ASSERT_EQ(transact(wire::opcode::set_mode, 0x4000, {}), 0);
  EXPECT_EQ(buf[0], 0xEE);  // never written by a response
  EXPECT_EQ(buf[1], 0x00);
  EXPECT_EQ(buf[2], wire::opcode::set_mode);
  EXPECT_EQ(buf[3], 0x00);
  EXPECT_EQ(buf[4], 0x40);
  EXPECT_EQ(buf[5], 0x00);
  EXPECT_EQ(buf[6], 0xEE);
}

TEST_F(Bus, FailedAttemptsLeaveTheBufferAlone) {
  pc.radio->inject({.fault = Fault::nack});
  buf.fill(0xEE);
  EXPECT_EQ(transact(wire::opcode::set_mode, 0x4000, {}), radio::rib_nack);
  EXPECT_TRUE(std::all_of(buf.begin() + 1, buf.end(), [](uint8_t b) { return b == 0xEE; }));
}

TEST_F(Bus, LateAdapterNeedsTheLatencyAllowance) {
  // Echoes 2 ms late: past the 23-unit echo limit of 12.075 ms.
  pc.radio->set_latency_us(2'000);
  EXPECT_EQ(transact(wire::opcode::set_mode, 0x2000, {}), radio::rib_no_echo);
  pc.app->link.bus_latency_us = 2'000;
  EXPECT_EQ(transact(wire::opcode::set_mode, 0x2000, {}), 0);
}

TEST_F(Bus, NoPortMeansNoEcho) {
  pc.machine.serial[0] = nullptr;
  radio::uart_init(r, 1, radio::rib_baud, radio::rib_lcr);
  EXPECT_EQ(transact(wire::opcode::set_mode, 0x2000, {}), radio::rib_no_echo);
}

TEST_F(Bus, UnprogrammedLineCarriesNothing) {
  pc.line->set_settings({9600, 0x03});
  EXPECT_EQ(transact(wire::opcode::set_mode, 0x2000, {}), radio::rib_no_echo);
}

TEST_F(Bus, TraceShowsFramesAttemptsAndResult) {
  std::ostringstream log;
  pc.app->link.trace = &log;
  pc.radio->inject({.fault = Fault::parity_error, .times = 1});
  ASSERT_EQ(transact(wire::opcode::set_mode, 0x2000, {}), 0);
  std::string t = log.str();
  EXPECT_NE(t.find("0x5A set mode, address 0x2000, 0 data bytes"), std::string::npos) << t;
  EXPECT_NE(t.find("attempt 1 sent     00 5A 00 20 00, checksum 86 (13 characters)"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("attempt 1: 1 parity error"), std::string::npos) << t;
  EXPECT_NE(t.find("attempt 2 received 00 5A 00 20 00 86"), std::string::npos) << t;
  EXPECT_NE(t.find("result 0 ok"), std::string::npos) << t;
}

// A run starts with a header; each line has the time of day; a retried
// transaction says so and is counted; a memory write shows its bytes as
// sent (scrambled) and as meant.
TEST_F(Bus, TraceHeaderTimesRetriesAndPlainWrites) {
  std::ostringstream head;
  radio::trace_header(head, 2026, 12, 22, 9, 30, 5, "kvr350 1.0 (R01.00.01)", "/dev/ttyUSB0",
                      "/dev/ttyS1", -1);
  EXPECT_EQ(head.str(),
            "==== 2026-12-22 09:30:05 kvr350 1.0 (R01.00.01), port 1 /dev/ttyUSB0, port 2 "
            "/dev/ttyS1, 952 baud 7E1, extra allowance the line's own\n");
  head.str("");
  radio::trace_header(head, 2026, 1, 2, 3, 4, 5, "p", "a", "b", 20);
  EXPECT_NE(head.str().find("extra allowance 20 ms"), std::string::npos) << head.str();

  std::ostringstream log;
  pc.app->link.trace = &log;
  pc.clock.sleep_us(61'500'000);
  const platform::DateTime w = pc.clock.wall();
  char when[16];
  std::snprintf(when, sizeof when, "%02d:%02d:%02d.%02d", w.hour, w.minute, w.second, w.hundredths);
  pc.radio->inject({.fault = Fault::parity_error, .times = 1});
  ASSERT_EQ(transact(0x5A, 0x2000, {}), 0);
  EXPECT_EQ(pc.app->link.retries, 1);
  std::string t = log.str();
  EXPECT_EQ(t.rfind(std::string(when) + "      0.000 ms #1 0x5A set mode", 0), 0u) << t;
  EXPECT_EQ(std::string(when).substr(0, 6), "09:31:");
  EXPECT_NE(t.find("#1 result 0 ok, 1 retry,"), std::string::npos) << t;

  log.str("");
  auto& b = pc.app->link.radio_buf;
  const uint8_t plain[] = {0x11, 0x22, 0x33, 0x44};
  std::copy(std::begin(plain), std::end(plain), b.begin() + 1);
  // Outside a programming pass the radio refuses it; the trace shows it all the same.
  EXPECT_EQ(radio::write_memory(r, 0x030, 4), radio::rib_no_prog);
  t = log.str();
  EXPECT_NE(t.find("   plain data       11 22 33 44\n"), std::string::npos) << t;
  EXPECT_EQ(t.find("sent     00 59 05 30 00 11 22 33 44"), std::string::npos) << t;  // scrambled
  EXPECT_NE(t.find(", 0 retries,"), std::string::npos) << t;
  EXPECT_EQ(pc.app->link.memory_writes, 1);
}

}  // namespace

namespace {
// Damages the first response on its way to the PC: two characters whose
// errors cancel in the checksum, one of them no longer a nibble character.
class CancellingDamage : public platform::LineDevice {
 public:
  explicit CancellingDamage(sim::Radio& r) : radio_(r) {}
  void from_pc(uint8_t ch, int64_t end_us) override { radio_.from_pc(ch, end_us); }
  std::optional<platform::LineChar> peek_to_pc(int64_t horizon_us) override {
    auto c = radio_.peek_to_pc(horizon_us);
    if (!c) return c;
    if (c->c.ch == wire::frame::response_start) at_ = 0;
    if (responses_ == 0 && at_ == 8) c->c.ch ^= 0x10;  // address high byte: 0x40 reads 0x30
    if (responses_ == 0 && at_ == 9) c->c.ch ^= 0x01;  // address low byte: 0x00 reads 0x10
    return c;
  }
  void pop_to_pc() override {
    radio_.pop_to_pc();
    if (at_ >= 0 && ++at_ == 13) {
      at_ = -1;
      ++responses_;
    }
  }

 private:
  sim::Radio& radio_;
  int at_ = -1;  // place in the response; -1 outside one
  int responses_ = 0;
};
}  // namespace

TEST_F(Bus, ResponseCharacterThatIsNoNibbleIsAChecksumFailure) {
  CancellingDamage line(*pc.radio);
  pc.line = std::make_unique<platform::SimulatedLine>(pc.clock, line);
  pc.machine.serial[0] = pc.line.get();
  pc.app->link.port = pc.line.get();
  radio::uart_init(r, 1, radio::rib_baud, radio::rib_lcr);
  std::ostringstream trace;
  pc.app->link.trace = &trace;
  ASSERT_EQ(transact(wire::opcode::set_mode, 0x4000, {}), 0);
  EXPECT_EQ(buf[4], 0x40);
  EXPECT_EQ(buf[5], 0x00);
  EXPECT_EQ(frames_sent(), 2);
  EXPECT_NE(trace.str().find("attempt 1: 4 checksum error (response character 9 is no nibble)"),
            std::string::npos)
      << trace.str();
}

// A signal ends the program in the middle of a transaction, and on the way
// out the transmitter guard talks to the radio: the cut transaction's reply
// is still to come (here it comes late, while the next command would wait
// for its own), and each command must take only its own reply.  The test's
// ending unwinds where the program would run its restorers.
TEST_F(Bus, AfterATransactionCutByASignalEachReplyIsItsCommandsOwn) {
  pc.radio->set_turnaround_us(400'000);
  pc.radio->on_event([](const sim::Event& e) {
    if (e.kind == sim::Event::Kind::mode) platform::request_termination(SIGTERM);
  });
  EXPECT_THROW((void)transact(wire::opcode::set_mode, 0x4000, {}), testing_support::ProgramEnded);
  platform::clear_termination();
  pc.radio->on_event({});
  ASSERT_TRUE(pc.radio->keyed()) << "the radio took the cut command";
  std::ostringstream trace;
  pc.app->link.trace = &trace;

  ASSERT_EQ(transact(wire::opcode::set_audio_path, 0x0000, {0x00}), 0);
  EXPECT_EQ(buf[2], wire::opcode::set_audio_path) << trace.str();
  ASSERT_EQ(transact(wire::opcode::set_mode, 0x2000, {}), 0);
  EXPECT_EQ(buf[2], wire::opcode::set_mode) << trace.str();
  EXPECT_EQ(buf[4], 0x20);
  EXPECT_FALSE(pc.radio->keyed());
  // The echo of the cut request's last character and its 13-character reply.
  EXPECT_NE(trace.str().find("after a cut transaction: 14 characters dropped"), std::string::npos)
      << trace.str();
}
