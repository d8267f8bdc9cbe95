// The checks before programming: the consistency windows of the trunking
// values, in system order, and the windows of a radio that is not the
// codeplug's own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codeplug/packer.hpp"
#include "codeplug_fixture.hpp"
#include "transfer/programming.hpp"
#include "xfer_radio_fixture.hpp"

using namespace xfer_fixture;
using codeplug::sys_rec;

namespace {

// The pop-up over screen columns 10 to 70 and rows 8 to 18: interior
// position (c, r) is screen column 10 + c, row 8 + r.
std::string popup_row(const VirtualPc& pc, int r) { return pc.text(12, 8 + r, 58); }
// For a string of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
// string is erased and an empty row compares equal to "".
std::string trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }

// Interior rows 2 to 9 of a window, blanks at the end cut.
using Rows = std::vector<std::string>;
// Gives eight entries, index 0 being interior row 2. at_rows builds the same shape, so the two can
// be compared as whole vectors and stray text in a row meant to be empty also fails.
Rows window_rows(const VirtualPc& pc) {
  Rows out;
  for (int r = 2; r <= 9; ++r) out.push_back(trimmed(popup_row(pc, r)));
  return out;
}
// The expected rows: lines from first_row on, the other rows empty.
Rows at_rows(int first_row, const std::vector<std::string>& lines) {
  Rows out(8);
  // With first_row 4 and five lines, indices 2 to 6 are filled, which are interior rows 4 to 8.
  // Text running past row 9 makes at() throw instead of being dropped.
  for (std::size_t i = 0; i < lines.size(); ++i)
    out.at(static_cast<std::size_t>(first_row - 2) + i) = lines[i];
  return out;
}

// Checks the window on screen and closes it: any other key first, which the
// window ignores, then F10.
void expect_window(VirtualPc& pc, const Rows& rows, int* seen = nullptr) {
  // This only queues the check; it runs later, when the key script reaches it. So rows is captured
  // by value, as callers pass temporaries, while pc and the counter behind seen must outlive the
  // run.
  pc.keys.checkpoint([&pc, rows, seen] {
    EXPECT_EQ(popup_row(pc, 1), "                      WARNING" + std::string(29, ' '))
        << pc.dump();
    EXPECT_EQ(window_rows(pc), rows) << pc.dump();
    EXPECT_EQ(pc.text(23, 18, 21), " PRESS <F10> TO EXIT ");
    EXPECT_EQ(pc.ch(10, 8), 0xDA);
    EXPECT_EQ(pc.text(42, 2, 30), std::string(30, ' '));  // message lines cleared
    // The legend has to be looked up here, during the run: at_menu loads the legends, and it has
    // not been called yet when the script is queued.
    EXPECT_EQ(pc.text(1, 24, 30), pc.app->ui.legend[24].upper.substr(0, 30));
    if (seen) ++*seen;
  });
  // The second checkpoint sits between the ignored keys and F10, so a window that closes on x or
  // F2 is noticed before F10 is sent.
  pc.keys.keys("x")
      .fn(2)
      .checkpoint([&pc] { EXPECT_EQ(pc.ch(10, 8), 0xDA) << "still open"; })
      .fn(10);
}

std::string sys(int n) { return ui::encint(n, 2, ' '); }
Rows general(int n) {
  return at_rows(
      4, {"       Size code, Fleet id and Indiv id not", "       consistent with one another in",
          "       General Sys Screen for SYSTEM #" + sys(n),
          "       You cannot program codeplug without", "       making them consistent."});
}
Rows emergency(int n) {
  return at_rows(
      4, {"        Size code, Fleet id, Subfleet id and",
          "        Indiv id not consistent with one another in",
          "        Emergency Options Screen for SYSTEM #" + sys(n),
          "        You cannot program codeplug without", "        making them consistent."});
}
Rows size_code(int n) {
  return at_rows(
      5, {"         Invalid Size code in codeplug for", "                  SYSTEM # " + sys(n),
          "         Change it to a valid value."});
}
Rows emg_size_code(int n) {
  return at_rows(5, {"       Invalid Emrg. Size code in codeplug for",
                     "             SYSTEM # " + sys(n), "       Change it to a valid value."});
}

// Runs the consistency check on a loaded codeplug after edit has changed it, and returns its
// verdict. Windows must be queued with expect_window before the call, because the key script has
// to be used up by the time the run ends.
bool run_check(VirtualPc& pc, int model_code, const std::function<void(codeplug::State&)>& edit) {
  codeplug_fixture::load(pc.app->cp, codeplug_fixture::make_image(model_code));
  edit(pc.app->cp);
  bool result = false;
  const auto r = pc.run_fn([&](App& app) {
    at_menu(app);
    result = transfer::consistency_check(app.ui, app.cp);
  });
  // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and do not
  // compile in a function that returns bool.
  EXPECT_TRUE(r.program_returned);
  EXPECT_TRUE(pc.keys.script_done());
  // The check works from the codeplug in memory alone: not one command may reach the radio.
  EXPECT_TRUE(pc.radio->commands().empty());
  return result;
}

}  // namespace

