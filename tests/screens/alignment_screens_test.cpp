// The alignment screens against the simulated radio on virtual time: what
// each key sends, keying and the time-out, frequency and bandsplit changes
// while keyed, clamping, the squelch of the volume screen, and a radio
// failure with the transmitter on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "alignment_fixture.hpp"
#include "frames.hpp"
#include "platform/posix/shutdown.hpp"

using namespace align_fixture;
using sim::Fault;
namespace fs = std::filesystem;

namespace {

// A field's text replaced by typing: Del clears it first.
platform::ScriptKeyboard& type(platform::ScriptKeyboard& k, const std::string& text) {
  for (int i = 0; i < 8; ++i) k.ext(scan::del);
  return k.keys(text);
}

// The receive word of 860.5125 MHz: 380 steps of 25 kHz above 851.0125.
constexpr uint16_t channel_word_rx_860() { return 380 * 32; }

std::string tx_field(const VirtualPc& pc) { return pc.work_text(71, 4, 3); }

void set_vco(codeplug::State& cp, int v) {
  for (int k = 1; k <= 4; ++k) cp.cur_rab.vco[k] = static_cast<int16_t>(v + k);
}

// A screen shown while recording had a status line (1 or 2) say text.
bool showed_status(const VirtualPc& pc, int status_line, const std::string& text) {
  return std::any_of(pc.display.frames.begin(), pc.display.frames.end(), [&](const auto& f) {
    std::string line;
    for (int col = 41; col < 41 + static_cast<int>(text.size()); ++col)
      line += static_cast<char>(f.at(col, 2 + status_line).ch);
    return line == text;
  });
}

}  // namespace

TEST(AlignVco, EnteringSetsTheRadioAndDrawsTheForm) {
  VirtualPc pc;
  to_service(pc, " 2.0 ",
             [](codeplug::State& cp) {
               set_vco(cp, 10);  // 11, 12, 13, 14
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
        EXPECT_EQ(pc.ch(26 + 11, 17), 0xB1);  // the marker at the value
        // Mode 0x20, the VCO live frame, the transmit frequency.
        EXPECT_EQ(opcodes(pc), (std::vector<uint8_t>{op_mode, op_softpot, op_freq}));
        EXPECT_EQ(pc.radio->mode(), 0x20);
        ASSERT_TRUE(pc.radio->softpot());
        EXPECT_EQ(pc.radio->softpot()->control(), 0xAA);
        EXPECT_EQ(pc.radio->softpot()->vco_attenuation(), 11);
        EXPECT_EQ(pc.radio->frequency(), 0x8000);
      });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
}

TEST(AlignVco, F6KeysAndDekeysWithTheRadioFollowing) {
  VirtualPc pc;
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
    pc.run();
    ASSERT_TRUE(pc.keys.script_done()) << c.menu_key;
  }
}

