// The alignment screens against the simulated radio on virtual time: what
// each key sends, frequency and bandsplit changes while keyed, clamping, the
// squelch of the volume screen, the receive steps and the printout.
#include <gtest/gtest.h>

#include "alignment_fixture.hpp"
#include "frames.hpp"

using namespace align_fixture;

namespace {

// The receive word of 860.5125 MHz: 380 steps of 25 kHz above 851.0125.
constexpr uint16_t channel_word_rx_860() { return 380 * 32; }

void set_vco(codeplug::State& cp, int v) {
  // The table is indexed by bandsplit number, so the loop runs from 1 to 4 and leaves slot 0
  // alone. Each slot gets its own value, which lets a check tell whose value it sees: v = 0 gives
  // 1, 2, 3, 4.
  for (int k = 1; k <= 4; ++k) cp.cur_rab.vco[k] = static_cast<int16_t>(v + k);
}

}  // namespace

TEST(AlignVco, EnteringSetsTheRadioAndDrawsTheForm) {
  VirtualPc pc;
  to_service(pc, " 2.0 ",
             [](codeplug::State& cp) {
               set_vco(cp, 10);  // 11, 12, 13, 14
               // Differs from the current value 11, so the form cannot pass by showing the current
               // value on the ORIGINAL line.
               cp.orig_rab.vco[1] = 7;
             })
      .checkpoint([&] { pc.radio->clear_log(); })
      .fn(2)
      .checkpoint([&] {
        EXPECT_EQ(pc.text(2, 5, 12), "SERVICE:VCO ");
        EXPECT_EQ(pc.work_row(4).substr(0, 75),
                  " BANDSPLIT NUMBER(1 - 4)..........1          TRANSMITTER IS...........OFF  ");
        EXPECT_EQ(pc.work_text(2, 5, 41), "FREQUENCY(806.0125 - 824.9875)...806.0125");
        EXPECT_EQ(pc.work_text(46, 5, 27), "ORIGINAL ATTENUATION IS..7 ");
        EXPECT_EQ(pc.work_text(2, 6, 35), "VCO ATTENUATION (0-31)...........11");
        EXPECT_EQ(pc.work_text(2, 15, 47), "PRESS TAB, ENTER, OR shift TAB TO SELECT FIELDS");
        EXPECT_EQ(pc.text(42, 2, 25), "Type in Desired Value, OR");
        EXPECT_TRUE(pc.shows_legend(6));
        // The scale starts at column 26 with one place per attenuation step, so 11 puts the marker
        // at column 37.
        EXPECT_EQ(pc.ch(26 + 11, 17), 0xB1);  // the marker at the value
        // Mode 0x20, the VCO live frame, the transmit frequency.
        EXPECT_EQ(opcodes(pc), (std::vector<uint8_t>{op_mode, op_softpot, op_freq}));
        EXPECT_EQ(pc.radio->mode(), 0x20);
        // An ASSERT because the next lines dereference the frame. On failure it leaves only this
        // checkpoint's lambda, not the whole test.
        ASSERT_TRUE(pc.radio->softpot());
        EXPECT_EQ(pc.radio->softpot()->control(), 0xAA);
        EXPECT_EQ(pc.radio->softpot()->vco_attenuation(), 11);
        // 806.0125 is the bottom of the transmit range, so no channel steps are added and 0x8000
        // stands alone. The receive words checked further down do not have that bit: 860.5125 is
        // 380 * 32 = 12160.
        EXPECT_EQ(pc.radio->frequency(), 0x8000);
      });
  pc.run();
  // Expectations inside checkpoints count only if the script reaches them. Without this check, a
  // screen that stopped taking keys early could skip them and still pass.
  ASSERT_TRUE(pc.keys.script_done());
}

