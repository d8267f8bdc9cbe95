// The SETUP CONFIGURATION screen through the real key reader: forced at
// start-up, opened with F9, its fields, checks, steps, colours and file keys.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.hpp"
#include "platform/keyboard.hpp"
#include "state/installation_file.hpp"

using testing_support::HarnessOptions;
using testing_support::VirtualPc;
namespace scan = platform::scan;
namespace fs = std::filesystem;

namespace {
// Right-aligns v in a field of 14 characters: f14(257) is eleven spaces and then 257. The
// subtraction is unsigned, so the text must not exceed 14 characters; an int of the usual 32 bits
// needs at most 11, sign included.
std::string f14(int v) {
  std::string s = std::to_string(v);
  return std::string(14 - s.size(), ' ') + s;
}
// Builds the text of an install file: a line with 257, a line of colours, the drive letters, then
// the two ports, each line ended by CR LF. The drive letters stand in the order program, data,
// backup, so "CDE" puts D and E on the screen. Tests use it both as input and as the exact bytes
// expected after a save, so a change here alters both.
std::string install_text(const std::string& drives, std::initializer_list<int> colours, int rib = 1,
                         int modem = 2) {
  std::string s = f14(257) + "\r\n";
  for (int v : colours) s += f14(v);
  return s + "\r\n" + drives + "\r\n" + f14(rib) + f14(modem) + "\r\n";
}
// The order of the eight colours matters: the second is the frame's and the last is the background
// and border. With 12 and 0 the frame attribute is 0x0C; with 12 and 1 in the list below it is
// 0x1C.
const std::initializer_list<int> mono = {7, 12, 7, 15, 15, 15, 15, 0};
const std::initializer_list<int> full = {15, 12, 14, 11, 15, 15, 15, 1};

// Screen places of the values (the work window starts at column 2, row 7).
struct Place {
  // Columns and rows count from 1, as in the calls of pc.text and pc.attr, so a Place can be
  // passed straight to them.
  int col, row;
};
// Each column is the label's column plus the label's length with its dots: "Data
// Storage.........." starts at 9 and has 22 characters, so its value is at 31. A longer label
// moves the value and the cursor place together.
constexpr Place data_value{31, 10}, backup_value{31, 11}, rib_value{15, 16}, modem_value{28, 16},
    display_value{58, 10};

// The emulated screen counts its cursor from 0; adding 1 to each part makes it comparable with the
// places above.
Place cursor(const VirtualPc& pc) {
  return {pc.machine.screen.cursor_col() + 1, pc.machine.screen.cursor_row() + 1};
}
// A failure is reported at the lines in here, not at the caller's, so the text in where is what
// tells one checkpoint from another. Both checks are non-fatal, and the script goes on after a
// miss.
void expect_cursor(const VirtualPc& pc, Place p, const char* where) {
  Place c = cursor(pc);
  EXPECT_EQ(c.col, p.col) << where;
  EXPECT_EQ(c.row, p.row) << where;
}

// Each test gets a fresh PC that already has the default install file. Calls on pc.keys only queue
// keys and checkpoints; they take effect, in that order, once pc.run() is called, so a test
// without that call checks nothing.
class SetupScreenTest : public ::testing::Test {
 protected:
  VirtualPc pc;
  // Must stay declared after pc: members are initialised in order of declaration, and this one
  // asks pc for its home directory.
  fs::path file = pc.home() / "INSTALL.DTA";
  // Past the title screen, then F9 from the main menu.
  platform::ScriptKeyboard& open() { return pc.keys.keys(" ").fn(9); }
  std::string value(Place p, int len = 1) const { return pc.text(p.col, p.row, len); }
};
}  // namespace

