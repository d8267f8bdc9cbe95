// The General System Features screen and the frame every trunking screen
// shares: selector, validations, confirm and restore, the warning window.
#include <gtest/gtest.h>

#include "trunking_fixture.hpp"

using namespace trunking_fixture;

namespace {

// Field places of the general screen.
std::string system_id(const TrunkPc& t) { return t.value(2, 5, "SYSTEM ID......", 4); }
std::string size_code(const TrunkPc& t) { return t.value(2, 6, "SIZE CODE......", 1); }
// The value starts right after the label, so the label must be given with its exact run of dots:
// 15 characters from column 2 put the ID at column 17.
std::string call_alert_id(const TrunkPc& t) { return t.value(2, 10, "CALL ALERT ID..", 6); }
std::string channel_type(const TrunkPc& t) { return t.value(2, 12, "CHANNEL TYPE...", 8); }
// The label serves for its length here, so the text of channel 1 does for other k as well. Channel
// k stands on row 4 + k, the first on row 5.
std::string control(const TrunkPc& t, int k) { return t.value(54, 4 + k, "CONTROL CHAN #1..", 8); }
std::string selector(const TrunkPc& t) { return t.value(2, 3, "SYSTEM: ", 1); }

// Tab presses from field 1 to field n on a valid R40TSE2260_V system
// (fields 8 and 17 are not selectable there).
void to_field(TrunkPc& t, int n) {
  // Field 13 is reached with 11 presses: 2 to 13 are twelve fields, less field 8. Field 18 takes
  // 15: seventeen fields less 8 and 17. For n = 1 no key is sent.
  int steps = 0;
  for (int f = 2; f <= n; ++f)
    if (f != 8 && f != 17) ++steps;
  // The presses are queued in the keyboard script and start from wherever the cursor is when the
  // script gets there, so the selector must still be the current field.
  for (int i = 0; i < steps; ++i) t.keys().tab();
}

TEST(TrunkingMenu, ItemsAndLegendsPerModel) {
  // Model 5 has the emergency screen and model 6 does not, so the same keys are followed down both
  // paths.
  for (int model : {5, 6}) {
    TrunkPc t(model);
    const bool emergency = model == 5;
    t.check([&] {
       EXPECT_EQ(t.pc.text(2, 5, 11), "CHANGE/VIEW");
       // On model 6 the item is expected as blanks of the same width, which also catches leftover
       // text.
       EXPECT_EQ(t.pc.work_text(9, 7, 23),
                 emergency ? "F5  - Emergency Options" : "F5                     ");
       EXPECT_TRUE(t.pc.shows_legend(emergency ? 4 : 22));
       EXPECT_EQ(t.pc.work_text(9, 12, 23), "F10 - Exit to Main Menu");
     })
        .keys()
        .fn(5);
    // A refused F5 beeps once and leaves the Change/View menu up. On model 5 the emergency screen
    // is open now, and the F10 queued after this check closes that screen and not the menu.
    t.check([&] {
       if (emergency) {
         EXPECT_EQ(t.pc.text(2, 5, 29), "CHANGE/VIEW:EMERGENCY OPTIONS");
         EXPECT_EQ(t.pc.beeps(), 0);
       } else {
         EXPECT_EQ(t.pc.beeps(), 1);
       }
     })
        .keys()
        .fn(10);
    // One more F10 is needed on model 5 to get from the menu to the main menu; on model 6 the
    // first F10 has already done that.
    if (emergency) {
      t.check([&] { EXPECT_TRUE(t.pc.shows_legend(4)); }).keys().fn(10);
    }
    t.check([&] { EXPECT_EQ(t.pc.text(2, 5, 9), "MAIN MENU"); });
    // The queued keys and checks are played here, in the order they were queued. The checks hold
    // references to locals such as emergency, so the run has to end before those go out of scope.
    t.pc.run();
  }
}

TEST(TrunkingGeneral, ShowsTheFactorySystemAndTheHint) {
  TrunkPc t(5);
  t.keys().fn(2);
  t.check([&] {
    EXPECT_EQ(t.pc.text(2, 5, 35), "CHANGE/VIEW:GENERAL SYSTEM FEATURES");
    EXPECT_TRUE(t.pc.shows_legend(5));
    EXPECT_EQ(selector(t), "1");
    EXPECT_EQ(t.value(25, 3, "VALID SYSTEM......", 1), "Y");
    EXPECT_EQ(system_id(t), "0B31");
    EXPECT_EQ(size_code(t), "A");
    EXPECT_EQ(call_alert_id(t), "000017");  // size A, fleet 001, individual 001
    EXPECT_EQ(t.pc.work_text(2, 15, 47), "PRESS TAB, ENTER, OR shift TAB TO SELECT FIELDS");
    EXPECT_EQ(t.pc.app->ui.msg_line1, "Type In Desired Value OR");
    EXPECT_EQ(t.pc.app->ui.msg_line2, "Press Up/Down Arrow Keys to Adjust");
    // R40TSE2260_V has phone and dynamic regrouping, not call alert encode.
    EXPECT_TRUE(t.pc.shows("PHONE ENABLE"));
    EXPECT_TRUE(t.pc.shows("DYNAMIC REGROUP"));
    EXPECT_FALSE(t.pc.shows("CALL ALERT ENC"));
  });
  t.pc.run();
}

TEST(TrunkingGeneral, ModelDependentFieldsAreNotDrawn) {
  struct Case {
    int model;
    bool phone, enc, dyn;
  } cases[] = {{1, false, false, false},
               {2, true, true, false},
               {4, false, false, true},
               {7, true, false, false}};
  // Among these four models each of the three labels is expected at least once and missing at
  // least once, so neither drawing a field everywhere nor nowhere would pass.
  for (const auto& c : cases) {
    TrunkPc t(c.model);
    t.keys().fn(2);
    t.check([&] {
      EXPECT_EQ(t.pc.shows("PHONE ENABLE"), c.phone) << c.model;
      EXPECT_EQ(t.pc.shows("CALL ALERT ENC"), c.enc) << c.model;
      EXPECT_EQ(t.pc.shows("DYNAMIC REGROUP"), c.dyn) << c.model;
    });
    t.pc.run();
  }
}

TEST(TrunkingSelector, RejectsOutOfRangeAndWrapsAndIsKeptAcrossScreens) {
  TrunkPc t(5);
  // Enter makes the selector take the typed digit. 7 is above the range and 0, typed later, is
  // below it; both leave system 1 selected.
  t.keys().fn(2).keys("7").enter();
  t.check([&] {
     EXPECT_EQ(t.status1(), "SYSTEM NO SHOULD BE 1..6");
     EXPECT_EQ(selector(t), "1");
     EXPECT_EQ(t.pc.beeps(), 1);
   })
      .keys()
      .keys("0")
      .enter();
  t.check([&] { EXPECT_EQ(t.status1(), "SYSTEM NO SHOULD BE 1..6"); }).keys().keys("6").enter();
  // Number 6 is in range, so the selector takes it although the model has no such system; the
  // fields are then left undrawn. Up from 6 wraps to 1, and the first Down after that wraps back
  // to 6.
  t.check([&] {
     EXPECT_EQ(selector(t), "6");
     EXPECT_EQ(t.status1(), "THIS SYSTEM IS INVALID!");  // R40TSE2260_V has three systems
     EXPECT_FALSE(t.pc.shows("SYSTEM ID"));
   }).up();
  t.check([&] {
     EXPECT_EQ(selector(t), "1");
     EXPECT_EQ(t.pc.app->current_system, 1);
   })
      .down()
      .down()
      .down()
      .down();            // 6, 5, 4, 3
  t.keys().fn(10).fn(3);  // the failsoft screen opens on system 3
  t.check([&] { EXPECT_EQ(t.value(2, 3, "SYSTEM: ", 1), "3"); }).keys().fn(10).fn(4);
  // The subfleet screen writes its label with a blank before the colon, which moves the digit one
  // column right of its place on the other screens.
  t.check([&] { EXPECT_EQ(t.value(2, 3, "SYSTEM : ", 1), "3"); });
  t.pc.run();
}

TEST(TrunkingGeneral, TypedValuesAreCheckedWithTheirReasons) {
  // An empty shown means the field goes back to its text from before the typing; an empty why1
  // means the value is accepted. For field 18, a typed 810.0125 becomes 855.0125, 45 higher. 840.0
  // and 900.0 are pulled to the nearer end of the range, while 805.0 would give 850.0, below
  // 851.0125, and is refused. 851.0200 lies 0.0075 above the start, which is no multiple of
  // 0.0250.
  struct Case {
    int field;
    std::string typed;
    std::string shown;  // what the field shows afterwards
    std::string why1, why2;
  } cases[] = {
      {3, "0B42", "0B31", "THE THIRD HEX DIGIT SHOULD BE", "ONE OF 0 .. 3  "},
      {3, "0B32", "0B32", "", ""},
      {3, "0G32", "0B31", "SYSTEM ID SHOULD BE A 4 DIGIT", "HEX NUMBER"},
      {4, "L", "A", "SIZE CODE SHOULD BE ONE OF", "A .. K OR M OR O OR Q"},
      {5, "7X0", "001", "FIELD SHOULD BE A 3 DIGIT", "HEX NUMBER"},
      {13, "256", "", "FIELD SHOULD BE ONE OF", "0 .. 255"},
      {18, "810.0125", "855.0125", "", ""},
      {18, "840.0   ", "851.0125", "", ""},
      {18, "900.0   ", "869.9875", "", ""},
      {18, "805.0   ", "", "THE RANGE IS 851.0125 .. 869.9875", "WITH A SPACING OF 0.0250"},
      {18, "851.0200", "", "THE SPACING SHOULD BE 0.0250", ""},
      {18, "ABC     ", "", "FIELD SHOULD BE A NUMBER", ""},
      {7, "SYS #2 ", "", "USE UP OR DOWN KEYS ONLY", ""},
  };
  for (const auto& c : cases) {
    TrunkPc t(5);
    t.keys().fn(2);
    to_field(t, c.field);
    std::string before;
    // Runs after the tabs and before the typing, so it catches the factory text. Fields 13 and 18
    // need it because their rows leave shown empty and the factory values are not written in the
    // table.
    t.check([&] {
       before = c.field == 18   ? control(t, 1)
                : c.field == 13 ? t.value(25, 7, "TIMEOUT TIMER.....", 3)
                                : "";
     })
        .keys()
        .keys(c.typed)
        .enter();
    t.check([&] {
      // Adds the typed text to a failure message, since many rows share a field number.
      SCOPED_TRACE(c.typed);
      EXPECT_EQ(t.status1(), c.why1);
      EXPECT_EQ(t.status2(), c.why2);
      std::string shown = c.field == 3    ? system_id(t)
                          : c.field == 4  ? size_code(t)
                          : c.field == 5  ? t.value(2, 7, "FLEET..........", 3)
                          : c.field == 18 ? control(t, 1)
                          : c.field == 13 ? t.value(25, 7, "TIMEOUT TIMER.....", 3)
                                          : "";
      // Field 7 has no reader in the chain above, so its row is judged by the messages and the
      // beep.
      if (c.field != 7) {
        EXPECT_EQ(shown, c.shown.empty() ? before : c.shown);
      }
      // A refusal beeps exactly once and an accepted value not at all, even when it was converted
      // or pulled into the range.
      EXPECT_EQ(t.pc.beeps(), c.why1.empty() ? 0 : 1);
    });
    t.pc.run();
  }
}

TEST(TrunkingGeneral, FleetMapEditsDeriveTheCallAlertIdAtTheLeave) {
  // 266239 is 40FFF in hex, with the individual ID FFF in its low three digits; 17 is 11 in hex,
  // from fleet 001 and individual 001.
  struct Case {
    std::string size, fleet, indiv;
    int32_t call_alert;
  } cases[] = {{"Q", "000", "FFF", 266239}, {"A", "001", "001", 17}};
  for (const auto& c : cases) {
    // The factory system is A, 001, 001: start the second case from size B.
    TrunkPc t(codeplug_fixture::make_image(5),
              [&](codeplug::State& cp) { cp.rdb[1].size_code = c.size == "A" ? 1 : 0; });
    // Three tabs lead from the selector to the size code. Enter on an accepted value also moves
    // on, so the fleet and individual IDs can follow without a Tab.
    t.keys().fn(2).tab().tab().tab().keys(c.size).enter();
    // The old ID is blanked as soon as the size code changes. It stays blank until F10, because
    // the fleet and individual IDs may still be edited and could disagree with the new size on the
    // way.
    t.check([&] {
       EXPECT_EQ(call_alert_id(t), "      ");
       EXPECT_EQ(t.status1(), "NEW CALL ALERT ID WILL BE CALCULATED");
       EXPECT_EQ(t.status2(), "BEFORE EXITING THIS SCREEN");
     })
        .keys()
        .keys(c.fleet)
        .enter()
        .keys(c.indiv)
        .enter()
        .fn(10);
    t.check([&] {
       char want[8];
       // The screen pads the ID with zeros to six digits, so 17 is expected as 000017.
       std::snprintf(want, sizeof want, "%06d", c.call_alert);
       EXPECT_EQ(call_alert_id(t), want);
       EXPECT_EQ(t.pc.app->ui.msg_line1, "PRESS Y TO CONFIRM CHANGES;");
       EXPECT_EQ(t.pc.app->ui.msg_line2, "ANY OTHER KEY TO RESTORE OLD VALUES");
       EXPECT_TRUE(t.pc.shows_legend(10));
     })
        .keys()
        .keys("Y");
    t.check([&] {
      EXPECT_EQ(t.pc.text(2, 5, 11), "CHANGE/VIEW");
      EXPECT_EQ(t.rec(1).call_alert_id, c.call_alert);
      // The record holds the letter's distance from A: 0 for A and 16 for Q.
      EXPECT_EQ(t.rec(1).size_code, c.size[0] - 'A');
    });
    t.pc.run();
  }
}

TEST(TrunkingGeneral, InconsistentFleetMapBlocksF10AndEscThrowsItAway) {
  TrunkPc t(5);
  // Size code A with fleet 780: the second digit may be at most 7.
  t.keys().fn(2).tab().tab().tab().tab().keys("780").enter().fn(10);
  // F10 checks the three values together and refuses to leave, although the fleet ID was accepted
  // as a hex number by itself.
  t.check([&] {
     EXPECT_EQ(t.status1(), "Size code,Fleet id and Indiv id");
     EXPECT_EQ(t.status2(), "not consistent with one another");
     EXPECT_EQ(t.pc.app->ui.status_line1, "Size code,Fleet id and Indiv id");
     EXPECT_TRUE(t.pc.shows("GENERAL SYSTEM FEATURES"));  // still on the screen
   })
      .keys()
      .esc();
  // Esc cannot keep an inconsistent set, so it opens the warning window instead of the confirm
  // prompt. Other keys are ignored there, and F10 goes on to the main menu, not to Change/View.
  t.check([&] {
     EXPECT_TRUE(t.pc.shows("WARNING"));
     EXPECT_TRUE(t.pc.shows("not consistent with one another."));
     EXPECT_TRUE(t.pc.shows("PRESS <F10> TO EXIT"));
     EXPECT_TRUE(t.pc.shows_legend(24));
   })
      .keys()
      .keys("x")  // ignored
      .fn(10);
  t.check([&] {
    EXPECT_EQ(t.pc.text(2, 5, 9), "MAIN MENU");
    // The whole record is compared with the copy taken before the menu opened, so a leftover in
    // any field would show up here.
    EXPECT_EQ(t.rec(1), t.before.rdb[1]);
  });
  t.pc.run();
}

TEST(TrunkingGeneral, F10RightAfterARejectedValueIsIgnored) {
  TrunkPc t(5);
  // The X is still pending when F10 comes, so that key first makes the field check its text. The
  // refusal uses up the F10, and a second one is needed to leave. Nothing was changed, so no
  // confirm prompt comes between.
  t.keys().fn(2).tab().keys("X").fn(10);  // VALID SYSTEM takes no typed text
  t.check([&] {
     EXPECT_TRUE(t.pc.shows("GENERAL SYSTEM FEATURES"));
     EXPECT_EQ(t.status1(), "USE UP OR DOWN KEYS ONLY");
   })
      .keys()
      .fn(10);
  t.check([&] { EXPECT_EQ(t.pc.text(2, 5, 11), "CHANGE/VIEW"); });
  t.pc.run();
}

TEST(TrunkingGeneral, AnotherKeyRestoresAndPlacesTheCursor) {
  // Leaving by a selector change with Enter puts the cursor on field 1, by
  // Up on field 2; the shown system stays and its values come back.
  for (bool by_enter : {true, false}) {
    TrunkPc t(5);
    // The system ID is changed first so that leaving the system has something to confirm; Home
    // then returns to the selector.
    t.keys().fn(2).tab().tab().keys("0B32").enter().ext(scan::home);
    if (by_enter)
      t.keys().keys("2").enter();
    else
      t.up();
    // Both ways of changing the system stop at this prompt before another system is shown.
    t.check([&] { EXPECT_EQ(t.pc.app->ui.msg_line1, "PRESS Y TO CONFIRM CHANGES;"); })
        .keys()
        .keys("n");
    t.check([&] {
      EXPECT_EQ(selector(t), "1");
      EXPECT_EQ(system_id(t), "0B31");
      EXPECT_EQ(t.rec(1).system_id, 0x0B31);
      EXPECT_EQ(t.pc.work_text(2, 15, 47), "PRESS TAB, ENTER, OR shift TAB TO SELECT FIELDS");
      // VALID SYSTEM takes no typed text, so its hint has only the arrow keys and not the "Type In
      // Desired Value OR" line.
      if (!by_enter) {
        EXPECT_EQ(t.pc.app->ui.msg_line1, "Press Up/Down Arrow Keys to Adjust");
      }
    });
    // Typing now lands in the field the cursor is on.
    t.keys().keys(by_enter ? "3" : "X").enter();
    t.check([&] {
      if (by_enter) {
        EXPECT_EQ(selector(t), "3");
      } else {
        EXPECT_EQ(t.status1(), "USE UP OR DOWN KEYS ONLY");
      }
    });
    t.pc.run();
  }
}

TEST(TrunkingGeneral, ChannelTypeMovesTheControlChannels) {
  TrunkPc t(5);
  std::string before;
  t.keys().fn(2);
  to_field(t, 10);
  // The text is read when the script gets here, just before Up changes the type, so the expected
  // value rests on no fixed factory frequency.
  t.check([&] { before = control(t, 1); }).up();
  t.check([&] {
     EXPECT_EQ(channel_type(t), "SPLINTER");
     char want[16];
     // The same channel number lies 0.0125 lower in the splinter plan, so 851.0125 would turn into
     // 851.0000. Eight characters with four decimals match the field's text.
     std::snprintf(want, sizeof want, "%8.4f", std::stod(before) - 0.0125);
     EXPECT_EQ(control(t, 1), want);
     EXPECT_EQ(t.status1(), "Control chan freq are updated to");
     EXPECT_EQ(t.status2(), "reflect new channel type");
   })
      .keys()
      .fn(10)
      .keys("y");
  t.check([&] {
    // The channel numbers stay; only the type changes.
    EXPECT_EQ(t.rec(1).channel_type, 1);
    EXPECT_EQ(t.rec(1).control_chan, t.before.rdb[1].control_chan);
  });
  t.pc.run();
}

TEST(TrunkingGeneral, MakingASystemValid) {
  // Two systems on R40TNG2260_V: system 3 cannot be made valid.
  {
    TrunkPc t(3);
    // Enter on the selector keeps the cursor there, so one Tab reaches VALID SYSTEM. The selector
    // does take system 3; it is the step to Y that is refused.
    t.keys().fn(2).keys("3").enter().tab().ext(scan::up);
    t.check([&] {
      EXPECT_EQ(t.status1(), "You cannot make this system valid.");
      EXPECT_EQ(t.status2(), "Number of systems supported is 2");
      EXPECT_EQ(t.value(25, 3, "VALID SYSTEM......", 1), "N");
    });
    t.pc.run();
  }
  // Right after loading: the new-system defaults into the database.
  for (bool first : {true}) {
    auto img = codeplug_fixture::make_image(5);
    // An ID is planted in the system marked unused, to show that making it valid replaces old
    // contents with the defaults: 1234 must turn into 0000.
    TrunkPc t(img, [](codeplug::State& cp) {
      codeplug::mark_not_in_use(cp, 2);
      cp.rdb[2].system_id = 0x1234;
    });
    t.keys().fn(2).keys("2").enter().tab();
    t.up();
    t.check([&] {
       EXPECT_EQ(t.value(25, 3, "VALID SYSTEM......", 1), "Y");
       EXPECT_EQ(system_id(t), first ? "0000" : "1234");
       EXPECT_FALSE(codeplug::system_in_use(t.before, 2));
       // The in-use state changes in the database with the Up key itself, before any confirmation.
       // That is why discarding has to put it back.
       EXPECT_TRUE(codeplug::system_in_use(t.pc.app->cp, 2));
     })
        .keys()
        .fn(10);
    t.keys().keys("Y");
    t.check([&] {
      const auto& r = t.rec(2);
      // After Y the record carries both markers of a valid system, 31 and 26, besides the default
      // values.
      EXPECT_EQ(r.block_marker, 31);
      EXPECT_EQ(r.block_length, 26);
      if (first) {
        EXPECT_EQ(r.system_id, 0);
        EXPECT_EQ(r.trunking_type, 2);
        EXPECT_EQ(r.subfleet[1], codeplug::disabled);
        EXPECT_EQ(r.emg_retries, 1);
      } else {
        EXPECT_EQ(r.system_id, 0x1234);
      }
    });
    t.pc.run();
  }
}

TEST(TrunkingGeneral, DiscardingAValidityChangeRestoresTheFlagAndTheRecord) {
  auto img = codeplug_fixture::make_image(5);
  TrunkPc t(img, [](codeplug::State& cp) { codeplug::mark_not_in_use(cp, 2); });
  // Up makes system 2 valid and n at the prompt takes it back; the selector stays on system 2.
  t.keys().fn(2).keys("2").enter().tab().ext(scan::up).fn(10).keys("n");
  t.check([&] {
    EXPECT_EQ(t.value(25, 3, "VALID SYSTEM......", 1), "N");
    // The in-use state is kept apart from the records, so restoring rdb[2] alone would leave the
    // system marked valid.
    EXPECT_EQ(t.pc.app->cp.invalid_systems, t.before.invalid_systems);
    EXPECT_EQ(t.rec(2), t.before.rdb[2]);
  });
  t.pc.run();
}

// A confirmed edit stores the validity markers VALID SYSTEM shows: 26 into
// block_length of a valid system whatever it held, 0 into block_marker of
// one made valid and invalid again.
TEST(TrunkingGeneral, ConfirmedEditsStoreTheValidityMarkers) {
  {
    TrunkPc t(codeplug_fixture::make_image(5),
              [](codeplug::State& cp) { cp.rdb[1].block_length = 0x20; });
    t.keys().fn(2);
    to_field(t, 13);
    t.keys().keys("12").enter().fn(10).keys("Y");
    t.check([&] {
      EXPECT_EQ(t.rec(1).timeout_timer, 12);
      EXPECT_EQ(t.rec(1).block_length, 26);
      EXPECT_EQ(t.rec(1).block_marker, 31);
    });
    t.pc.run();
  }
  {
    TrunkPc t(codeplug_fixture::make_image(5),
              [](codeplug::State& cp) { codeplug::mark_not_in_use(cp, 2); });
    // The first Up makes the system valid and the second makes it invalid again. F10 still asks,
    // although the field shows its first value.
    t.keys().fn(2).keys("2").enter().tab().ext(scan::up).ext(scan::up).fn(10).keys("Y");
    t.check([&] {
      EXPECT_FALSE(codeplug::system_in_use(t.pc.app->cp, 2));
      EXPECT_EQ(t.rec(2).block_marker, 0);
    });
    t.pc.run();
  }
}

// On R40TSH2260_V with the radio-wide encode flag not 1, CALL ALERT ENC shows
// "N" and a confirmed edit stores the call alert bits the two fields show.
TEST(TrunkingGeneral, CallAlertIsRebuiltFromBothFieldsWhileTheEncodeFlagIsOff) {
  // A stored 3 has both call alert bits set. With the flag at 0 the encode field shows N, so the
  // bit worth 2 is dropped and 1 is stored; with the flag at 1 the 3 stays. The edit is to the
  // timer, so the loss comes from the write-back alone.
  struct Case {
    int flag;
    int stored;
  } cases[] = {{0, 1}, {1, 3}};
  for (const Case& c : cases) {
    TrunkPc t(codeplug_fixture::make_image(2), [&](codeplug::State& cp) {
      cp.rdb[1].call_alert = 3;
      cp.call_alert_encode = c.flag;
    });
    t.keys().fn(2);
    // The presses are counted out because the skips in to_field hold for another model.
    for (int i = 0; i < 11; ++i) t.keys().tab();  // TIMEOUT TIMER
    t.keys().keys("12").enter().fn(10).keys("Y");
    t.check([&] {
      EXPECT_EQ(t.rec(1).timeout_timer, 12) << c.flag;
      EXPECT_EQ(t.rec(1).call_alert, c.stored) << c.flag;
      // The radio-wide flag is input to this screen and must come out of the edit as it went in.
      EXPECT_EQ(t.pc.app->cp.call_alert_encode, c.flag);
    });
    t.pc.run();
  }
}

// An accepted typed value leaves the status lines as they were; a pass that
// changed nothing clears them.
TEST(TrunkingGeneral, StatusLinesAreClearedOnlyWhenTheTextWasNotChanged) {
  TrunkPc t(5);
  // A refused value keeps the cursor in the field, so the second ID is typed without moving back.
  // Its third digit is 3, the highest allowed.
  t.keys().fn(2).tab().tab().keys("0B42").enter().keys("0B32").enter();
  t.check([&] {
     EXPECT_EQ(system_id(t), "0B32");
     EXPECT_EQ(t.status1(), "THE THIRD HEX DIGIT SHOULD BE");
     EXPECT_EQ(t.status2(), "ONE OF 0 .. 3  ");
   })
      .keys()
      .tab();
  // The Tab passes over a field whose text was not touched, and this is what empties both lines.
  t.check([&] {
    EXPECT_EQ(t.status1(), "");
    EXPECT_EQ(t.status2(), "");
  });
  t.pc.run();
}

}  // namespace
