// The alignment screens with the transmitter on, against the simulated radio
// on virtual time: the keyed time-out, a radio failure while keyed, dekeys
// that fail or go unconfirmed, every way out, and the keyed marker in the home.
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