TEST(SetupAtStartUp, WithoutAnInstallFileTheSetupScreenComesBeforeTheTitle) {
  VirtualPc pc(HarnessOptions{.install_file = false});
  pc.keys
      .checkpoint([&] {
        EXPECT_EQ(pc.text(2, 5, 19), "SETUP CONFIGURATION") << pc.dump();
        EXPECT_FALSE(pc.shows("VANTEXOR INC."));
        EXPECT_EQ(pc.text(1, 24, 30), pc.app->ui.legend[27].upper.substr(0, 30));
        EXPECT_TRUE(pc.app->settings.settings_loaded);
        EXPECT_EQ(pc.text(31, 10, 1), "B");  // the defaults
      })
      .fn(10)
      .checkpoint([&] { EXPECT_TRUE(pc.shows("VANTEXOR INC.")) << pc.dump(); })
      .keys(" ")
      .checkpoint([&] { EXPECT_EQ(pc.text(2, 5, 9), "MAIN MENU"); });
  pc.run();
  EXPECT_FALSE(fs::exists(pc.home() / "INSTALL.DTA"));  // nothing saved without F8
}

TEST(SetupAtStartUp, AnUnreadableFileShowsWhyAndTheDefaultsStay) {
  VirtualPc pc(HarnessOptions{.install_file = false});
  // Only the seventh colour, 40, differs from the full-colour list, so it alone makes the file
  // unreadable. The drives CDE are well formed, and the B checked below shows that nothing is kept
  // from a file refused in part.
  pc.write_file(pc.home() / "INSTALL.DTA", install_text("CDE", {15, 12, 14, 11, 15, 15, 40, 1}));
  pc.keys
      .checkpoint([&] {
        EXPECT_EQ(pc.text(2, 5, 19), "SETUP CONFIGURATION") << pc.dump();
        EXPECT_EQ(pc.text(42, 4, 27), "Error reading install file.");
        EXPECT_EQ(pc.text(42, 5, 18), "Data Format error.");
        EXPECT_EQ(pc.text(31, 10, 1), "B");
        EXPECT_EQ(pc.app->ui.colours, shell::monochrome_colours);
      })
      .tab()
      .checkpoint([&] {  // the next key clears them
        // The blanks are as long as the messages were, so a remainder of either text would fail
        // the check.
        EXPECT_EQ(pc.text(42, 4, 27), std::string(27, ' '));
        EXPECT_EQ(pc.text(42, 5, 18), std::string(18, ' '));
      });
  pc.run();
}

TEST_F(SetupScreenTest, FieldsLabelsAndMessages) {
  open().checkpoint([&] {
    EXPECT_EQ(pc.text(2, 5, 19), "SETUP CONFIGURATION") << pc.dump();
    EXPECT_EQ(pc.text(2, 2, 35), "VANTEXOR Area Eng. Service Software");
    EXPECT_EQ(pc.text(2, 3, 9), "KVR-350/S");
    EXPECT_EQ(pc.text(21, 3, 7), "Model: ");
    EXPECT_EQ(pc.text(9, 8, 14), "DISK SELECTION");
    // 0xC4 is the horizontal line of the PC character set. The rule runs under columns 9 to 22,
    // the 14 characters of the heading; the monitor heading has 17, hence 48 to 64 further down.
    for (int c = 9; c < 23; ++c) EXPECT_EQ(pc.ch(c, 9), 0xC4);
    EXPECT_EQ(pc.text(9, 10, 23), "Data Storage..........B");
    EXPECT_EQ(pc.text(9, 11, 23), "Backup Data Storage...B");
    EXPECT_EQ(pc.text(9, 14, 14), "PORT SELECTION");
    EXPECT_EQ(pc.text(9, 16, 7), "RIB...1");
    EXPECT_EQ(pc.text(21, 16, 8), "MODEM..2");
    EXPECT_EQ(pc.text(48, 8, 17), "MONITOR SELECTION");
    for (int c = 48; c < 65; ++c) EXPECT_EQ(pc.ch(c, 9), 0xC4);
    EXPECT_EQ(pc.text(48, 10, 20), "DISPLAY...MONOCHROME");
    // The install file holds a program drive as well, but the screen offers no field for it.
    EXPECT_FALSE(pc.shows("Program"));
    EXPECT_EQ(pc.text(3, 21, 47), "PRESS TAB, ENTER, OR shift TAB TO SELECT FIELDS");
    EXPECT_EQ(pc.text(42, 2, 32), "Enter Disk Drive Letter (A to E)");
    EXPECT_EQ(pc.text(42, 3, 30), std::string(30, ' '));
    EXPECT_EQ(pc.text(1, 24, 30), pc.app->ui.legend[27].upper.substr(0, 30));
    EXPECT_EQ(pc.attr(9, 10), 0x07);   // label
    EXPECT_EQ(pc.attr(31, 11), 0x0F);  // value
    // An attribute holds the background in its high four bits and the foreground in its low four:
    // 0x70 is black on light grey, reverse video, against 0x0F for a value that is not being
    // edited.
    EXPECT_EQ(pc.attr(31, 10), 0x70);  // the field being edited
    expect_cursor(pc, data_value, "on opening");
  });
  pc.run();
}

