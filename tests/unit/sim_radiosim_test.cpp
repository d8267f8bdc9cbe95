// kvr350-radiosim's own output: the terminal's path, then one line per
// change of what the radio was told, or the path alone with --quiet.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.hpp"
#include "platform/posix/serial_posix.hpp"
#include "radio/bus_driver.hpp"
#include "radio/port_setup.hpp"
#include "radio/radio_commands.hpp"
#include "radiosim_process.hpp"

#ifdef KVR_RADIOSIM

namespace {

using testing_support::RadiosimProcess;
using testing_support::RealPc;

// Keys and dekeys the radio on 815.5125 MHz through the real serial code.
void key_and_dekey(const std::string& path) {
  RealPc pc;
  platform::PosixSerial port(pc.clock, path);
  pc.m.serial[0] = &port;
  pc.link.bus_latency_us = 20'000;  // scheduling on a busy test machine
  radio::uart_init(pc.r, 1, radio::rib_baud, radio::rib_lcr);
  EXPECT_EQ(radio::set_frequency(pc.r, 0xAF80), 0);
  EXPECT_EQ(radio::set_audio_path(pc.r, 0, 0, 0), 0);
  EXPECT_EQ(radio::set_mode(pc.r, 0x40), 0);
  EXPECT_EQ(radio::set_mode(pc.r, 0x20), 0);
  EXPECT_EQ(pc.link.radio_result, 0);
  radio::uart_restore(pc.r);
}

TEST(RadiosimOutput, PrintsEachChangeAfterThePath) {
  RadiosimProcess sim({});
  ASSERT_FALSE(sim.path().empty());
  key_and_dekey(sim.path());
  EXPECT_EQ(sim.stop(), (std::vector<std::string>{"FREQUENCY 815.5125 MHz (transmit)",
                                                  "AUDIO NORMAL (0, 0, 0x00)", "TX ON 815.5125 MHz",
                                                  "TX OFF"}));
}

TEST(RadiosimOutput, QuietPrintsOnlyThePath) {
  RadiosimProcess sim({"--quiet"});
  ASSERT_FALSE(sim.path().empty());
  key_and_dekey(sim.path());
  EXPECT_EQ(sim.stop(), std::vector<std::string>{});
  EXPECT_EQ(sim.errors(), std::vector<std::string>{});  // nor the radio's description
}

// Ended by a signal, its status says which, as a shell's is: 130 after Ctrl-C.
TEST(RadiosimOutput, EndsWith128AndTheSignal) {
  for (const int sig : {SIGINT, SIGTERM}) {
    RadiosimProcess sim({"--quiet"});
    ASSERT_FALSE(sim.path().empty());
    sim.stop(sig);
    ASSERT_TRUE(WIFEXITED(sim.status())) << sig;
    EXPECT_EQ(WEXITSTATUS(sim.status()), 128 + sig);
  }
}

// --fault 2:0x5A@2 over the real line: the dekey, the second mode command, is not answered;
// the next one is.
TEST(RadiosimFault, OneCommandOfAnOpcodeFails) {
  RadiosimProcess sim({"--quiet", "--fault", "2:0x5A@2"});
  ASSERT_FALSE(sim.path().empty());
  RealPc pc;
  platform::PosixSerial port(pc.clock, sim.path());
  pc.m.serial[0] = &port;
  pc.link.bus_latency_us = 20'000;
  radio::uart_init(pc.r, 1, radio::rib_baud, radio::rib_lcr);
  EXPECT_EQ(radio::set_frequency(pc.r, 0xAF80), 0);
  EXPECT_EQ(radio::set_mode(pc.r, 0x40), 0);
  EXPECT_EQ(radio::set_mode(pc.r, 0x20), radio::rib_no_response);
  EXPECT_EQ(radio::set_mode(pc.r, 0x20), 0);
  radio::uart_restore(pc.r);
  EXPECT_EQ(sim.stop(), std::vector<std::string>{});
}

// The times the process has gone to sleep so far.
long sleeps(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(24));
  return -1;
}

TEST(RadiosimIdle, WaitsOnItsTerminalWithoutWakingAndStillAnswers) {
  RadiosimProcess sim({"--quiet"});
  ASSERT_FALSE(sim.path().empty());
  key_and_dekey(sim.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const long before = sleeps(sim.pid());
  ASSERT_GE(before, 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  // Waking 20 times a second would be 20 here.
  EXPECT_LE(sleeps(sim.pid()) - before, 2);
  key_and_dekey(sim.path());
  const auto t0 = std::chrono::steady_clock::now();
  sim.stop();  // a signal ends the wait at once
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
}

}  // namespace

#endif
