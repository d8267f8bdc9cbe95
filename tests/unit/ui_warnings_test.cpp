// Warning windows, the critical-error screen and the I/O error texts.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "ui/ui.hpp"

using testing_support::VirtualPc;
namespace scan = platform::scan;

namespace {
void expect_at(const VirtualPc& pc, int col, int row, const std::string& want) {
  EXPECT_EQ(pc.text(col, row, static_cast<int>(want.size())), want) << "row " << row;
}
// A line centred in the 50 interior columns of the error screens.
void expect_centred(const VirtualPc& pc, int row, const std::string& want) {
  // The interior covers screen columns 16 to 65, so a text starts half its length before column
  // 41: 18 characters start at 41 - 9 = 32. With an odd length the spare blank falls on the left:
  // 23 characters start at 30, with 14 blanks before them and 13 after.
  expect_at(pc, 41 - static_cast<int>(want.size()) / 2, row, want);
}
}  // namespace

TEST(WarningWindow, TextsPromptAndAnyKeyCloses) {
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  ui::window(u, ui::win_work);
  ui::wrstr(u, "under the window");
  pc.keys
      .checkpoint([&] {
        EXPECT_EQ(pc.text(9, 9, 20), "            WARNING ");
        EXPECT_EQ(pc.text(9, 13, 43), "This radio has Radio Software Version  3.1 ");
        EXPECT_EQ(pc.text(12, 19, 33), "    PRESS ANY KEY TO CONTINUE    ");
        EXPECT_EQ(pc.ch(11, 19), 0xC4);  // the prompt sits in the bottom border
        EXPECT_EQ(pc.ch(7, 19), 0xC0);
      })
      .ext(scan::down);
  // The third argument goes into the text with its own blanks, hence the two spaces before 3.1 in
  // the line checked above.
  pc.run_fn([&](App&) { ui::warning_window(u, 3, " 3.1 "); });
  EXPECT_EQ(pc.text(2, 7, 16), "under the window");
  EXPECT_FALSE(pc.shows("WARNING"));
  EXPECT_FALSE(pc.keys.keypressed());  // the extended key was read whole
}

TEST(WarningWindow, ModelWindowListsTheSevenModels) {
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  pc.keys
      .checkpoint([&] {
        expect_at(pc, 9, 12, "supports the following models:  R40TLG2260_V, R40TNE2260_V,");
        expect_at(pc, 9, 13, "R40TNG2260_V, R40TSH2260_V, R40TSE2260_V, R40TSY2260_V,");
        expect_at(pc, 9, 14, "R40TNR2260_V.");
        expect_at(pc, 9, 18, "the radio, but you may not view customer information.");
      })
      .keys(" ");
  pc.run_fn([&](App&) { ui::warning_window(u, 2); });
}

namespace {
struct CritCase {
  int code;
  const char* row6;  // centred in the 50 columns from screen column 16
  int f2, f8, f10;   // 1 accepted, 0 beeps
};
}  // namespace

// Tries every listed code with F2, F8 and F10. Code 25 is the one row that accepts F8, and it
// refuses F10; codes 31 and 20 accept F10 alone and show the error class on the row where the
// others have their message.
TEST(CriticalError, AnswersAllowedByCode) {
  const CritCase cases[] = {
      {19, "Attempt to Write to Write Protected Disk !!", 1, 0, 1},
      {21, "Disk/Device Not Ready !!", 1, 0, 1},
      {25, "Head Seek Error !!", 1, 1, 0},
      {28, "Printer Out Of Paper !!", 1, 0, 1},
      {31, "Error Class -    2", 0, 0, 1},
      {20, "Error Class -    2", 0, 0, 1},
  };
  for (const auto& c : cases) {
    for (int key : {2, 8, 10}) {
      int accepted = key == 2 ? c.f2 : key == 8 ? c.f8 : c.f10;
      // Each pair gets a fresh machine, because F10 ends the program and a refused key leaves the
      // window waiting; neither run could go on to the next key.
      VirtualPc pc;
      ui::Ui& u = pc.app->ui;
      platform::CriticalError e{c.code, 2, 5, 2, 0, {}, false};
      platform::CriticalAnswer answer{};
      pc.keys.checkpoint([&] {
        expect_centred(pc, 16, c.row6);
        EXPECT_EQ(pc.attr(20, 12), ui::attr_of(15, 4));
      });
      pc.keys.fn(key);
      auto r = pc.run_fn([&](App&) { answer = ui::critical_error(u, e); });
      // A refused key beeps once and the window stays open. With no more keys queued, the call
      // neither returns nor ends the program, so there is no answer to compare.
      if (!accepted) {
        EXPECT_EQ(pc.beeps(), 1) << c.code << " F" << key;
        EXPECT_FALSE(r.program_returned || r.program_ended);
        continue;
      }
      // F10 gives no answer back: the program ends with the screen blanked, attribute 0x07 in
      // place and the cursor shown.
      if (key == 10) {
        EXPECT_TRUE(r.program_ended) << c.code;
        EXPECT_EQ(pc.row(12), std::string(80, ' '));
        EXPECT_EQ(pc.attr(1, 1), 0x07);
        EXPECT_TRUE(pc.machine.screen.cursor_visible());
      } else {
        EXPECT_TRUE(r.program_returned);
        EXPECT_EQ(answer,
                  key == 2 ? platform::CriticalAnswer::retry : platform::CriticalAnswer::fail);
        EXPECT_FALSE(pc.shows("System Error"));
      }
    }
  }
}