TEST_F(SetupScreenTest, SelectionVisitsTheFourFieldsAndNeverTheProgramField) {
  open();
  // The data field is current on opening, so the first Tab already reaches the backup field. The
  // fourth Tab wraps from the display to the data field, and the fifth shows that the round starts
  // again.
  const Place order[] = {backup_value, rib_value, display_value, data_value, backup_value};
  // p is captured by value because the checkpoint runs later, inside pc.run(), when the loop
  // variable is gone.
  for (const Place& p : order) pc.keys.tab().checkpoint([&, p] { expect_cursor(pc, p, "Tab"); });
  pc.keys.enter().checkpoint([&] {
    expect_cursor(pc, rib_value, "Enter");
    EXPECT_EQ(pc.text(42, 2, 29), "Press Up or Down Arrow Key OR");
    EXPECT_EQ(pc.text(42, 3, 12), "Enter Values");
  });
  // From the RIB field the three steps go to backup, to data, and then round the start to the
  // display field.
  pc.keys.ext(scan::shift_tab).ext(scan::shift_tab).ext(scan::shift_tab).checkpoint([&] {
    expect_cursor(pc, display_value, "shift-Tab wraps backwards");
  });
  pc.keys.ext(scan::home).checkpoint([&] {
    expect_cursor(pc, data_value, "Home");
    EXPECT_EQ(pc.text(42, 2, 32), "Enter Disk Drive Letter (A to E)");
  });
  pc.run();
  EXPECT_EQ(pc.beeps(), 0);
}

// A typed letter is judged only when a key such as Enter or F8 ends the entry. A refused one
// beeps, leaves the setting as it was and holds the field; an accepted one is stored in upper
// case. The beep count runs on through the script, so the second refusal makes it 2.
TEST_F(SetupScreenTest, DriveLettersAreCheckedWhenTyped) {
  open()
      .keys("F")
      .enter()
      .checkpoint([&] {
        EXPECT_EQ(pc.beeps(), 1);
        EXPECT_EQ(pc.text(31, 10, 1), "B");
        expect_cursor(pc, data_value, "a refused letter keeps the field");
        EXPECT_EQ(pc.app->settings.data_drive, "B");
      })
      .keys("c")
      .enter()
      .checkpoint([&] {
        EXPECT_EQ(pc.text(31, 10, 1), "C");
        EXPECT_EQ(pc.attr(31, 10), 0x0F);
        EXPECT_EQ(pc.app->settings.data_drive, "C");
        expect_cursor(pc, backup_value, "an accepted letter moves on");
      })
      .keys("f")
      .fn(8)  // a refused text turns the key into Enter: nothing is saved
      .checkpoint([&] {
        EXPECT_EQ(pc.beeps(), 2);
        EXPECT_EQ(pc.read_file(file), testing_support::default_install_file());
        expect_cursor(pc, backup_value, "after the refused text");
      })
      .keys("e")
      .fn(8)  // an accepted text, then the key's own action
      .checkpoint([&] { EXPECT_EQ(pc.app->settings.backup_drive, "E"); });
  pc.run();
  // C for the program drive, the C typed for data and the E typed for backup; the F8 that followed
  // the refused "f" wrote nothing.
  EXPECT_EQ(pc.read_file(file), install_text("CCE", mono));
}

