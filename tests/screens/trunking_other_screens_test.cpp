// Failsoft, subfleet and emergency screens: model differences, steps,
// refusals, and the stored codes shown as "?" that write-back keeps.
#include <gtest/gtest.h>

#include "trunking_fixture.hpp"

using namespace trunking_fixture;

namespace {

// Only the length of the label is used, never its text: 2 + 23 label characters puts the value at
// column 25. A wrong label here shows up as a shifted value, not as a missing label.
std::string failsoft_type(const TrunkPc& t) { return t.value(2, 5, "FAILSOFT...............", 11); }
std::string failsoft_chan(const TrunkPc& t) { return t.value(2, 6, "FAILSOFT CHANNEL.......", 8); }
// Row A, i = 0, is on work row 8. Nine cells hold the longest text, FLEETWIDE, so shorter values
// are compared with their trailing spaces.
std::string sub_row(const TrunkPc& t, int i) { return t.pc.work_text(21, 8 + i, 9); }

// Stored codes are 0 NONE, 1 BY FLEET and 2 BY SUBFLEET. Up adds one and wraps at the end of the
// model's own list: from 1, model 5 goes to 2, while model 6, which lists only 0 and 1, goes back
// to 0.
TEST(TrunkingFailsoft, TypeStepsPerModel) {
  struct Case {
    int model;
    uint8_t stored;
    uint8_t scan;
    std::string shown, after;
  } cases[] = {
      {5, 1, scan::up, "BY FLEET   ", "BY SUBFLEET"},
      {6, 1, scan::up, "BY FLEET   ", "NONE       "},
      {6, 0, scan::down, "NONE       ", "BY FLEET   "},
      {5, 0, scan::down, "NONE       ", "BY SUBFLEET"},
      {6, 2, scan::up, "???????????", "BY FLEET   "},  // BY SUBFLEET on a model without it
  };
  for (const auto& c : cases) {
    // Keys and checks are only queued until run(), so everything a lambda captures by reference
    // must still exist then. Here c and t do, because run() is called inside the loop body.
    TrunkPc t(codeplug_fixture::make_image(c.model),
              [&](codeplug::State& cp) { cp.rdb[1].failsoft_type = c.stored; });
    t.keys().fn(3);
    t.check([&] { EXPECT_EQ(failsoft_type(t), c.shown) << c.model; }).keys().tab();
    t.key(c.scan).check([&] { EXPECT_EQ(failsoft_type(t), c.after) << c.model; });
    t.pc.run();
  }
}

// Splinter channels count in steps of 0.025 MHz from 851.0000, which is channel 0. The typed
// 811.0000 is a transmit frequency, 45 MHz below its receive partner 856.0000, and (856 - 851) /
// 0.025 gives channel 200.
TEST(TrunkingFailsoft, ByFleetShowsTheStoredChannelAndTypedFrequenciesAreStored) {
  TrunkPc t(codeplug_fixture::make_image(6), [](codeplug::State& cp) {
    cp.rdb[1].failsoft_type = 0;
    cp.rdb[1].failsoft_chan = 0;
    cp.rdb[1].channel_type = 1;  // splinter
  });
  // The channel field exists only while the type calls for it: hidden under NONE, it appears with
  // the stored channel 0 once Up has stepped the type to BY FLEET.
  t.keys().fn(3).tab();
  t.check([&] { EXPECT_FALSE(t.pc.shows("FAILSOFT CHANNEL")); }).up();
  // A refused entry leaves the cursor on the channel field, so the frequency after it is typed
  // without another Tab.
  t.check([&] { EXPECT_EQ(failsoft_chan(t), "851.0000"); }).keys().tab().keys("DISABLED").enter();
  t.check([&] {
     EXPECT_EQ(t.status1(), "FIELD SHOULD BE A NUMBER or");
     EXPECT_EQ(t.status2(), "\"DISABLED\"");
   })
      .keys()
      .keys("811.0000")
      .enter()
      .fn(10)
      .keys("Y");
  t.check([&] {
    EXPECT_EQ(t.rec(1).failsoft_type, 1);
    EXPECT_EQ(t.rec(1).failsoft_chan, 200);  // 856.0000 splinter
  });
  t.pc.run();
}

// With type BY SUBFLEET each subfleet has its own channel. Entry 1 is disabled, so position A
// shows DISABLED in place of its stored channel 40, which has to survive the refused typing.
// Nothing was changed, so F10 is not followed by a Y.
TEST(TrunkingFailsoft, DisabledPositionIsNotEditableAndNotStored) {
  TrunkPc t(codeplug_fixture::make_image(5), [](codeplug::State& cp) {
    cp.rdb[1].failsoft_type = 2;
    cp.rdb[1].subfleet[1] = codeplug::disabled;
    cp.rdb[1].failsoft_sub_chan[1] = 40;
  });
  t.keys().fn(3).tab().tab();
  t.check([&] { EXPECT_EQ(t.value(38, 5, "FAILSOFT SUBFLEET CHAN-A..", 8), "DISABLED"); })
      .keys()
      .keys("851.0125")
      .enter();
  t.check([&] {
     EXPECT_EQ(t.status1(), "The Subfleet is disabled!");
     EXPECT_EQ(t.status2(), "Cannot be edited .");
   })
      .keys()
      .fn(10);
  t.check([&] { EXPECT_EQ(t.rec(1).failsoft_sub_chan[1], 40); });
  t.pc.run();
}

// Rows do not follow entry order on every model. Entry k is loaded with 8 + k, so the number on a
// row tells which entry it shows: row A of model 3 reads 11, which is entry 3.
TEST(TrunkingSubfleet, RowsAndEntriesPerModel) {
  struct Case {
    int model;
    std::vector<int> entries;  // entry shown by rows A, B, ...
  } cases[] = {{3, {3, 1, 2}}, {2, {3, 1}}, {6, {1, 2, 3, 4, 5, 6}}};
  for (const auto& c : cases) {
    TrunkPc t(codeplug_fixture::make_image(c.model), [](codeplug::State& cp) {
      cp.rdb[1].size_code = 3;  // D: up to 15
      for (int k = 1; k <= 6; ++k) cp.rdb[1].subfleet[k] = static_cast<int16_t>(8 + k);
    });
    t.keys().fn(4);
    t.check([&] {
       for (std::size_t i = 0; i < 6; ++i) {
         // Pads the number to the nine cells that sub_row reads: 9 takes eight spaces, 10 and up
         // take seven. An empty string marks a row this model does not have.
         const std::string want = i < c.entries.size()
                                      ? std::to_string(8 + c.entries[i]) +
                                            (8 + c.entries[i] < 10 ? "        " : "       ")
                                      : "";
         if (want.empty()) {
           EXPECT_FALSE(t.pc.shows(std::string("  ") + static_cast<char>('A' + i) + "      "))
               << c.model;
         } else {
           EXPECT_EQ(sub_row(t, static_cast<int>(i)), want) << c.model << " row " << i;
         }
       }
     })
        .keys()
        .tab()
        .ext(scan::up)  // row A one up
        .fn(10)
        .keys("Y");
    t.check([&] {
      for (int k = 1; k <= 6; ++k) {
        // Only the entry behind row A moves. For model 3 that is entry 3, from 11 to 12, while
        // entries 1 and 2 stay at 9 and 10.
        const int want = k == c.entries[0] ? 9 + k : 8 + k;
        EXPECT_EQ(t.rec(1).subfleet[k], want) << c.model << " entry " << k;
      }
    });
    t.pc.run();
  }
}

// Size code A allows subfleets up to 3, so the stored 9 is shown as question marks. The first Up
// from such a value lands on 1, and the run then goes through DISABLED and FLEETWIDE back to 1.
TEST(TrunkingSubfleet, SingleFieldModelAndTheStepRun) {
  TrunkPc t(codeplug_fixture::make_image(1), [](codeplug::State& cp) {
    cp.rdb[1].size_code = 0;  // A: up to 3
    cp.rdb[1].subfleet[1] = 9;
  });
  t.keys().fn(4);
  t.check([&] { EXPECT_EQ(t.pc.work_text(2, 5, 28), "SUBFLEET NUMBER IS ?????????"); })
      .keys()
      .tab()
      .ext(scan::up);
  const char* run[] = {"1        ", "2        ", "3        ",
                       "DISABLED ", "FLEETWIDE", "1        "};
  for (const char* want : run) {
    // want is captured by value because the loop variable is gone by the time run() executes the
    // check. The Up queued after each check prepares the next one.
    t.check([&, want] { EXPECT_EQ(t.pc.work_text(21, 5, 9), want); }).up();
  }
  t.keys().keys("5").enter();
  t.check([&] { EXPECT_EQ(t.status1(), "USE UP OR DOWN KEYS ONLY"); });
  t.pc.run();
}

// Stored 0 is FLEETWIDE, and one Down from it reaches the disabled position. dyn_regroup changes
// only the word shown there; the stored value is codeplug::disabled either way.
TEST(TrunkingSubfleet, DynamicOrDisabledStoreTheSame) {
  for (uint8_t dyn : {0, 1}) {
    TrunkPc t(codeplug_fixture::make_image(5), [&](codeplug::State& cp) {
      cp.rdb[1].dyn_regroup = dyn;
      cp.rdb[1].size_code = 0;
      cp.rdb[1].subfleet[1] = 0;
    });
    t.keys().fn(4).tab().ext(scan::down);
    t.check([&] { EXPECT_EQ(sub_row(t, 0), dyn ? "DYNAMIC  " : "DISABLED "); })
        .keys()
        .fn(10)
        .keys("Y");
    t.check([&] { EXPECT_EQ(t.rec(1).subfleet[1], codeplug::disabled); });
    t.pc.run();
  }
}

// A redraw clears screen columns 2 to 79 of rows 11 to 21 and nothing
// else: a cell above that stays, one inside is gone.
TEST(TrunkingSubfleet, RedrawClearsItsRectangleOnly) {
  TrunkPc t(5);
  t.keys().fn(4);
  t.check([&] {
     // put() counts columns and rows from 0 and ch() from 1, so the cell put at (50, 9) is read
     // back as (51, 10). The marks must be placed before the Up that triggers the redraw.
     t.pc.machine.screen.put(50, 9, {'Z', 0x07});   // screen row 10
     t.pc.machine.screen.put(50, 10, {'Y', 0x07});  // screen row 11
     t.pc.machine.screen.put(78, 20, {'X', 0x07});  // its last cell
   })
      .keys()
      .ext(scan::up);  // system 2: loaded and redrawn
  t.check([&] {
    EXPECT_EQ(t.pc.work_text(2, 3, 10), "SYSTEM : 2");
    EXPECT_EQ(t.pc.ch(51, 10), 'Z');
    EXPECT_EQ(t.pc.ch(51, 11), ' ');
    EXPECT_EQ(t.pc.ch(79, 21), ' ');
    EXPECT_EQ(t.pc.work_text(2, 5, 8), "SUBFLEET");  // drawn again over the cleared rows
  });
  t.pc.run();
}

TEST(TrunkingEmergency, TypeHidesFieldsAndTheTypeFailureBlocksF10) {
  TrunkPc t(codeplug_fixture::make_image(5), [](codeplug::State& cp) {
    cp.rdb[1].emg_tactical = 1;
    cp.rdb[1].emg_call = 1;
    cp.rdb[1].emg_alarm = 1;
    cp.rdb[1].emg_alarm_silent = 1;
  });
  t.keys().fn(5);
  t.check([&] { EXPECT_TRUE(t.pc.shows("EMRG DEFAULT FLEET")); }).keys().tab();
  t.up().up();                                                            // TACT -> NONTACT -> NONE
  t.check([&] { EXPECT_FALSE(t.pc.shows("EMRG DEFAULT FLEET")); }).up();  // TACT
  // Call enable off and alarm disabled: the type failure.
  t.keys().tab();
  t.up();
  t.keys().tab();
  t.up().up();  // SILENT -> NON-SILENT -> DISABLED
  t.keys().fn(10);
  // TACT with both the call enable and the alarm off is refused. The screen title still being
  // shown proves that F10 did not leave.
  t.check([&] {
    EXPECT_EQ(t.value(2, 7, "EMRG ALARM..............", 10), "DISABLED  ");
    EXPECT_EQ(t.status1(), "Emg type,Emg alarm and Emg enable ");
    EXPECT_TRUE(t.pc.shows("EMERGENCY OPTIONS"));
    EXPECT_TRUE(t.pc.shows("EMRG DEFAULT FLEET"));  // shown again with TACT
  });
  t.pc.run();
}

// Subfleet 5 fits size code B, which goes up to 7, but not A, which ends at 3. Typing A therefore
// turns the untouched subfleet into question marks and makes F10 refuse the combination.
TEST(TrunkingEmergency, SizeCodeLimitsTheDefaultSubfleet) {
  TrunkPc t(codeplug_fixture::make_image(5), [](codeplug::State& cp) {
    cp.rdb[1].emg_size_code = 1;  // B
    cp.rdb[1].emg_subfleet = 5;
    cp.rdb[1].emg_fleet_id = 0;
    cp.rdb[1].emg_indiv_id = 1;
  });
  t.keys().fn(5);
  for (int i = 0; i < 7; ++i) t.keys().tab();  // to DEFAULT SIZE CODE
  t.keys().keys("A").enter();
  t.check([&] { EXPECT_EQ(t.value(38, 8, "EMRG DEFAULT SUBFLEET...", 9), "?????????"); })
      .keys()
      .fn(10);
  t.check([&] {
     EXPECT_EQ(t.status1(), "Emrg Size code,Fleet id,Indiv id");
     EXPECT_EQ(t.status2(), "Subflt not consistent ");
   })
      .keys()
      .esc();
  t.check([&] { EXPECT_TRUE(t.pc.shows("Emrg Size code, Fleet id, Subflt and Indiv id")); })
      .keys()
      .fn(10);
  // Compares the whole record with the copy taken before the screen opened, so the typed size code
  // must not have reached the database either.
  t.check([&] { EXPECT_EQ(t.rec(1), t.before.rdb[1]); });
  t.pc.run();
}

// The unit ID word has no code for a disabled default subfleet: F10 refuses it with the
// cursor on DEFAULT SUBFLEET, so the next Up steps that field.
TEST(TrunkingEmergency, ADisabledDefaultSubfleetIsRefusedAsNotStorable) {
  TrunkPc t(codeplug_fixture::make_image(5), [](codeplug::State& cp) {
    cp.rdb[1].emg_size_code = 1;  // B
    cp.rdb[1].emg_subfleet = 5;
    cp.rdb[1].emg_fleet_id = 0;
    cp.rdb[1].emg_indiv_id = 1;
  });
  t.keys().fn(5);
  for (int i = 0; i < 9; ++i) t.keys().tab();  // to DEFAULT SUBFLEET
  t.up().up().up();                            // 5 -> 6 -> 7 -> DISABLED
  t.check([&] { EXPECT_EQ(t.value(38, 8, "EMRG DEFAULT SUBFLEET...", 9), "DISABLED "); })
      .keys()
      .fn(10);
  // The refusal comes before the confirmation question, so no Y is queued after this F10; the one
  // after FLEETWIDE needs it.
  t.check([&] {
    EXPECT_EQ(t.status1(), "Emrg Default Subfleet DISABLED");
    EXPECT_EQ(t.status2(), "cannot be stored: choose another");
  });
  t.up();  // DISABLED -> FLEETWIDE
  t.check([&] { EXPECT_EQ(t.value(38, 8, "EMRG DEFAULT SUBFLEET...", 9), "FLEETWIDE"); })
      .keys()
      .fn(10)
      .keys("Y");
  t.check([&] { EXPECT_EQ(t.rec(1).emg_subfleet, 0); });
  t.pc.run();
}

// Codes outside a field's list show their "?" text (not the text of the
// system shown before) and are written back unchanged.
TEST(TrunkingConversions, UnknownCodesShowQuestionMarksAndSurviveWriteBack) {
  TrunkPc t(codeplug_fixture::make_image(5), [](codeplug::State& cp) {
    cp.rdb[2].channel_type = 7;
    cp.rdb[2].fast_access = 9;
    cp.rdb[2].talk_permit = 5;
    cp.rdb[2].trunking_type = 3;
    cp.rdb[2].emg_ptt_id = 1;
  });
  // General on system 1 first, then system 2; change only the system ID.
  t.keys().fn(2).keys("2").enter();
  t.check([&] {
     EXPECT_EQ(t.value(2, 12, "CHANNEL TYPE...", 8), "????????");
     EXPECT_EQ(t.value(54, 5, "CONTROL CHAN #1..", 8), "????????");
     EXPECT_EQ(t.value(54, 9, "FAST ACCESS......", 8), "????????");
     EXPECT_EQ(t.value(2, 11, "TALK PERMIT....", 6), "??????");
     EXPECT_EQ(t.value(25, 5, "TRUNKING TYPE.....", 7), "???????");
   })
      .keys()
      .tab()
      .tab()
      .keys("0B02")
      .enter()
      .fn(10)
      .keys("Y")
      .fn(5)
      .keys("2")
      .enter();
  t.check([&] {
     EXPECT_EQ(t.value(2, 9, "EMRG PTT ID ENABLE......", 1), "?");
     const auto& r = t.rec(2);
     EXPECT_EQ(r.system_id, 0x0B02);
     EXPECT_EQ(r.channel_type, 7);
     EXPECT_EQ(r.fast_access, 9);
     EXPECT_EQ(r.talk_permit, 5);
     EXPECT_EQ(r.trunking_type, 3);
   })
      .keys()
      .fn(10);
  t.pc.run();
}

}  // namespace