TEST(AlignVco, F6KeysAndDekeysWithTheRadioFollowing) {
  VirtualPc pc;
  // Length of the command log at the last point of interest; opcodes(pc, mark) then yields just
  // what was sent after it. The checkpoints capture it by reference and move it on, so it has to
  // live until run() returns.
  std::size_t mark = 0;
  to_service(pc)
      .fn(2)
      .checkpoint([&] { mark = pc.radio->commands().size(); })
      .fn(6)
      .checkpoint([&] {
        EXPECT_EQ(tx_field(pc), "ON ");
        EXPECT_TRUE(pc.radio->keyed());
        EXPECT_EQ(pc.radio->mode(), 0x40);
        EXPECT_EQ(pc.radio->audio_path(), (sim::AudioPath{0x0000, 0}));
        // Unkeyed: the live frame and the frequency go first.
        EXPECT_EQ(opcodes(pc, mark),
                  (std::vector<uint8_t>{op_softpot, op_freq, op_audio, op_mode}));
        EXPECT_TRUE(pc.app->ui.tx_timer.running);
        mark = pc.radio->commands().size();
      })
      .fn(6)
      .checkpoint([&] {
        EXPECT_EQ(tx_field(pc), "OFF");
        EXPECT_FALSE(pc.radio->keyed());
        // Dekeying sends neither the live frame nor the frequency again, only the audio path and
        // then the mode.
        EXPECT_EQ(opcodes(pc, mark), (std::vector<uint8_t>{op_audio, op_mode}));
        EXPECT_FALSE(pc.app->ui.tx_timer.running);
      });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
  EXPECT_EQ(pc.beeps(), 0);
}

TEST(AlignScreens, KeyingSendsEachScreensAudioPathAndMode) {
  struct Case {
    const char* version;
    int menu_key;
    uint16_t audio_address;
    uint8_t audio, mode;
  } cases[] = {
      {" 2.0 ", 2, 0x0000, 0x00, 0x40},  // VCO
      {" 2.0 ", 3, 0x0100, 0x30, 0x48},  // phase
      {" 2.0 ", 5, 0x0300, 0x0A, 0x48},  // Tx DTMF
      {" 2.0 ", 6, 0x0100, 0x02, 0x48},  // Tx high speed
      {" 2.0 ", 7, 0x0200, 0x0C, 0x40},  // Tx connect tone
      {" 1.0 ", 5, 0x0200, 0x0C, 0x40},  // Tx data
  };
  for (const auto& c : cases) {
    VirtualPc pc;
    to_service(pc, c.version).fn(c.menu_key).fn(6).checkpoint([&] {
      EXPECT_EQ(pc.radio->audio_path(), (sim::AudioPath{c.audio_address, c.audio})) << c.menu_key;
      EXPECT_EQ(pc.radio->mode(), c.mode) << c.menu_key;
      EXPECT_EQ(tx_field(pc), "ON ") << c.menu_key;
    });
    // The checkpoints hold references to this iteration's c and pc, so the script has to run
    // before the loop moves on.
    pc.run();
    ASSERT_TRUE(pc.keys.script_done()) << c.menu_key;
  }
}

// A plus sign before a number is the number's own; a lone "+" beeps.
TEST(AlignScreens, APlusSignIsTheNumbersOwn) {
  struct Case {
    std::string typed;
    int sent;  // the VCO attenuation the radio has afterwards
    int beeps;
  } cases[] = {{"+5", 5, 0}, {"+", 12, 1}};
  for (const auto& c : cases) {
    VirtualPc pc;
    // Filled in by a checkpoint, not here: the keys are only queued while the script is built, and
    // a count taken now would miss the beeps made on the way to the field.
    int beeps = 0;
    // The starting value 12 is neither typed nor a default to confuse with 5: after "+5" the radio
    // must have 5, after the refused "+" it must still have 12.
    auto& k = to_service(pc, " 2.0 ", [](codeplug::State& cp) { cp.cur_rab.vco[1] = 12; })
                  .fn(2)
                  .tab()
                  .tab()
                  .checkpoint([&] { beeps = pc.beeps(); });
    type(k, c.typed).enter().checkpoint([&] {
      EXPECT_EQ(pc.radio->softpot()->vco_attenuation(), c.sent) << c.typed;
      EXPECT_EQ(pc.beeps(), beeps + c.beeps) << c.typed;
    });
    pc.run();
    ASSERT_TRUE(pc.keys.script_done()) << c.typed;
  }
}