TEST_F(SetupScreenTest, UpAndDownStepTheDriveLetters) {
  open();
  // The letters A to E form a ring: from B, Down gives A and then wraps to E; Up wraps back to A
  // and goes on to B and C. Each step is in the settings at once, without Enter.
  struct Step {
    uint8_t key;
    const char* want;
  } steps[] = {
      {scan::down, "A"}, {scan::down, "E"}, {scan::up, "A"}, {scan::up, "B"}, {scan::up, "C"}};
  for (const auto& s : steps)
    pc.keys.ext(s.key).checkpoint([&, s] {
      EXPECT_EQ(pc.text(31, 10, 1), s.want);
      EXPECT_EQ(pc.app->settings.data_drive, s.want);
      expect_cursor(pc, data_value, "stepping keeps the field");
    });
  pc.run();
  EXPECT_EQ(pc.beeps(), 0);
}

TEST_F(SetupScreenTest, AStrangeDriveLetterStepsToB) {
  // Written before pc.run(), so start-up reads it. A drive letter outside A to E does not make the
  // file unreadable: Z is loaded and shown, and the first step replaces it with B.
  pc.write_file(file, install_text("CZB", mono));
  open().checkpoint([&] { EXPECT_EQ(pc.text(31, 10, 1), "Z"); }).ext(scan::down).checkpoint([&] {
    EXPECT_EQ(pc.text(31, 10, 1), "B");
  });
  pc.run();
}

// The RIB and the modem never share a port here: choosing 2 for one gives the other 1, whether the
// number is typed or stepped. The radio link has to follow in the same moment, or it would go on
// using the port now given to the modem.
TEST_F(SetupScreenTest, TheRibPortSwapsWithTheModemAtOnce) {
  open()
      .tab()
      .tab()
      .keys("2")
      .enter()
      .checkpoint([&] {
        EXPECT_EQ(pc.text(15, 16, 1), "2");
        EXPECT_EQ(pc.text(28, 16, 1), "1");
        EXPECT_EQ(pc.app->settings.rib_port, 2);
        EXPECT_EQ(pc.app->settings.modem_port, 1);
        // 0x2F8 is the usual base address of COM2 and 0x3F8 that of COM1. The serial array counts
        // from 0, so port 2 is serial[1].
        EXPECT_EQ(pc.app->link.rib_base, 0x2F8);  // the radio link moved at once
        EXPECT_EQ(pc.app->link.port, pc.machine.serial[1]);
        expect_cursor(pc, display_value, "accepted");
      })
      .ext(scan::shift_tab)
      .keys("3")
      .enter()
      .checkpoint([&] {
        EXPECT_EQ(pc.beeps(), 1);
        EXPECT_EQ(pc.text(15, 16, 1), "2");
        EXPECT_EQ(pc.app->settings.rib_port, 2);
      })
      .ext(scan::up)
      .checkpoint([&] {
        EXPECT_EQ(pc.text(15, 16, 1), "1");
        EXPECT_EQ(pc.text(28, 16, 1), "2");
        EXPECT_EQ(pc.app->settings.rib_port, 1);
        EXPECT_EQ(pc.app->link.rib_base, 0x3F8);
        EXPECT_EQ(pc.app->link.port, pc.machine.serial[0]);
      })
      .ext(scan::down)
      .checkpoint([&] { EXPECT_EQ(pc.text(28, 16, 1), "1"); });
  pc.run();
  // the change is in force, not yet in the file
  EXPECT_EQ(pc.read_file(file), testing_support::default_install_file());
}