// Opened while the transmitter is keyed, the window does not hold the radio
// keyed past the time-out: it answers fail where fail is an answer (the
// screen then dekeys); where it is not, it waits on for the technician.
TEST(CriticalError, TheTransmitterTimeOutAnswersFailWhereItCan) {
  for (int code : {25, 21}) {  // retry, fail or abort; retry or abort
    const bool fail_allowed = code == 25;
    VirtualPc pc;
    ui::Ui& u = pc.app->ui;
    const int64_t t0 = pc.clock.now_us();
    ui::tx_timer_start(u, 500);  // five seconds left
    platform::CriticalAnswer answer{};
    bool shown_after = false;
    // The six idle seconds outlast the five on the timer. With code 25 the window has answered
    // fail by then, so shown_after stays false; with code 21 it is still up at 6 s, the checkpoint
    // sees it and F2 then gives retry.
    pc.keys.idle_ms(6'000)
        .checkpoint([&] { shown_after = pc.shows("A System Error Has Been Encountered"); })
        .fn(2);
    auto r = pc.run_fn([&](App&) {
      answer = ui::critical_error(u, {code, 2, 5, 2, 0, {}, false});
    });
    ASSERT_TRUE(r.program_returned) << code;
    EXPECT_EQ(answer,
              fail_allowed ? platform::CriticalAnswer::fail : platform::CriticalAnswer::retry);
    EXPECT_EQ(shown_after, !fail_allowed) << code;
    if (fail_allowed) {
      // The comparison can be exact because t0 is read just before the timer starts and the
      // machine's clock is simulated.
      EXPECT_EQ(pc.clock.now_us() - t0, 5'000'000) << "answered at the time-out";
    }
  }
}

TEST(CriticalError, GeneralFailureAndUnlistedCodesAskToRecordTheDetails) {
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  // Rows 14, 17 and 18 show the code, the 5 and the locus passed below; the class, on row 16, is
  // covered by the table test above.
  pc.keys.checkpoint([&] {
    expect_centred(pc, 11, "     General System Failure !!     ");
    expect_centred(pc, 12, "Record The Error Code, Class, & Locus And");
    expect_centred(pc, 14, "Error Code -  31");
    expect_centred(pc, 17, "Recommended Action -    5");
    expect_centred(pc, 18, "Locus -    2");
    expect_centred(pc, 19, "Press F10 to Return to DOS");
  });
  pc.run_fn([&](App&) { ui::critical_error(u, {31, 2, 5, 2, 0, {}, false}); });
}

TEST(CriticalError, DiskFaultsReachTheHandler) {
  VirtualPc pc;
  ui::install_critical_handler(pc.app->ui);
  std::filesystem::remove_all(pc.drive('C'));  // drive C is not ready
  platform::Disk::File f;
  int err = -1;
  // The directory must be back before F2 is read: the retry then happens inside the same create
  // call, which returns ok as if the first attempt had not failed.
  pc.keys.checkpoint([&] { EXPECT_TRUE(pc.shows("Disk/Device Not Ready !!")); })
      .checkpoint([&] { std::filesystem::create_directories(pc.drive('C')); })
      .fn(2);  // retry: the drive is there now
  pc.run_fn([&](App&) { err = pc.disk.create("C:NEW", f); });
  EXPECT_EQ(err, platform::io::ok);
  EXPECT_TRUE(std::filesystem::exists(pc.drive('C') / "NEW"));

  // Creating the file is enough to raise this fault, without any data written, and ending the
  // program with F10 leaves no file on drive D.
  pc.disk.set_write_protected('D', true);
  pc.keys.checkpoint([&] { EXPECT_TRUE(pc.shows("Attempt to Write to Write Protected Disk !!")); })
      .fn(10);
  auto r = pc.run_fn([&](App&) { pc.disk.create("D:NEW", f); });
  EXPECT_TRUE(r.program_ended);
  EXPECT_FALSE(std::filesystem::exists(pc.drive('D') / "NEW"));
}

// The window speaks of a disk; the status lines name the directory behind
// the drive letter, missing or not a directory.
TEST(CriticalError, NotReadyNamesTheDrivesDirectory) {
  struct Case {
    const char* name;
    bool as_file;
    const char* line1;
  };
  for (const Case& c : {Case{"missing", false, "Drive C: directory missing"},
                        Case{"a file", true, "Drive C: is not a directory"}}) {
    VirtualPc pc;
    ui::install_critical_handler(pc.app->ui);
    std::filesystem::remove_all(pc.drive('C'));
    // The directory has just been removed, so a file can take its name: the path then exists
    // without being a directory.
    if (c.as_file) pc.write_file(pc.drive('C'), "x");
    const std::string dir = pc.drive('C').string();
    // A path of up to 37 characters is shown whole. A longer one keeps its end: of 50 characters
    // the first 16 are dropped, and "..." with the last 34 makes 37 again.
    const std::string tail = dir.size() <= 37 ? dir : "..." + dir.substr(dir.size() - 34);
    platform::Disk::File f;
    pc.keys
        .checkpoint([&] {
          EXPECT_TRUE(pc.shows("Disk/Device Not Ready !!")) << c.name;
          expect_at(pc, 42, 4, c.line1);
          expect_at(pc, 42, 5, tail);
        })
        .fn(10);
    EXPECT_TRUE(pc.run_fn([&](App&) { pc.disk.open_read("C:OLD", f); }).program_ended) << c.name;
  }
}

TEST(Iochk, TextsByCode) {
  EXPECT_EQ(ui::io_error_text(1), "Hard Data error (parity, CRC, etc.)");
  EXPECT_EQ(ui::io_error_text(8), "Device Full.");
  EXPECT_EQ(ui::io_error_text(10), "File Not Found.");
  EXPECT_EQ(ui::io_error_text(11), "Protected File (write protected?).");
  EXPECT_EQ(ui::io_error_text(15), "Line Too Long.");
  // Codes without a text of their own, such as 16 and 200, share this one.
  EXPECT_EQ(ui::io_error_text(16), "Unknown I/O error.");
  EXPECT_EQ(ui::io_error_text(200), "Unknown I/O error.");

  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  u.status_line2 = "kept";
  // With no error pending, iochk returns false and leaves the status line alone; code 12 makes it
  // return true and put the error text there.
  u.io_error = 0;
  EXPECT_FALSE(ui::iochk(u, 0));
  EXPECT_EQ(u.status_line2, "kept");
  u.io_error = 12;
  EXPECT_TRUE(ui::iochk(u, 0));
  EXPECT_EQ(u.status_line2, "File In Use.");
}

TEST(Runerror, ShowsTheFailureAndEndsTheProgram) {
  VirtualPc pc;
  ui::Ui& u = pc.app->ui;
  pc.keys
      .checkpoint([&] {
        EXPECT_TRUE(pc.shows("A Run Time Error Has Occurred"));
        EXPECT_TRUE(pc.shows("vector index out of range"));
        EXPECT_TRUE(pc.shows("Error Code -  201"));
        EXPECT_TRUE(pc.shows("Press Any Key to Return to DOS"));
      })
      .keys("x");
  // runerror does not come back to its caller: a key press ends the program, with the row blank
  // and the cursor visible as after F10 in the critical-error window.
  auto r = pc.run_fn([&](App&) { ui::runerror(u, "vector index out of range", 201); });
  EXPECT_TRUE(r.program_ended);
  EXPECT_TRUE(pc.machine.screen.cursor_visible());
  EXPECT_EQ(pc.row(12), std::string(80, ' '));
}
