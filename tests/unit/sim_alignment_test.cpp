// The simulated radio's alignment state and the lines kvr350-radiosim prints
// of it, driven through the program's own radio commands on virtual time.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness.hpp"
#include "radio/bus_driver.hpp"
#include "radio/port_setup.hpp"
#include "radio/radio_commands.hpp"
#include "sim/monitor.hpp"

using sim::Fault;

namespace {

// Sends the program's own radio commands to the simulated radio and checks the state they leave
// and the text sim::describe makes of each change. A command goes out through r and its link, the
// radio raises an event, and the event's description joins lines in order. Tests that look at
// printed text clear lines first where their preparation has already printed. The table of states
// builds a new machine for each row instead of using the fixture's, while the last test calls
// sim::describe on hand-made events with no radio at all.
class SimAlignment : public ::testing::Test {
 protected:
  void SetUp() override {
    radio::set_rsp_start(pc.app->link);
    radio::uart_init(r, 1, radio::rib_baud, radio::rib_lcr);
    radio::rib_calibrate(r);
    radio().on_event([this](const sim::Event& e) {
      std::string line = sim::describe(e);
      // An event can have an empty description, as when only the softpot control byte goes from
      // 0xA8 to 0xAA; without this test it would add a blank line.
      if (!line.empty()) lines.push_back(line);
    });
  }
  // Inside the class this hides the namespace for plain calls only: a name before :: is looked up
  // among namespaces and types, so radio::set_mode still finds the namespace.
  sim::Radio& radio() { return *pc.radio; }
  int result() const { return pc.app->link.radio_result; }
  int write_block(uint16_t addr, uint16_t count) {
    // The buffer is filled from index 1, so a block of 16 bytes takes radio_buf[1] to
    // radio_buf[16] and element 0 is left alone.
    for (uint16_t i = 1; i <= count; ++i) pc.app->link.radio_buf[i] = static_cast<uint8_t>(i);
    return radio::write_memory(r, addr, count);
  }
  testing_support::VirtualPc pc;
  // Must stay below pc: members are initialised in the order they are declared, and this one is
  // built from pc's link and machine.
  radio::Radio r{pc.app->link, pc.machine};
  std::vector<std::string> lines;
};

// The softpot frame of the alignment screens: operand 0x2A, control byte,
// then VCO, mode, phase and data, volume, each an inverted attenuation.
int pot(radio::Radio r, uint8_t control, uint8_t vco, uint8_t mode, uint8_t pd, uint8_t vol) {
  return radio::set_softpot(r, 0x2A, control, vco, mode, pd, vol);
}

// Expected attenuations, not the register values sent: the VCO counts down from 31, phase and data
// from 15, volume from 255.
struct Pots {
  int vco, phase, data, volume;
  bool rx_audio_open;
};

// One row of the table: send issues the commands, and the other members are what the radio must
// then report.
struct StateCase {
  const char* name;
  std::function<void(radio::Radio)> send;
  uint8_t mode;
  bool keyed;
  // The top bit selects the transmit band and the rest counts steps of 0.00078125 MHz from
  // 806.0125 or 851.0125. For 0xAF80 that is 0x2F80 = 12160 steps, or 9.5 MHz, giving 815.5125.
  uint16_t word;
  double mhz;
  bool transmit;
  // Empty until an audio path frame has been taken, which differs from a path of all zeros; pots
  // follows the same rule for softpot frames.
  std::optional<sim::AudioPath> audio;
  std::optional<Pots> pots;
};

TEST_F(SimAlignment, StateAfterEachKindOfFrame) {
  const std::vector<StateCase> cases = {
      {"power-on", [](radio::Radio) {}, 0x20, false, 0, 851.0125, false, std::nullopt,
       std::nullopt},
      {"keyed 0x40", [](radio::Radio r) { EXPECT_EQ(radio::set_mode(r, 0x40), 0); }, 0x40, true, 0,
       851.0125, false, std::nullopt, std::nullopt},
      {"keyed 0x48 then off",
       [](radio::Radio r) {
         EXPECT_EQ(radio::set_mode(r, 0x48), 0);
         EXPECT_EQ(radio::set_mode(r, 0x20), 0);
       },
       0x20, false, 0, 851.0125, false, std::nullopt, std::nullopt},
      {"another mode is not keyed", [](radio::Radio r) { EXPECT_EQ(radio::set_mode(r, 0x10), 0); },
       0x10, false, 0, 851.0125, false, std::nullopt, std::nullopt},
      {"lowest transmit channel",
       [](radio::Radio r) { EXPECT_EQ(radio::set_frequency(r, 0x8000), 0); }, 0x20, false, 0x8000,
       806.0125, true, std::nullopt, std::nullopt},
      {"highest transmit channel",
       [](radio::Radio r) { EXPECT_EQ(radio::set_frequency(r, 0xDEE0), 0); }, 0x20, false, 0xDEE0,
       824.9875, true, std::nullopt, std::nullopt},
      {"mid transmit channel",
       [](radio::Radio r) { EXPECT_EQ(radio::set_frequency(r, 0xAF80), 0); }, 0x20, false, 0xAF80,
       815.5125, true, std::nullopt, std::nullopt},
      {"highest receive channel",
       [](radio::Radio r) { EXPECT_EQ(radio::set_frequency(r, 0x5EE0), 0); }, 0x20, false, 0x5EE0,
       869.9875, false, std::nullopt, std::nullopt},
      {"a word off the raster",
       [](radio::Radio r) { EXPECT_EQ(radio::set_frequency(r, 0x8001), 0); }, 0x20, false, 0x8001,
       806.01328125, true, std::nullopt, std::nullopt},
      {"DTMF audio path",
       [](radio::Radio r) { EXPECT_EQ(radio::set_audio_path(r, 3, 0, 0x0A), 0); }, 0x20, false, 0,
       851.0125, false, sim::AudioPath{0x0300, 0x0A}, std::nullopt},
      {"VCO live frame", [](radio::Radio r) { EXPECT_EQ(pot(r, 0xAA, 20, 9, 0x88, 127), 0); }, 0x20,
       false, 0, 851.0125, false, std::nullopt, Pots{11, 7, 7, 128, false}},
      {"zero attenuations give the largest registers",
       [](radio::Radio r) { EXPECT_EQ(pot(r, 0xA8, 31, 9, 0xFF, 255), 0); }, 0x20, false, 0,
       851.0125, false, std::nullopt, Pots{0, 0, 0, 0, false}},
      {"phase and DTMF 15, volume 255",
       [](radio::Radio r) { EXPECT_EQ(pot(r, 0xA8, 0, 9, 0x00, 0), 0); }, 0x20, false, 0, 851.0125,
       false, std::nullopt, Pots{31, 15, 15, 255, false}},
      {"control bit 2 is the phase's fifth bit",
       [](radio::Radio r) { EXPECT_EQ(pot(r, 0xAC, 20, 9, 0xF8, 127), 0); }, 0x20, false, 0,
       851.0125, false, std::nullopt, Pots{11, 16, 7, 128, false}},
      {"volume frame opens the receiver audio",
       [](radio::Radio r) { EXPECT_EQ(pot(r, 0x00, 20, 0x58, 0x88, 55), 0); }, 0x20, false, 0,
       851.0125, false, std::nullopt, Pots{11, 7, 7, 200, true}},
      {"the last frame wins",
       [](radio::Radio r) {
         EXPECT_EQ(pot(r, 0x00, 20, 0x58, 0x88, 55), 0);
         // Each value replaces the earlier one: VCO 31 - 25 = 6, phase and data 15 - 3 = 12,
         // volume 255 - 10 = 245. Mode byte 9 closes the receiver audio that 0x58 had opened.
         EXPECT_EQ(pot(r, 0xA8, 25, 9, 0x33, 10), 0);
       },
       0x20, false, 0, 851.0125, false, std::nullopt, Pots{6, 12, 12, 245, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine for each row keeps one row's frames out of the next. Its port has to be set up
    // and calibrated again, since SetUp did that only for pc.
    testing_support::VirtualPc fresh;
    radio::Radio fr{fresh.app->link, fresh.machine};
    radio::uart_init(fr, 1, radio::rib_baud, radio::rib_lcr);
    radio::rib_calibrate(fr);
    c.send(fr);
    EXPECT_EQ(fresh.app->link.radio_result, 0);
    const sim::Radio& dev = *fresh.radio;
    EXPECT_EQ(dev.mode(), c.mode);
    EXPECT_EQ(dev.keyed(), c.keyed);
    EXPECT_EQ(dev.frequency(), c.word);
    EXPECT_DOUBLE_EQ(dev.frequency_mhz(), c.mhz);
    EXPECT_EQ(dev.alignment().frequency.transmit(), c.transmit);
    EXPECT_EQ(dev.audio_path(), c.audio);
    // Ends the test if just one side has a softpot, so the dereference below cannot meet an empty
    // optional.
    ASSERT_EQ(dev.softpot().has_value(), c.pots.has_value());
    if (c.pots) {
      const sim::Softpot& s = *dev.softpot();
      // The high byte of the address is the operand and the low byte the control byte, so control
      // 0xAA gives 0x2AAA.
      EXPECT_EQ(s.address >> 8, 0x2A);
      EXPECT_EQ(s.vco_attenuation(), c.pots->vco);
      EXPECT_EQ(s.phase_attenuation(), c.pots->phase);
      EXPECT_EQ(s.data_attenuation(), c.pots->data);
      EXPECT_EQ(s.volume_attenuation(), c.pots->volume);
      EXPECT_EQ(s.rx_audio_open(), c.pots->rx_audio_open);
    }
  }
}

TEST_F(SimAlignment, AFrameTheRadioDidNotTakeChangesNothingAndPrintsNothing) {
  EXPECT_EQ(radio::set_frequency(r, 0xAF80), 0);
  EXPECT_EQ(pot(r, 0xAA, 20, 9, 0x88, 127), 0);
  lines.clear();
  // One injected fault covers all four commands that follow, not just the first.
  radio().inject({.fault = Fault::nack});
  EXPECT_EQ(radio::set_mode(r, 0x40), radio::rib_nack);
  EXPECT_EQ(radio::set_frequency(r, 0x8000), radio::rib_nack);
  EXPECT_EQ(pot(r, 0xAA, 0, 9, 0x00, 0), radio::rib_nack);
  EXPECT_EQ(radio::set_audio_path(r, 3, 0, 0x0A), radio::rib_nack);
  EXPECT_EQ(result(), radio::rib_nack);
  EXPECT_FALSE(radio().keyed());
  EXPECT_EQ(radio().frequency(), 0xAF80);
  // Still 31 - 20 from the accepted frame; the refused one carried VCO 0 and would have given 31.
  EXPECT_EQ(radio().softpot()->vco_attenuation(), 11);
  EXPECT_FALSE(radio().audio_path());
  // The streamed part is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  EXPECT_TRUE(lines.empty()) << lines.front();
}

// A trainee's session as the alignment screens and softpot programming send
// it: every change is one line, a repeat of the same setting none.
TEST_F(SimAlignment, PrintsOneLinePerChange) {
  // VCO screen: enter, key, step the attenuation, dekey, leave.
  EXPECT_EQ(radio::set_mode(r, 0x20), 0);
  // The first softpot frame prints every value because there is none to compare with; later frames
  // print just what differs.
  EXPECT_EQ(pot(r, 0xAA, 20, 9, 0x88, 127), 0);
  EXPECT_EQ(radio::set_frequency(r, 0xAF80), 0);
  // All zeros, yet it prints, being the first audio path the radio is given. The same call after
  // keying is a repeat and prints nothing.
  EXPECT_EQ(radio::set_audio_path(r, 0, 0, 0), 0);
  EXPECT_EQ(radio::set_mode(r, 0x40), 0);
  EXPECT_EQ(pot(r, 0xAA, 19, 9, 0x88, 127), 0);
  EXPECT_EQ(radio::set_audio_path(r, 0, 0, 0), 0);
  EXPECT_EQ(radio::set_mode(r, 0x20), 0);
  EXPECT_EQ(pot(r, 0xA8, 19, 9, 0x88, 127),
            0);  // the baseline frame: only the control byte differs
  // Phase screen, keyed.
  EXPECT_EQ(pot(r, 0xA8, 19, 9, 0x58, 127), 0);
  // Sent before keying, so that the TX ON line names the phase pot instead of the VCO.
  EXPECT_EQ(radio::set_audio_path(r, 1, 0, 0x30), 0);
  EXPECT_EQ(radio::set_mode(r, 0x48), 0);
  EXPECT_EQ(radio::set_audio_path(r, 0, 0, 0), 0);
  EXPECT_EQ(radio::set_mode(r, 0x20), 0);
  // Volume screen.
  EXPECT_EQ(pot(r, 0x00, 19, 0x58, 0x58, 127), 0);
  // The word 0xAF80 without its top bit: the same 9.5 MHz offset, now from 851.0125, so 860.5125
  // on the receive side.
  EXPECT_EQ(radio::set_frequency(r, 0x2F80), 0);
  EXPECT_EQ(pot(r, 0x00, 19, 0x58, 0x58, 0), 0);
  EXPECT_EQ(pot(r, 0xA8, 19, 9, 0x58, 0), 0);
  // Program softpots.
  EXPECT_EQ(radio::prepare_radio(r), 0);
  // Blocks are accepted only between prepare_radio and finish_radio; the same kind of write after
  // finish_radio returns rib_no_prog and prints a REFUSED line.
  EXPECT_EQ(write_block(0x020, 16), 0);
  EXPECT_EQ(write_block(0x1D0, 16), 0);
  EXPECT_EQ(radio::finish_radio(r), 0);
  EXPECT_EQ(write_block(0x0A8, 40), radio::rib_no_prog);  // outside a pass
  EXPECT_EQ(result(), radio::rib_no_prog);

  const std::vector<std::string> want = {
      "SOFTPOT VCO 11, PHASE 7, DATA 7, VOLUME 128, RX AUDIO CLOSED",
      "FREQUENCY 815.5125 MHz (transmit)",
      "AUDIO NORMAL (0, 0, 0x00)",
      "TX ON 815.5125 MHz, VCO 11",
      "SOFTPOT VCO 12",
      "TX OFF",
      "SOFTPOT PHASE 10",
      "AUDIO PHASE TONE (1, 0, 0x30)",
      "TX ON 815.5125 MHz, PHASE 10",
      "AUDIO NORMAL (0, 0, 0x00)",
      "TX OFF",
      "SOFTPOT RX AUDIO OPEN",
      "FREQUENCY 860.5125 MHz (receive)",
      "SOFTPOT VOLUME 255",
      "SOFTPOT RX AUDIO CLOSED",
      "PROGRAMMING PASS OPEN",
      "PROGRAM block at 0x020, 16 bytes",
      "PROGRAM block at 0x1D0, 16 bytes",
      "PROGRAMMING PASS CLOSED",
      "PROGRAM REFUSED block at 0x0A8, 40 bytes",
  };
  // Comparing the whole list also catches a line too many, such as one printed for a repeated
  // setting.
  EXPECT_EQ(lines, want);
}

TEST_F(SimAlignment, TxOnNamesThePotOfTheAudioPath) {
  struct Case {
    uint8_t hi, lo, d, mode;
    const char* want;
  };
  EXPECT_EQ(radio::set_frequency(r, 0xDEE0), 0);
  EXPECT_EQ(pot(r, 0xA8, 20, 9, 0x8A, 127), 0);  // phase 7, data 5
  // DTMF, DATA and HIGH SPEED all show the data pot, the low nibble: 15 - 0xA = 5. The two paths
  // starting 1, 0 differ in their last byte alone, so that byte takes part in choosing the name.
  const Case cases[] = {
      {3, 0, 0x0A, 0x48, "TX ON 824.9875 MHz, DTMF 5"},
      {2, 0, 0x0C, 0x40, "TX ON 824.9875 MHz, DATA 5"},
      {1, 0, 0x02, 0x48, "TX ON 824.9875 MHz, HIGH SPEED 5"},
      {1, 0, 0x30, 0x48, "TX ON 824.9875 MHz, PHASE 7"},
      {0, 0, 0x00, 0x40, "TX ON 824.9875 MHz, VCO 11"},
      {5, 1, 0x22, 0x40, "TX ON 824.9875 MHz"},  // a path of no known signal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(radio::set_audio_path(r, c.hi, c.lo, c.d), 0);
    // Drops the AUDIO line that setting the path has just printed.
    lines.clear();
    EXPECT_EQ(radio::set_mode(r, c.mode), 0);
    // Dekeying lets the next row start from an unkeyed radio, so its keying is a change and prints
    // TX ON again.
    EXPECT_EQ(radio::set_mode(r, 0x20), 0);
    EXPECT_EQ(lines, (std::vector<std::string>{c.want, "TX OFF"}));
  }
}

TEST(SimMonitor, LinesOfUnusualStates) {
  sim::AlignmentState keyed;
  keyed.mode = 0x40;
  sim::AlignmentState odd_mode;
  odd_mode.mode = 0x10;
  sim::AlignmentState path;
  // The first two numbers printed are the high and low bytes of the word: 0x0501 becomes 5, 1.
  path.audio = sim::AudioPath{0x0501, 0x22};
  sim::AlignmentState high_vco;
  // VCO 0x3F is above 31, the largest value that can be inverted, so the raw register is printed.
  // Mode 0x11 is neither 9 nor 0x58 and is shown as a number.
  high_vco.softpot = sim::Softpot{0x2AA8, 0x3F, 0x11, 0xFF, 0xFF};
  sim::AlignmentState off_raster;
  off_raster.frequency.word = 0x0001;
  using K = sim::Event::Kind;
  struct Case {
    // Holds the kind, the state before and the state after. An empty {} before stands for the
    // power-on state, which is why odd_mode prints TX OFF only when it follows keyed.
    sim::Event e;
    const char* want;
  };
  const Case cases[] = {
      {{K::mode, keyed, odd_mode}, "MODE 0x10, TX OFF"},
      {{K::mode, {}, odd_mode}, "MODE 0x10"},
      {{K::mode, {}, keyed}, "TX ON 851.0125 MHz"},  // no softpot frame yet
      {{K::audio, {}, path}, "AUDIO (5, 1, 0x22)"},
      {{K::softpot, {}, high_vco},
       "SOFTPOT VCO register 0x3F, PHASE 0, DATA 0, VOLUME 0, MODE 0x11"},
      {{K::frequency, {}, off_raster}, "FREQUENCY 851.01328125 MHz (receive)"},
      {{K::softpot, high_vco,
        [&] {
          auto s = high_vco;
          // Changes bit 1 of the control byte. Bit 2 would not do here, as it is part of the phase
          // value and would print.
          s.softpot->address = 0x2AAA;  // the control byte alone
          return s;
        }()},
       ""},
  };
  for (const auto& c : cases) EXPECT_EQ(sim::describe(c.e), c.want);
}

}  // namespace