TEST_F(SetupScreenTest, TheDisplaySwitchRedrawsEverythingInTheNewColours) {
  open()
      .ext(scan::shift_tab)
      .ext(scan::down)
      .checkpoint([&] {
        EXPECT_EQ(pc.text(58, 10, 10), "FULL COLOR");
        EXPECT_EQ(pc.app->settings.monitor_type, "FULL COLOR");
        EXPECT_EQ(pc.app->ui.colours, shell::full_colours);
        // Each attribute is background times 16 plus foreground: 1 * 16 + 12 = 0x1C. The places
        // sampled cover the frame, headers, messages and work area, so a region left in the old
        // colours shows up.
        EXPECT_EQ(pc.attr(1, 1), 0x1C);    // frame 12 on blue
        EXPECT_EQ(pc.attr(2, 2), 0x1B);    // program title 11 on blue
        EXPECT_EQ(pc.attr(2, 3), 0x1E);    // model header 14 on blue
        EXPECT_EQ(pc.attr(2, 5), 0x1F);    // title area
        EXPECT_EQ(pc.attr(42, 2), 0x1F);   // message lines
        EXPECT_EQ(pc.attr(9, 10), 0x1E);   // labels
        EXPECT_EQ(pc.attr(31, 10), 0x1F);  // values
        EXPECT_EQ(pc.attr(40, 18), 0x1E);  // empty work area
        EXPECT_EQ(pc.attr(1, 23), 0x70);   // legends stay reverse video
        EXPECT_EQ(pc.machine.screen.border(), 1);
        EXPECT_EQ(pc.text(42, 2, 29), "Press Up or Down Arrow Key OR");
        expect_cursor(pc, display_value, "after the switch");
      })
      .keys("MONOCHROMX")
      .enter()
      .checkpoint([&] {
        // A name that is not one of the choices is refused as a bad drive letter is, and the old
        // value comes back. The lower-case name typed next is accepted and stored in capitals.
        EXPECT_EQ(pc.beeps(), 1);
        EXPECT_EQ(pc.text(58, 10, 10), "FULL COLOR");
      })
      .keys("monochrome")
      .enter()
      .checkpoint([&] {
        EXPECT_EQ(pc.app->settings.monitor_type, "MONOCHROME");
        EXPECT_EQ(pc.attr(1, 1), 0x0C);
        EXPECT_EQ(pc.attr(9, 10), 0x07);
        EXPECT_EQ(pc.machine.screen.border(), 0);
      });
  pc.run();
}

TEST_F(SetupScreenTest, F8SavesTheExactFileAndProgramDriveC) {
  // The file starts with A as its program drive, yet the save below writes C there, while the two
  // B's are carried over.
  pc.write_file(file, install_text("ABB", mono));
  open().fn(8).checkpoint([&] {
    EXPECT_EQ(pc.text(42, 4, 30), std::string(30, ' '));  // no error to show
    // The expected bytes are spelled out, partly without f14, so that the widths and line ends are
    // checked on their own and not only against install_text.
    EXPECT_EQ(pc.read_file(file), f14(257) + "\r\n" + f14(7) + f14(12) + f14(7) + f14(15) +
                                      f14(15) + f14(15) + f14(15) + f14(0) + "\r\nCBB\r\n" +
                                      std::string(13, ' ') + "1" + std::string(13, ' ') + "2\r\n");
  });
  pc.run();
}

// A directory named INSTALL.TMP makes the save fail. The D entered before stays in force in the
// settings and on the screen, and INSTALL.DTA keeps its old contents to the byte.
TEST_F(SetupScreenTest, AWriteErrorIsShownAndTheSettingsStay) {
  open()
      .keys("D")
      .enter()
      .checkpoint([&] { fs::create_directory(pc.home() / "INSTALL.TMP"); })
      .fn(8)
      .checkpoint([&] {
        EXPECT_EQ(pc.text(42, 4, 30), "Error writing to Install file.");
        EXPECT_EQ(pc.text(42, 5, 18), "Invalid File Name.");
        EXPECT_EQ(pc.app->settings.data_drive, "D");
        EXPECT_EQ(pc.text(31, 10, 1), "D");
      });
  pc.run();
  EXPECT_EQ(pc.read_file(file), testing_support::default_install_file());
}