TEST(AlignScreens, ThreeMinutesKeyedTimeOut) {
  VirtualPc pc;
  int beeps = 0;
  to_service(pc)
      .fn(5)  // Tx DTMF
      .fn(6)
      .idle_ms(179'000)
      .checkpoint([&] {
        EXPECT_TRUE(pc.radio->keyed()) << "not before three minutes";
        EXPECT_FALSE(pc.shows("The Time Out Timer Has Expired."));
      })
      .idle_ms(2'000)
      .checkpoint([&] {
        EXPECT_FALSE(pc.radio->keyed());
        EXPECT_EQ(tx_field(pc), "OFF");
        EXPECT_EQ(pc.text(11, 9, 27), "                    WARNING");
        EXPECT_EQ(pc.text(11, 10, 40), "         The Time Out Timer Has Expired.");
        EXPECT_EQ(pc.text(11, 11, 37), "         Your radio has been dekeyed.");
        EXPECT_EQ(pc.text(14, 18, 28), "     PRESS <F10> TO EXIT    ");
      })
      .checkpoint([&] { beeps = pc.beeps(); })
      .fn(5)
      .enter()
      .fn(1)
      .keys("n")
      .checkpoint([&] {
        EXPECT_TRUE(pc.shows("The Time Out Timer Has Expired."));
        EXPECT_EQ(pc.beeps(), beeps + 2) << "F5 and Enter beep; F1 and N are taken and do nothing";
      })
      .fn(10)
      .checkpoint([&] {
        EXPECT_FALSE(pc.shows("The Time Out Timer Has Expired."));
        EXPECT_FALSE(pc.app->ui.tx_timer.running);
      });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
}

// Warning 5 open on a keyed screen: the time-out goes on counting, and when
// it runs out the warning closes, the radio is dekeyed and the time-out
// window shown, three minutes after the keying as on the screen itself.
TEST(AlignScreens, TheTimeOutRunsOnInAWarningOpenedWhileKeyed) {
  VirtualPc pc;
  int64_t keyed_at = 0;
  std::size_t mark = 0;
  auto& k = to_service(pc).fn(2).fn(6).checkpoint([&] {
    ASSERT_TRUE(pc.radio->keyed());
    keyed_at = pc.clock.now_us();
  });
  k.tab().tab();
  type(k, "45")
      .enter()
      .checkpoint([&] {
        EXPECT_TRUE(pc.shows("You entered a value greater than the maximum."));
        mark = pc.radio->commands().size();
      })
      .idle_ms(185'000)
      .checkpoint([&] {
        EXPECT_FALSE(pc.radio->keyed());
        EXPECT_FALSE(pc.shows("You entered a value greater than the maximum."));
        EXPECT_TRUE(pc.shows("The Time Out Timer Has Expired."));
        EXPECT_EQ(tx_field(pc), "OFF");
        // The dekey is the first frame at the three minutes; the clamped
        // value goes out to the radio once it is off.
        EXPECT_EQ(opcodes(pc, mark), (std::vector<uint8_t>{op_audio, op_mode, op_softpot}));
        EXPECT_EQ(pc.radio->softpot()->vco_attenuation(), 31);
        const int64_t off_at = pc.radio->commands()[mark + 1].at_us;
        EXPECT_GE(off_at - keyed_at, 180'000'000);
        EXPECT_LT(off_at - keyed_at, 181'000'000);
      })
      .fn(10)
      .checkpoint([&] {
        EXPECT_FALSE(pc.shows("The Time Out Timer Has Expired."));
        EXPECT_EQ(pc.text(2, 5, 12), "SERVICE:VCO ");
        EXPECT_FALSE(pc.app->ui.tx_timer.running);
      });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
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
    int beeps = 0;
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
  auto& k = to_service(pc, " 2.0 ", [](codeplug::State& cp) { set_vco(cp, 0); }).fn(2).tab().tab();
  type(k, "20").enter();        // bandsplit 1: 20; on to the bandsplit field
  k.ext(scan::up).tab().tab();  // bandsplit 2
  type(k, "25").enter();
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
  k.fn(10).fn(2).checkpoint([&] {
    EXPECT_EQ(pc.app->cp.cur_rab.vco[1], 20);
    EXPECT_EQ(pc.app->cp.cur_rab.vco[2], 25);
    EXPECT_EQ(pc.work_text(35, 4, 1), "1");
    EXPECT_EQ(pc.work_text(35, 6, 2), "20");
  });
  // A typed frequency picks its bandsplit and that bandsplit's value.
  k.tab();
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
    int tabs;  // from the first field to the attenuation
    std::string typed, shown;
    int col;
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
    k.keys(" ").checkpoint([&] {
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
  type(k, "A").tab().checkpoint([&] {
    EXPECT_EQ(pc.text(42, 2, 25), "Type In Desired Value, OR") << "still on the attenuation";
  });
  k.tab().checkpoint([&] { EXPECT_EQ(pc.text(42, 2, 22), "Type In Desired Value."); });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
}

TEST(AlignScreens, RadioFailureWhileKeyedDekeysAndLeaves) {
  VirtualPc pc;
  std::size_t mark = 0;
  bool window = false;
  to_service(pc, " 2.0 ", [](codeplug::State& cp) { cp.cur_rab.vco[1] = 12; })
      .fn(2)
      .tab()
      .tab()
      .ext(scan::up)  // 13, sent and shown, not yet stored
      .fn(6)
      .checkpoint([&] {
        ASSERT_TRUE(pc.radio->keyed());
        pc.radio->inject({Fault::no_response, op_softpot});
        mark = pc.radio->commands().size();
      })
      .ext(scan::up)
      .checkpoint([&] {
        window = pc.shows("> NO RESPONSE <");
        EXPECT_FALSE(pc.radio->keyed()) << "dekeyed before the window waits";
      })
      .fn(10)
      .checkpoint([&] { EXPECT_EQ(pc.text(2, 5, 8), "SERVICE ") << "the screen is left"; });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
  EXPECT_TRUE(window);
  EXPECT_EQ(pc.app->cp.cur_rab.vco[1], 12) << "the value field is not stored";
  // The failed frame (five attempts), then one dekey, and nothing more: the
  // softpots are not restored.
  std::vector<uint8_t> want(5, op_softpot);
  want.insert(want.end(), {op_audio, op_mode});
  EXPECT_EQ(opcodes(pc, mark), want);
  EXPECT_EQ(pc.radio->mode(), 0x20);
}

TEST(AlignScreens, ADekeyThatFailsTooIsToldOnTheStatusLines) {
  VirtualPc pc;
  to_service(pc)
      .fn(3)
      .fn(6)
      .checkpoint([&] { pc.radio->inject({Fault::no_response}); })
      .ext(scan::up)  // the frequency field: Up beeps; then F6 to dekey
      .fn(6)
      .fn(10)
      .checkpoint([&] {
        EXPECT_EQ(pc.text(42, 4, 32), "RADIO MAY STILL BE TRANSMITTING!");
        EXPECT_EQ(pc.text(42, 5, 25), "Switch The Radio Off Now.");
        EXPECT_TRUE(pc.radio->keyed()) << "the radio heard nothing";
      });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
}

// A dekey whose command fails is one dekey sequence (the guard's), not the
// screen's followed by the guard's: the audio path once (five attempts),
// then the mode, which is what turns the transmitter off.
TEST(AlignScreens, AFailedDekeyIsOneSequence) {
  struct Case {
    const char* what;
    sim::FaultPlan fault;
    std::vector<uint8_t> frames;
    bool keyed_after;
  } cases[] = {
      {"the audio path fails", {Fault::no_response, op_audio}, {}, false},
      {"nothing answers", {Fault::no_response}, {}, true},
  };
  cases[0].frames.assign(5, op_audio);
  cases[0].frames.push_back(op_mode);
  cases[1].frames.assign(5, op_audio);
  cases[1].frames.insert(cases[1].frames.end(), 5, op_mode);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPc pc;
    std::size_t mark = 0;
    to_service(pc)
        .fn(3)
        .fn(6)
        .checkpoint([&] {
          ASSERT_TRUE(pc.radio->keyed());
          pc.radio->inject(c.fault);
          mark = pc.radio->commands().size();
        })
        .fn(6)
        .checkpoint([&] {
          EXPECT_TRUE(pc.shows("> NO RESPONSE <"));
          EXPECT_EQ(opcodes(pc, mark), c.frames);
          EXPECT_EQ(pc.radio->keyed(), c.keyed_after);
        })
        .fn(10);
    pc.run();
    ASSERT_TRUE(pc.keys.script_done());
  }
}

// The radio drops out while keyed: the failed command's guard dekey does
// not go through either.  Once the radio answers again the dekey is tried
// again 2 s after the last try, whether keys are read or the screen waits
// (a key read sooner is taken at once), and the status lines say the radio
// may be transmitting until it goes through.
TEST(AlignScreens, ADekeyNotConfirmedIsTriedAgainUntilItIs) {
  for (bool by_key : {false, true}) {
    SCOPED_TRACE(by_key ? "a key" : "waiting");
    VirtualPc pc;
    std::size_t mark = 0;
    auto& k = to_service(pc)
                  .fn(2)
                  .fn(6)
                  .tab()
                  .tab()
                  .checkpoint([&] { pc.radio->inject({Fault::no_echo}); })
                  .ext(scan::up)  // the live frame: no echo, nor for the dekey
                  .checkpoint([&] {
                    EXPECT_TRUE(pc.shows("> POWER FAULT <"));
                    EXPECT_EQ(pc.text(42, 4, 32), "RADIO MAY STILL BE TRANSMITTING!");
                    EXPECT_TRUE(pc.radio->keyed());
                    pc.radio->clear_faults();  // the radio is back
                    mark = pc.radio->commands().size();
                  });
    if (by_key)  // the key is taken at once; the dekey is tried again 2 s after the last try
      k.fn(10).checkpoint([&] { EXPECT_TRUE(pc.radio->keyed()); }).idle_ms(2'100);
    else
      k.idle_ms(1'900).checkpoint([&] { EXPECT_TRUE(pc.radio->keyed()); }).idle_ms(200);
    k.checkpoint([&] {
      EXPECT_FALSE(pc.radio->keyed());
      EXPECT_EQ(pc.radio->mode(), 0x20);
      EXPECT_EQ(opcodes(pc, mark), (std::vector<uint8_t>{op_mode, op_audio}));
      EXPECT_EQ(pc.radio->audio_path(), (sim::AudioPath{0x0000, 0}));
      EXPECT_NE(pc.text(42, 4, 32), "RADIO MAY STILL BE TRANSMITTING!");
    });
    pc.run();
    ASSERT_TRUE(pc.keys.script_done());
    const std::string log = pc.read_file(pc.drive('B') / "ALIGN" / "473CFR0815A001.LOG");
    EXPECT_NE(log.find("VCO dekey confirmed"), std::string::npos) << log;
  }
}

// Until the dekey goes through the status lines keep saying so, on any
// screen; at exit it is tried for up to 10 s more.
TEST(AlignScreens, AnUnconfirmedDekeyIsToldEverywhereAndTriedAtExit) {
  struct Case {
    int failing_frames;  // from the exit on; -1: the radio never answers
    bool keyed_after;
    int64_t min_us, max_us;  // how long the exit tries
  } cases[] = {{7, false, 2'000'000, 3'000'000}, {-1, true, 8'000'000, 10'000'000}};
  for (const auto& c : cases) {
    VirtualPc pc;
    to_service(pc)
        .fn(3)
        .fn(6)
        .tab()
        .checkpoint([&] { pc.radio->inject({Fault::no_echo}); })
        .ext(scan::up)
        .fn(10)  // the error window
        .checkpoint([&] {
          EXPECT_EQ(pc.text(2, 5, 8), "SERVICE ");
          EXPECT_EQ(pc.text(42, 4, 32), "RADIO MAY STILL BE TRANSMITTING!");
        })
        .fn(10)
        .idle_ms(2'100)
        .checkpoint([&] {
          EXPECT_EQ(pc.text(2, 5, 9), "MAIN MENU");
          EXPECT_EQ(pc.text(42, 4, 32), "RADIO MAY STILL BE TRANSMITTING!");
          EXPECT_EQ(pc.text(42, 5, 25), "Switch The Radio Off Now.");
          ASSERT_TRUE(pc.radio->keyed());
          pc.radio->clear_faults();
          pc.radio->inject({.fault = Fault::no_echo, .times = c.failing_frames});
          const int64_t t0 = pc.clock.now_us();
          pc.display.frames.clear();
          pc.display.recording = true;
          platform::run_shutdown();
          pc.display.recording = false;
          const int64_t took = pc.clock.now_us() - t0;
          // The warning stays up while the exit's tries go out, and they say to wait.
          EXPECT_FALSE(showed_status(pc, 1, "Dekeying the radio ..."));
          EXPECT_TRUE(showed_status(pc, 2, "Dekeying again ... please wait."));
          EXPECT_EQ(pc.radio->keyed(), c.keyed_after);
          EXPECT_GE(took, c.min_us);
          EXPECT_LT(took, c.max_us);
        });
    pc.run();
    ASSERT_TRUE(pc.keys.script_done());
  }
}

TEST(AlignScreens, EveryWayOutWhileKeyedDekeysBeforeThePortGoesBack) {
  // The restorers of a program that ends (a signal, a critical-error abort):
  // the dekey runs before one registered earlier, as the serial port's is.
  {
    VirtualPc pc;
    bool keyed_when_port_restored = true;
    to_service(pc)
        .checkpoint(
            [&] { platform::on_shutdown([&] { keyed_when_port_restored = pc.radio->keyed(); }); })
        .fn(2)
        .fn(6)
        .checkpoint([&] {
          ASSERT_TRUE(pc.radio->keyed());
          platform::run_shutdown();
          EXPECT_FALSE(pc.radio->keyed());
        });
    pc.run();
    EXPECT_FALSE(keyed_when_port_restored);
    EXPECT_EQ(pc.radio->commands().back().opcode, op_mode);
  }
  // An error that escapes the screen (the run-time error screen follows).
  {
    VirtualPc pc;
    to_service(pc).fn(5).fn(6).checkpoint([&] {
      ASSERT_TRUE(pc.radio->keyed());
      throw std::runtime_error("bad thing");
    });
    EXPECT_THROW(pc.run(), std::runtime_error);
    EXPECT_FALSE(pc.radio->keyed());
  }
}

// While the radio may be transmitting a marker in the home says so; it goes
// when a dekey is confirmed, and stays while none is.
TEST(AlignScreens, AMarkerInTheHomeWhileKeyed) {
  VirtualPc pc;
  const auto marker = pc.home() / "TXKEYED.DTA";
  to_service(pc)
      .fn(2)
      .checkpoint([&] { EXPECT_FALSE(fs::exists(marker)) << "not keyed yet"; })
      .fn(6)
      .checkpoint([&] {
        ASSERT_TRUE(pc.radio->keyed());
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(marker)));
      })
      .fn(6)
      .checkpoint([&] { EXPECT_FALSE(fs::exists(marker)); })
      .fn(6)
      .checkpoint([&] { pc.radio->inject({Fault::no_echo}); })
      .fn(6)  // the dekey fails
      .fn(10)
      .checkpoint([&] {
        EXPECT_TRUE(pc.radio->keyed());
        EXPECT_TRUE(fs::exists(marker)) << "no dekey confirmed";
        pc.radio->clear_faults();
      })
      .idle_ms(2'100)
      .checkpoint([&] {
        EXPECT_FALSE(pc.radio->keyed());
        EXPECT_FALSE(fs::exists(marker)) << "the retry went through";
      });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
}

// A run that finds the marker (an earlier one was ended outright while keyed) dekeys the radio
// as soon as its port is open, before the title screen waits for a key, the status lines
// saying to wait while the dekey goes out.  The marker goes only with a dekey confirmed: one
// the radio does not answer keeps it, is told, and is tried again between the keys, which are
// taken all the same (the technician leaves at once).
TEST(AlignScreens, ARunThatFindsTheMarkerDekeysAtOnce) {
  for (bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "the radio answers" : "the radio does not answer");
    VirtualPc pc;
    const auto marker = pc.home() / "TXKEYED.DTA";
    pc.write_file(marker, "keyed\r\n");
    if (!answers) pc.radio->inject({Fault::no_response});
    pc.display.recording = true;
    pc.keys
        .checkpoint([&] {
          // At the title screen, before any key: the dekey went out.
          EXPECT_TRUE(pc.shows("Press Any Key To Continue"));
          const auto ops = opcodes(pc);
          ASSERT_GE(ops.size(), 2u);
          EXPECT_EQ(ops[0], op_audio);
          EXPECT_EQ(ops[answers ? 1 : wire::frame::attempts], op_mode);
          EXPECT_EQ(fs::exists(marker), !answers);
          EXPECT_TRUE(showed_status(pc, 1, "Dekeying the radio ..."))
              << "the status lines during the first try";
          if (answers) {
            EXPECT_EQ(pc.radio->mode(), 0x20);
            EXPECT_EQ(pc.text(42, 4, 36), "An earlier run left the radio keyed;");
            EXPECT_EQ(pc.text(42, 5, 18), "it is dekeyed now.");
          } else {
            EXPECT_EQ(pc.text(42, 4, 32), "RADIO MAY STILL BE TRANSMITTING!");
          }
          pc.radio->clear_log();
        })
        .keys(" ")
        .checkpoint([&] {
          EXPECT_TRUE(pc.shows("MAIN MENU"));
          EXPECT_EQ(pc.text(42, 4, 32) == "RADIO MAY STILL BE TRANSMITTING!", !answers);
          EXPECT_EQ(pc.text(42, 5, 18) == "it is dekeyed now.", answers);
        })
        .fn(10)
        .checkpoint([&] {
          // The keys are taken at once, not after another try of the dekey.
          EXPECT_TRUE(pc.shows("Are You Sure You Wish To Exit?"));
          EXPECT_TRUE(pc.radio->commands().empty());
          EXPECT_EQ(fs::exists(marker), !answers);
          pc.radio->clear_faults();  // the radio is back
        })
        .idle_ms(2'100)
        .checkpoint([&] {
          EXPECT_FALSE(fs::exists(marker)) << "a try between the keys went through";
          EXPECT_EQ(pc.radio->mode(), 0x20);
        })
        .keys("y");
    const auto r = pc.run();
    EXPECT_TRUE(r.program_returned);
    ASSERT_TRUE(pc.keys.script_done());
  }
}

TEST(AlignScreens, NoMemoryForTheTablesLeavesWithoutARadioCommand) {
  VirtualPc pc;
  to_service(pc)
      .checkpoint([&] {
        pc.radio->clear_log();
        pc.memory.set_budget(pc.memory.in_use());
      })
      .fn(2)
      .checkpoint([&] {
        EXPECT_EQ(pc.text(2, 5, 8), "SERVICE ");
        EXPECT_TRUE(pc.shows("F2  - VCO Alignment"));
        EXPECT_TRUE(pc.radio->commands().empty());
      });
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
}

TEST(AlignVolume, ReceiveFrequenciesAndTheStepLimits) {
  VirtualPc pc;
  auto& k = to_service(pc).fn(4);
  type(k, "815.5125").enter().checkpoint([&] {
    EXPECT_EQ(pc.work_text(35, 4, 8), "860.5125");
    EXPECT_EQ(pc.radio->frequency(), 380 * 32);
  });
  k.ext(scan::shift_tab);
  type(k, "840").enter().checkpoint([&] { EXPECT_EQ(pc.work_text(35, 4, 8), "851.0125"); });
  k.ext(scan::shift_tab);
  int beeps = 0;
  k.checkpoint([&] { beeps = pc.beeps(); });
  type(k, "800").enter().checkpoint([&] {
    EXPECT_EQ(pc.beeps(), beeps + 1);
    EXPECT_EQ(pc.work_text(35, 4, 8), "851.0125");
  });
  type(k, "851.0375").enter();  // accepted: the entry block ends, on to the attenuation
  type(k, "255").enter().ext(scan::up).checkpoint([&] {
    EXPECT_EQ(pc.work_text(35, 5, 3), "255");
    EXPECT_EQ(pc.beeps(), beeps + 2);
    EXPECT_EQ(pc.radio->softpot()->volume, 0);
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