// One call has to bring up all three windows, so the check goes on after the first bad system.
// System 2 is wrong in both its general and its emergency values, which fixes the order within a
// system.
TEST(ConsistencyCheck, WindowsComeInSystemOrderGeneralBeforeEmergency) {
  VirtualPc pc;
  int seen = 0;
  expect_window(pc, general(1), &seen);
  expect_window(pc, general(2), &seen);
  expect_window(pc, emergency(2), &seen);
  const bool ok = run_check(pc, 4, [](codeplug::State& cp) {  // R40TNE2260_V
    cp.rdb[1].fleet_id = 0x780;  // fleet "780" does not fit size code A
    cp.rdb[2].indiv_id = 0x010;  // above A's largest individual ID
    cp.rdb[2].emg_subfleet = 5;  // A has subfleets 0 to 3
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(seen, 3);
  // The windows leave legend 10 up.
  EXPECT_EQ(pc.text(1, 24, 30), pc.app->ui.legend[10].upper.substr(0, 30));
}

// Each case edits system 2 alone. An empty window means two things at once: no keys are queued,
// and the check must return true.
TEST(ConsistencyCheck, WhichWindowForWhichValues) {
  struct Case {
    const char* what;
    int model_code;
    std::function<void(sys_rec&)> edit;  // of system 2
    Rows window;                         // none: the check passes
  };
  const Case cases[] = {
      {"consistent", 4, [](sys_rec&) {}, {}},
      {"size code L", 4, [](sys_rec& s) { s.size_code = 11; }, size_code(2)},
      {"size code out of range", 5, [](sys_rec& s) { s.size_code = 17; }, size_code(2)},
      {"emergency size code N", 5, [](sys_rec& s) { s.emg_size_code = 13; }, emg_size_code(2)},
      {"emergency fleet", 5, [](sys_rec& s) { s.emg_fleet_id = 0x080; }, emergency(2)},
      {"emergency subfleet 998 is not limited", 4, [](sys_rec& s) { s.emg_subfleet = 998; }, {}},
      {"emergency subfleet 3 under A", 4, [](sys_rec& s) { s.emg_subfleet = 3; }, {}},
      {"emergency subfleet 7 under B",
       4,
       [](sys_rec& s) {
         // Size code 1 is B, which takes subfleet 7; the next case moves one up to 8 and must get
         // the window, so the pair pins the limit.
         s.emg_size_code = 1;
         s.emg_subfleet = 7;
       },
       {}},
      {"emergency subfleet 8 under B", 4,
       [](sys_rec& s) {
         s.emg_size_code = 1;
         s.emg_subfleet = 8;
       },
       emergency(2)},
      {"emergency subfleet 15 under D",
       4,
       [](sys_rec& s) {
         // Size code, fleet and subfleet are judged together, so this case sets all three and must
         // pass with subfleet 15.
         s.emg_size_code = 3;
         s.emg_fleet_id = 0x000;
         s.emg_subfleet = 15;
       },
       {}},
      // A model without emergency options: its emergency values are not looked at.
      {"no emergency options", 3, [](sys_rec& s) { s.emg_size_code = 11; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new machine for each case, so no edit, queued key or open window carries over.
    VirtualPc pc;
    if (!c.window.empty()) expect_window(pc, c.window);
    const bool ok = run_check(pc, c.model_code, [&](codeplug::State& cp) { c.edit(cp.rdb[2]); });
    EXPECT_EQ(ok, c.window.empty());
  }
}

TEST(ConsistencyCheck, SystemsNotInUseAreNeverChecked) {
  VirtualPc pc;
  const bool ok = run_check(pc, 5, [](codeplug::State& cp) {
    // The marking comes first and the bad values after it, so nothing the marking does to the
    // record can take them away again. Size code 11 and fleet 0x780 are values that bring up
    // windows for systems in use in the tests above.
    codeplug::mark_not_in_use(cp, 2);
    cp.rdb[2].size_code = 11;
    cp.rdb[2].emg_size_code = 11;
    cp.rdb[4].fleet_id = 0x780;  // beyond the model's systems
  });
  EXPECT_TRUE(ok);
  EXPECT_FALSE(pc.shows("WARNING"));
}

// ---- Radio match ---------------------------------------------------------

namespace {

std::string mismatch_row(const VirtualPc& pc, int r) { return trimmed(popup_row(pc, r)); }

// One radio against one codeplug. type picks the entry in first, second and labels below, whose
// entry 0 is only a placeholder; ours and radios are the values shown, read only when type is not
// 0.
struct Match {
  const char* what;
  bool from_disk;
  std::function<void(sim::Radio&)> change;  // what differs in the radio
  int type;                                 // mismatch window; 0 none
  const char* ours;
  const char* radios;
};

}  // namespace

TEST(RadioMatchCheck, TheRadioMustBeTheCodeplugsOwn) {
  const Match cases[] = {
      {"same radio", false, [](sim::Radio&) {}, 0, "", ""},
      {"same radio, codeplug from a file", true, [](sim::Radio&) {}, 0, "", ""},
      {"software version", false, [](sim::Radio& r) { r.set_sw_version("P2.0 "); }, 1, " 2.0 ",
       "P2.0 "},
      {"software version, from a file: not compared", true,
       [](sim::Radio& r) { r.set_sw_version("P2.0 "); }, 0, "", ""},
      {"model", false, [](sim::Radio& r) { r.set_model_code(4); }, 2, "R40TSE2260_V",
       "R40TNE2260_V"},
      {"serial number", false, [](sim::Radio& r) { r.set_serial("473CFR0815A002"); }, 3,
       "473CFR0815A001", "473CFR0815A002"},
      {"serial number, from a file", true, [](sim::Radio& r) { r.set_serial("473CFR0815A002"); }, 3,
       "473CFR0815A001", "473CFR0815A002"},
  };
  const char* first[] = {"", "The Software Version numbers in the codeplug and",
                         "The Model numbers in the codeplug and the radio",
                         "The Serial numbers in the codeplug and the radio"};
  const char* second[] = {"", "the radio do not match. You cannot program the radio.",
                          "do not match. You cannot program the radio.",
                          "do not match. You cannot program the radio."};
  const char* labels[][2] = {
      {"", ""},
      {"Software Version number in the codeplug is  ",
       "Software Version number in the radio is     "},
      {"Model number in the codeplug is  ", "Model number in the radio is     "},
      {"Serial number in the codeplug is  ", "Serial number in the radio is     "}};
  for (const Match& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPc pc;
    // The codeplug is taken from this radio's own memory before the radio is changed, so a case
    // differs only in what its change touches.
    codeplug_fixture::load(
        pc.app->cp, pc.radio->memory(),
        {.from_disk = c.from_disk, .radio_sw_version = " 2.0 ", .serial_text = "473CFR0815A001"});
    c.change(*pc.radio);
    if (c.type) {
      pc.keys.checkpoint([&] {
        EXPECT_EQ(pc.text(27, 9, 15), "        WARNING") << pc.dump();
        EXPECT_EQ(mismatch_row(pc, 3), first[c.type]);
        EXPECT_EQ(mismatch_row(pc, 4), second[c.type]);
        // The expected row is trimmed as well, because "P2.0 " ends in a blank that mismatch_row
        // has cut. Blanks between label and value stay and are compared.
        EXPECT_EQ(mismatch_row(pc, 5), trimmed(std::string(labels[c.type][0]) + c.ours));
        EXPECT_EQ(mismatch_row(pc, 6), trimmed(std::string(labels[c.type][1]) + c.radios));
        EXPECT_EQ(pc.text(15, 18, 27), "    PRESS <F10> TO EXIT    ");
        EXPECT_EQ(pc.text(1, 24, 30), pc.app->ui.legend[24].upper.substr(0, 30));
      });
      pc.keys.keys("y").fn(10);
    }
    bool ok = false;
    const auto r = pc.run_fn([&](App& app) {
      at_menu(app);
      ok = transfer::radio_match_check(app);
    });
    ASSERT_TRUE(r.program_returned);
    EXPECT_TRUE(pc.keys.script_done());
    EXPECT_EQ(ok, c.type == 0);
    // This command goes out once for a codeplug read from a radio and not at all for one from a
    // file, whose software version is not compared. The count is the same whether or not the radio
    // matches.
    EXPECT_EQ(pc.radio->count(op_read_radio), c.from_disk ? 0 : 1);
    // Match or not, the check itself neither opens a programming pass nor writes.
    EXPECT_EQ(pc.radio->count(op_write) + pc.radio->count(op_prepare), 0);
    if (c.type) {
      // Legend 21 is the one at_menu put up, so closing this window restores the menu's legend,
      // unlike the consistency windows, which leave legend 10.
      EXPECT_EQ(pc.text(1, 24, 30), pc.app->ui.legend[21].upper.substr(0, 30));
      EXPECT_FALSE(pc.shows("WARNING"));
    }
  }
}

TEST(RadioMatchCheck, ACommandFailingShowsItsWindow) {
  // The codeplug is not from a file, so the check sends both commands, and each is made to fail in
  // a run of its own.
  for (uint8_t op : {op_read_radio, op_read}) {
    VirtualPc pc;
    codeplug_fixture::load(
        pc.app->cp, pc.radio->memory(),
        {.from_disk = false, .radio_sw_version = " 2.0 ", .serial_text = "473CFR0815A001"});
    pc.radio->inject({.fault = sim::Fault::parity_error, .opcode = op});
    pc.keys.checkpoint([&] { EXPECT_TRUE(pc.shows("> PARITY ERROR <")) << pc.dump(); }).fn(10);
    // Starts as true, so the expectation below holds only if the check really returned false.
    bool ok = true;
    pc.run_fn([&](App& app) {
      at_menu(app);
      ok = transfer::radio_match_check(app);
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(pc.keys.script_done());
    EXPECT_EQ(pc.radio->count(op_prepare), 0);
  }
}