// Two unsaved changes are made first: A typed over data drive D, and backup drive E stepped down
// to D. F9 reads the file again and must undo both, without moving back to the first field.
TEST_F(SetupScreenTest, F9GoesBackToTheFile) {
  pc.write_file(file, install_text("CDE", full, 2, 1));
  open()
      .keys("A")
      .tab()
      .checkpoint([&] { EXPECT_EQ(pc.app->settings.data_drive, "A"); })
      .ext(scan::down)
      .fn(9)
      .checkpoint([&] {
        EXPECT_EQ(pc.text(31, 10, 1), "D");
        EXPECT_EQ(pc.text(31, 11, 1), "E");
        EXPECT_EQ(pc.app->settings.data_drive, "D");
        EXPECT_EQ(pc.app->settings.backup_drive, "E");
        EXPECT_EQ(pc.text(15, 16, 1), "2");
        EXPECT_EQ(pc.app->ui.colours, shell::full_colours);
        expect_cursor(pc, backup_value, "F9 keeps the current field");
      });
  pc.run();
}

TEST_F(SetupScreenTest, F9WithoutAFileResetsEverythingToTheDefaults) {
  pc.write_file(file, install_text("CDE", full, 2, 1));
  open()
      .checkpoint([&] {
        EXPECT_EQ(pc.attr(1, 1), 0x1C);
        // Removed only after the screen has opened in full colour, so F9 has something to reset.
        // An absent file is no error: the message lines stay blank, and the colours on the screen
        // go back with the values.
        fs::remove(file);
      })
      .fn(9)
      .checkpoint([&] {
        EXPECT_EQ(pc.text(31, 10, 1), "B");
        EXPECT_EQ(pc.text(31, 11, 1), "B");
        EXPECT_EQ(pc.text(15, 16, 1), "1");
        EXPECT_EQ(pc.text(28, 16, 1), "2");
        EXPECT_EQ(pc.text(58, 10, 10), "MONOCHROME");
        EXPECT_EQ(pc.app->ui.colours, shell::monochrome_colours);
        EXPECT_EQ(pc.app->settings.rib_port, 1);
        EXPECT_EQ(pc.attr(1, 1), 0x0C);
        EXPECT_EQ(pc.text(42, 4, 30), std::string(30, ' '));
      });
  pc.run();
}

TEST_F(SetupScreenTest, F9WithABadFileShowsTheErrorAndLoadsTheDefaults) {
  // The file breaks off after its first line, so reading it fails. Unlike an absent file this
  // shows an error, but the values also end at the defaults, and the E just typed is lost.
  open().checkpoint([&] { pc.write_file(file, "257\r\n"); }).keys("E").fn(9).checkpoint([&] {
    EXPECT_EQ(pc.text(42, 4, 27), "Error reading install file.");
    EXPECT_EQ(pc.text(42, 5, 18), "Data Format error.");
    EXPECT_EQ(pc.text(31, 10, 1), "B");
    EXPECT_EQ(pc.app->settings.data_drive, "B");
  });
  pc.run();
}

TEST_F(SetupScreenTest, F10AndEscReturnToTheMainMenu) {
  for (bool esc : {false, true}) {
    // A script is played once per PC, so each round makes its own, which hides the fixture's pc;
    // that one is never run here.
    VirtualPc pc;
    // The C is left without Enter, so it is the leaving key that has to check and store it.
    pc.keys.keys(" ").fn(9).keys("C");
    if (esc)
      pc.keys.esc();
    else
      pc.keys.fn(10);
    pc.keys.checkpoint([&] {
      EXPECT_EQ(pc.text(2, 5, 9), "MAIN MENU") << pc.dump();
      EXPECT_EQ(pc.text(10, 9, 10), "F1  - Help");
      EXPECT_FALSE(pc.shows("SETUP"));
      EXPECT_EQ(pc.text(1, 24, 30), pc.app->ui.legend[2].upper.substr(0, 30));
      EXPECT_EQ(pc.app->settings.data_drive, "C");  // checked on the way out, kept unsaved
    });
    pc.run();
    EXPECT_EQ(pc.beeps(), 0) << (esc ? "Esc" : "F10");
  }
}