TEST(AlignScreens, FrequencyOrBandsplitChangeWhileKeyedDekeysFirst) {
  // Phase screen: a typed frequency.  VCO screen: Up on the bandsplit.
  struct Case {
    int menu_key;
    std::string typed;  // empty: Up instead
    // Up moves from bandsplit 1 to 2, which starts 4.75 MHz higher: 806.0125 + 4.75 = 810.7625.
    double old_mhz, new_mhz;
  } cases[] = {{3, "810.0125", 815.5125, 810.0125}, {2, "", 806.0125, 810.7625}};
  for (const auto& c : cases) {
    VirtualPc pc;
    auto& k =
        to_service(pc).fn(c.menu_key).fn(6).checkpoint([&] { ASSERT_TRUE(pc.radio->keyed()); });
    if (c.typed.empty())
      k.ext(scan::up);
    else
      type(k, c.typed).enter();
    // The order is dekey, warn, wait for a key, tune. Here the warning is still up, so the radio
    // must be off the air and yet on the old frequency; the space below lets the change go
    // through.
    k.checkpoint([&] {
       EXPECT_TRUE(pc.shows("Your radio will be DEKEYED when you change the")) << c.menu_key;
       EXPECT_FALSE(pc.radio->keyed()) << "dekeyed before the warning";
       EXPECT_NEAR(pc.radio->frequency_mhz(), c.old_mhz, 1e-6) << "tuned only after it";
     })
        .keys(" ")
        .checkpoint([&] {
          EXPECT_EQ(tx_field(pc), "OFF");
          EXPECT_NEAR(pc.radio->frequency_mhz(), c.new_mhz, 1e-6) << c.menu_key;
          EXPECT_FALSE(pc.app->ui.tx_timer.running);
        });
    pc.run();
    ASSERT_TRUE(pc.keys.script_done()) << c.menu_key;
  }
}

TEST(AlignVco, BandsplitValuesKeptPerBandsplitAcrossVisits) {
  VirtualPc pc;
  // Starting values are 1 to 4. The two Tabs pass the bandsplit and frequency fields to reach the
  // attenuation.
  auto& k = to_service(pc, " 2.0 ", [](codeplug::State& cp) { set_vco(cp, 0); }).fn(2).tab().tab();
  type(k, "20").enter();        // bandsplit 1: 20; on to the bandsplit field
  k.ext(scan::up).tab().tab();  // bandsplit 2
  type(k, "25").enter();
  // Stepping back must bring up the 20 typed earlier, both on the form and in the radio, and not
  // carry over bandsplit 2's 25.
  k.ext(scan::down)  // back to bandsplit 1
      .checkpoint([&] {
        EXPECT_EQ(pc.work_text(35, 4, 1), "1");
        EXPECT_EQ(pc.work_text(35, 5, 8), "806.0125");
        EXPECT_EQ(pc.work_text(35, 6, 2), "20");
        EXPECT_EQ(pc.radio->softpot()->vco_attenuation(), 20);
      });
  // No bandsplit 5: a beep, bandsplit 1 stays, and until an entry is
  // accepted Tab and F10 do nothing.
  type(k, "5").enter().tab().fn(10).checkpoint([&] {
    EXPECT_EQ(pc.work_text(35, 4, 1), "1");
    EXPECT_EQ(pc.text(2, 5, 12), "SERVICE:VCO ");
  });
  type(k, "2").enter();  // accepted (the same text again would not be checked at all)
  // F10 returns to the Service menu and F2 opens the screen afresh. The typed values must survive
  // that in the codeplug, and the form starts again on bandsplit 1.
  k.fn(10).fn(2).checkpoint([&] {
    EXPECT_EQ(pc.app->cp.cur_rab.vco[1], 20);
    EXPECT_EQ(pc.app->cp.cur_rab.vco[2], 25);
    EXPECT_EQ(pc.work_text(35, 4, 1), "1");
    EXPECT_EQ(pc.work_text(35, 6, 2), "20");
  });
  // A typed frequency picks its bandsplit and that bandsplit's value.
  k.tab();
  // A receive frequency is taken as its transmit partner 45 MHz lower: 860.5125 - 45 = 815.5125,
  // which lies in bandsplit 3. That bandsplit was never edited, so it still shows its starting
  // value 3; the blank after it proves that no digit of the earlier 20 is left.
  type(k, "860.5125").enter().checkpoint([&] {
    EXPECT_EQ(pc.work_text(35, 5, 8), "815.5125");
    EXPECT_EQ(pc.work_text(35, 4, 1), "3");
    EXPECT_EQ(pc.work_text(35, 6, 2), "3 ");
  });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
}