TEST_F(SetupScreenTest, F1OpensTheHelpMenuAndComesBackToTheFields) {
  open().fn(1).checkpoint([&] {
    EXPECT_EQ(pc.text(2, 5, 25), "SETUP CONFIGURATION:HELP ");
    EXPECT_EQ(pc.work_text(9, 7, 34), "F5  - Color and Configuration Help");
    EXPECT_TRUE(pc.shows_legend(18));
  });
  pc.keys.fn(10).checkpoint([&] {
    EXPECT_TRUE(pc.shows_legend(27));
    // The trailing blank matters: it shows that ":HELP" was wiped from the title on the way back.
    EXPECT_EQ(pc.text(2, 5, 20), "SETUP CONFIGURATION ");
    EXPECT_TRUE(pc.shows("Data Storage.........."));
    EXPECT_TRUE(pc.shows("DISPLAY..."));
    EXPECT_EQ(pc.beeps(), 0);
  });
  pc.run();
}

// One beep for F2 and one for PgDn; neither changes the screen or the field.
TEST_F(SetupScreenTest, OtherKeysBeep) {
  open().fn(2).ext(scan::pgdn).checkpoint([&] {
    EXPECT_EQ(pc.beeps(), 2);
    EXPECT_EQ(pc.text(2, 5, 19), "SETUP CONFIGURATION");
    expect_cursor(pc, data_value, "nothing moved");
  });
  pc.run();
}

// The budget is set inside a checkpoint, when the main menu is already up, and leaves 100 bytes
// beyond what is then in use: too little for the form. F9 must then leave the main menu standing,
// with no memory still held.
TEST_F(SetupScreenTest, WithoutMemoryForTheFormTheScreenDoesNotOpen) {
  pc.keys.keys(" ")
      .checkpoint([&] { pc.memory.set_budget(pc.memory.in_use() + 100); })
      .fn(9)
      .checkpoint([&] {
        EXPECT_EQ(pc.text(2, 5, 9), "MAIN MENU");
        EXPECT_FALSE(pc.shows("DISK SELECTION"));
        EXPECT_EQ(pc.machine.memory.in_use(), 0u);
      });
  pc.run();
}

// Runs the program twice. The first PC lives in an inner scope and ends through F10 and y, so only
// the saved text passes to the second, which starts without a default file. Up on the display
// field gives full colour just as Down does, since there are two choices.
TEST(SetupColours, FullColourSavedOnTheSetupScreenColoursTheNextStart) {
  std::string saved;
  {
    VirtualPc pc;
    pc.keys.keys(" ").fn(9).ext(scan::shift_tab).ext(scan::up).fn(8).fn(10).checkpoint([&] {
      EXPECT_EQ(pc.attr(10, 9), 0x1E) << "main menu in the new colours";
    });
    pc.keys.fn(10).keys("y");
    EXPECT_TRUE(pc.run().program_returned);
    saved = pc.read_file(pc.home() / "INSTALL.DTA");
  }
  EXPECT_EQ(saved, install_text("CBB", full));
  VirtualPc next(HarnessOptions{.install_file = false});
  next.write_file(next.home() / "INSTALL.DTA", saved);
  next.keys.keys(" ").checkpoint([&] {
    EXPECT_EQ(next.text(2, 5, 9), "MAIN MENU") << next.dump();
    EXPECT_EQ(next.attr(10, 9), 0x1E);
    EXPECT_EQ(next.attr(1, 1), 0x1C);
    EXPECT_EQ(next.app->settings.monitor_type, "FULL COLOR");
  });
  next.run();
}