TEST(AlignScreens, OutOfRangeAttenuationIsClampedWithWarning5) {
  struct Case {
    int menu_key;
    // Two on the VCO screen, which has a bandsplit field ahead of the frequency; one on the
    // others.
    int tabs;  // from the first field to the attenuation
    std::string typed, shown;
    int col;
    // Picks the raw field out of the live frame. These fields run opposite to the attenuation, so
    // each maximum (31, 255 or 15) is sent as 0. Phase and Tx DTMF share phase_data, in the high
    // and low four bits.
    std::function<int(const sim::Softpot&)> sent;
    int want;
  } cases[] = {
      {2, 2, "45", "31", 35, [](const sim::Softpot& s) { return s.vco; }, 0},
      {4, 1, "300", "255", 35, [](const sim::Softpot& s) { return s.volume; }, 0},
      {5, 1, "16", "15", 35, [](const sim::Softpot& s) { return s.phase_data & 0x0F; }, 0},
      {3, 1, "20", "15", 35, [](const sim::Softpot& s) { return s.phase_data >> 4; }, 0},
  };
  for (const auto& c : cases) {
    VirtualPc pc;
    auto& k = to_service(pc).fn(c.menu_key);
    for (int i = 0; i < c.tabs; ++i) k.tab();
    int beeps = 0;
    k.checkpoint([&] { beeps = pc.beeps(); });
    type(k, c.typed).enter().checkpoint([&] {
      EXPECT_TRUE(pc.shows("You entered a value greater than the maximum.")) << c.typed;
      EXPECT_EQ(pc.beeps(), beeps + 1) << c.typed;
    });
    // The warning waits for a key; the form and the radio are looked at once it is gone.
    k.keys(" ").checkpoint([&] {
      // The VCO form's bandsplit line pushes the attenuation down one row.
      const int row = c.menu_key == 2 ? 6 : 5;
      int col = 0;
      for (int x = 1; x <= 60; ++x)
        if (pc.work_text(x, row, static_cast<int>(c.shown.size())) == c.shown) col = x;
      EXPECT_NE(col, 0) << c.typed << "\n" << pc.dump();
      ASSERT_TRUE(pc.radio->softpot());
      EXPECT_EQ(c.sent(*pc.radio->softpot()), c.want) << c.typed;
    });
    pc.run();
    ASSERT_TRUE(pc.keys.script_done()) << c.typed;
  }
}

TEST(AlignVolume, HelpSquelchesAndEscLeavesTheReceiverClosed) {
  VirtualPc pc;
  // Status messages are gone again by the time a checkpoint runs, so status_frame searches the
  // recorded frames. Recording has to be on before the script runs.
  pc.display.recording = true;
  to_service(pc)
      .fn(4)
      .checkpoint([&] {
        EXPECT_TRUE(pc.radio->softpot()->rx_audio_open());
        EXPECT_EQ(pc.radio->frequency(), channel_word_rx_860());
      })
      .fn(1)
      .checkpoint([&] {
        EXPECT_NE(testing_support::status_frame(pc, "Squelching radio."), nullptr);
        EXPECT_FALSE(pc.radio->softpot()->rx_audio_open());
        EXPECT_EQ(pc.radio->softpot()->control(), 0xA8);
      })
      .esc()
      .checkpoint([&] {
        // Esc goes from the help straight to the main menu, past the volume screen. Nothing on
        // that way may open the receiver again.
        EXPECT_EQ(pc.text(2, 5, 9), "MAIN MENU");
        EXPECT_FALSE(pc.radio->softpot()->rx_audio_open());
        EXPECT_EQ(pc.radio->mode(), 0x20);
      });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
}

TEST(AlignScreens, RejectedEntryBlocksOnlyItsOwnKeyOnTransmitScreens) {
  VirtualPc pc;
  auto& k = to_service(pc).fn(3).tab();  // phase: the attenuation field
  // The first Tab submits the "A" and is used up by the refusal; the second one moves on. The
  // bandsplit field is stricter: there Tab and F10 stay blocked until an entry is accepted.
  type(k, "A").tab().checkpoint([&] {
    EXPECT_EQ(pc.text(42, 2, 25), "Type In Desired Value, OR") << "still on the attenuation";
  });
  // Comparing 22 characters is enough, as the last one differs: a full stop here, a comma in the
  // attenuation's prompt.
  k.tab().checkpoint([&] { EXPECT_EQ(pc.text(42, 2, 22), "Type In Desired Value."); });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
}

TEST(AlignScreens, NoMemoryForTheTablesLeavesWithoutARadioCommand) {
  VirtualPc pc;
  to_service(pc)
      .checkpoint([&] {
        pc.radio->clear_log();
        // With the budget equal to what is already in use, the next allocation fails. It is set
        // once the Service menu is up, so the failure falls on F2.
        pc.memory.set_budget(pc.memory.in_use());
      })
      .fn(2)
      .checkpoint([&] {
        EXPECT_EQ(pc.text(2, 5, 8), "SERVICE ");
        EXPECT_TRUE(pc.shows("F2  - VCO Alignment"));
        // The tables must be obtained before the first command goes out, or the radio would be
        // left set up for a screen that never opened.
        EXPECT_TRUE(pc.radio->commands().empty());
      });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
}

TEST(AlignVolume, ReceiveFrequenciesAndTheStepLimits) {
  VirtualPc pc;
  auto& k = to_service(pc).fn(4);
  // The reverse of the transmit screens: a transmit frequency is raised by 45 MHz, 815.5125 + 45 =
  // 860.5125.
  type(k, "815.5125").enter().checkpoint([&] {
    EXPECT_EQ(pc.work_text(35, 4, 8), "860.5125");
    EXPECT_EQ(pc.radio->frequency(), 380 * 32);
  });
  k.ext(scan::shift_tab);
  // 840 lies between the two bands and is moved up to the lowest receive frequency, whereas 800
  // below is refused with a beep and leaves the field as it was.
  type(k, "840").enter().checkpoint([&] { EXPECT_EQ(pc.work_text(35, 4, 8), "851.0125"); });
  k.ext(scan::shift_tab);
  int beeps = 0;
  k.checkpoint([&] { beeps = pc.beeps(); });
  type(k, "800").enter().checkpoint([&] {
    EXPECT_EQ(pc.beeps(), beeps + 1);
    EXPECT_EQ(pc.work_text(35, 4, 8), "851.0125");
  });
  type(k, "851.0375").enter();  // accepted: the entry block ends, on to the attenuation
  // 255 is the top of the range, so Up changes nothing and beeps. That is the second beep since
  // the baseline; the refused 800 made the first.
  type(k, "255").enter().ext(scan::up).checkpoint([&] {
    EXPECT_EQ(pc.work_text(35, 5, 3), "255");
    EXPECT_EQ(pc.beeps(), beeps + 2);
    EXPECT_EQ(pc.radio->softpot()->volume, 0);
    // Unlike the VCO scale, this one squeezes several values into a place: 255 sits at column 26 +
    // 30 = 56.
    EXPECT_EQ(pc.ch(26 + 30, 17), 0xB1);  // the marker on the scale's last drawn place
  });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
}

TEST(AlignScreens, F9PrintsWithTheTransmitterOffAndTheReceiverSquelchedMeanwhile) {
  VirtualPc pc;
  pc.display.recording = true;
  to_service(pc)
      .fn(2)
      .fn(6)
      .checkpoint([&] { EXPECT_TRUE(pc.radio->keyed()); })
      .fn(9)
      .checkpoint([&] {
        // Printing does not key the transmitter again afterwards. The receiver is treated
        // differently: on the volume screen below it is squelched for the printout and then opened
        // again.
        EXPECT_FALSE(pc.radio->keyed());
        EXPECT_EQ(tx_field(pc), "OFF");
        ASSERT_EQ(pc.printer.jobs.size(), 1u);
        EXPECT_NE(pc.printer.jobs[0].find("VCO ATTENUATION (0-31)"), std::string::npos);
        EXPECT_TRUE(pc.shows_legend(6));
      })
      .fn(10)
      .fn(4)
      .fn(9)
      .checkpoint([&] {
        EXPECT_NE(testing_support::status_frame(pc, "Squelching radio."), nullptr);
        EXPECT_NE(testing_support::status_frame(pc, "Unsquelching radio."), nullptr);
        EXPECT_TRUE(pc.radio->softpot()->rx_audio_open());
        ASSERT_EQ(pc.printer.jobs.size(), 2u);
        EXPECT_NE(pc.printer.jobs[1].find("VOLUME"), std::string::npos) << pc.printer.jobs[1];
        EXPECT_TRUE(pc.shows_legend(5));
      });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
}
