// The codeplug checks behind Service, Change/View and Print: the integrity
// windows, their answers, the reprogramming of default blocks in the
// simulated radio, the model and software version windows, and the progress
// scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <string>

#include "checks/checks.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/packer.hpp"
#include "codeplug_fixture.hpp"
#include "harness.hpp"
#include "platform/posix/shutdown.hpp"
#include "shell/shell.hpp"
#include "sim/default_codeplug.hpp"
#include "ui/scale.hpp"
#include "ui/ui.hpp"

using codeplug::Image;
using codeplug_fixture::Source;
using testing_support::VirtualPc;
namespace L = codeplug::layout;

namespace {

// The simulated radio logs the commands it receives, and the tests count these opcodes in that
// log. A programming pass is one op_prepare, then the block writes, then op_finish.
constexpr uint8_t op_write = 0x59, op_prepare = 0x21, op_finish = 0x23;

// The warning window of the checks: frame over screen columns 7 to 69 and
// rows 8 to 19; interior row r is screen row 8 + r, text at screen column 9.
std::string window_row(const VirtualPc& pc, int r) { return pc.text(9, 8 + r, 60); }
// Looks in interior rows 1 to 10 one at a time, so a phrase that wraps from one row to the next is
// not found. Pass only text that fits on a single row.
bool window_shows(const VirtualPc& pc, const std::string& s) {
  for (int r = 1; r <= 10; ++r)
    if (window_row(pc, r).find(s) != std::string::npos) return true;
  return false;
}
// For a row of nothing but blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the
// whole string is erased. That is why a blank window row compares equal to "".
std::string trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }

// The radio's memory as the codeplug in the program: read from this radio.
Source from_radio(const VirtualPc& pc) {
  // Copies the version and serial number as they stand at the moment of the call. A test that
  // wants another version must call set_sw_version first. With from_disk false, load() puts both
  // into the codeplug state, which it does not do for a file.
  return Source{.from_disk = false,
                .radio_sw_version = pc.radio->sw_version(),
                .serial_text = pc.radio->serial()};
}

// Past the title screen, a codeplug in memory, at the main menu.
void start_with(VirtualPc& pc, const Image& img, const Source& src) {
  // The load is queued behind the key that leaves the title screen and happens only while the
  // script runs. The image and source are therefore captured by value, as callers pass temporaries
  // that are gone by then.
  pc.keys.keys(" ").checkpoint([&pc, img, src] { codeplug_fixture::load(pc.app->cp, img, src); });
}

// A warning window blanks the message lines and puts up another legend, so the title alone would
// not prove a clean return. The prompt and legend entry 2 show that what the window replaced has
// been restored.
void expect_back_at_main_menu(const VirtualPc& pc) {
  EXPECT_EQ(pc.text(2, 5, 9), "MAIN MENU") << pc.dump();
  EXPECT_FALSE(pc.shows("WARNING")) << pc.dump();
  EXPECT_EQ(pc.text(42, 2, 35), "Press Function Key F1-F10 to Select");
  EXPECT_EQ(pc.text(1, 24, 30), pc.app->ui.legend[2].upper.substr(0, 30));
}

// Change/View allowed: its menu is up, with no window over it.
void expect_change_view_menu(const VirtualPc& pc) {
  // The menu stays open after this check, so a test that goes on to another main menu key must
  // send F10 first.
  EXPECT_EQ(pc.text(2, 5, 11), "CHANGE/VIEW") << pc.dump();
  EXPECT_FALSE(pc.shows("WARNING")) << pc.dump();
}

// The Service path went through: the Service menu is up; F10 leaves it.
platform::ScriptKeyboard& through_service_menu(VirtualPc& pc) {
  // Returns the keyboard after F10 has been queued, so a checkpoint chained to the result sees the
  // screen that follows the Service menu, not the menu itself.
  return pc.keys.checkpoint([&pc] { EXPECT_EQ(pc.text(2, 5, 8), "SERVICE ") << pc.dump(); }).fn(10);
}

}  // namespace

TEST(IntegrityWindows, FileCodeplugNotOursIsRefusedEverywhereWithTheFileWording) {
  VirtualPc pc;
  Image img = codeplug_fixture::make_image(5);
  // Byte 3 lies in the tracking header that make_image copies to the start of the image, so one
  // changed letter is enough to make the codeplug foreign.
  img[3] = 'X';
  start_with(pc, img, Source{});
  // F2 is Service, F4 is Change/View and F5 is Print. All three are tried in one session, so each
  // refusal must also leave the main menu usable for the next key.
  for (int f : {2, 4, 5}) {
    // f is captured by value because the checkpoint runs later, when the loop variable no longer
    // exists.
    pc.keys.fn(f).checkpoint([&pc, f] {
      EXPECT_EQ(pc.text(24, 9, 15), "        WARNING") << "F" << f;
      EXPECT_EQ(trimmed(window_row(pc, 3)), "Invalid Copyright and Tracking Information in the");
      EXPECT_EQ(trimmed(window_row(pc, 4)), "Codeplug. You cannot view or align.");
      EXPECT_EQ(trimmed(window_row(pc, 5)), "");
      EXPECT_EQ(trimmed(window_row(pc, 9)), "");
      EXPECT_EQ(trimmed(window_row(pc, 10)), "PRESS ANY KEY TO CONTINUE");
      EXPECT_EQ(pc.ch(7, 8), 0xDA);  // the pop-up's frame
      EXPECT_EQ(pc.ch(69, 19), 0xD9);
      EXPECT_EQ(pc.text(1, 24, 20), pc.app->ui.legend[10].upper.substr(0, 20));
      EXPECT_EQ(pc.text(42, 2, 35), std::string(35, ' '));  // message lines cleared
    });
    // "y" from a file is just any key: nothing is reprogrammed.
    pc.keys.keys("y").checkpoint([&pc, f] {
      expect_back_at_main_menu(pc);
      EXPECT_FALSE(pc.app->cp.may_view) << "F" << f;
      EXPECT_FALSE(pc.app->cp.may_align) << "F" << f;
    });
  }
  pc.run();
  EXPECT_TRUE(pc.radio->commands().empty());  // not even the software version
}

TEST(IntegrityWindows, BadRadioConfigurationAllowsChangeViewSilentlyButNotService) {
  VirtualPc pc;
  Image img = pc.radio->memory();
  // Only the checksum byte of the block at 0x020 is changed, and only in the program's copy. The
  // block's data and the simulated radio's memory stay as they were.
  codeplug_fixture::spoil(img, 0x02F);
  start_with(pc, img, from_radio(pc));
  // Change/View opens without a window, yet the check still records that alignment is not allowed.
  // The two permissions are separate results of the same check.
  pc.keys.fn(4).checkpoint([&] {
    expect_change_view_menu(pc);
    EXPECT_TRUE(pc.app->cp.may_view);
    EXPECT_FALSE(pc.app->cp.may_align);
  });
  // F10 leaves Change/View before F2 asks for Service, which needs the bad block repaired and so
  // puts the question now.
  pc.keys.fn(10).fn(2).checkpoint([&] {
    EXPECT_EQ(trimmed(window_row(pc, 3)), "Invalid Checksum found in Radio Configuration Block of");
    EXPECT_EQ(trimmed(window_row(pc, 4)),
              "the Codeplug. The Radio must be reprogrammed with default");
    EXPECT_EQ(trimmed(window_row(pc, 5)), "values in order to Align the the radio. This will");
    EXPECT_EQ(trimmed(window_row(pc, 7)), "wish to continue?");
    EXPECT_EQ(trimmed(window_row(pc, 9)), "PRESS <Y> TO REPROGRAM,");
    EXPECT_EQ(trimmed(window_row(pc, 10)), "ANY OTHER KEY TO LEAVE THE CODEPLUG AS IS.");
  });
  pc.keys.keys("n").checkpoint([&] {
    expect_back_at_main_menu(pc);
    EXPECT_FALSE(pc.app->cp.may_align);
  });
  pc.run();
  EXPECT_EQ(pc.beeps(), 0);
  // Service reads the software version from the radio only once the integrity checks have let it
  // through, so declining the repair must leave the command log empty.
  EXPECT_TRUE(pc.radio->commands().empty());  // Service went no further
}

TEST(IntegrityWindows, WhichWindowForWhichPurpose) {
  // Each row breaks one checksum and presses one key. The same fault can matter for one purpose
  // and not for another: a bad KORB table stops Service and Print with a window but lets
  // Change/View straight in.
  struct Case {
    const char* what;
    uint16_t spoiled;  // checksum byte made wrong
    int key;
    const char* first_line;  // nullptr: no window
  };
  const Case cases[] = {
      {"radio configuration, print", 0x02F, 5,
       "Invalid Checksum found in Radio Configuration Block of"},
      {"KORB, service", 0x1DA, 2, "Invalid Checksum found in KORB Mode Table of Codeplug."},
      {"KORB, print", 0x1DA, 5, "Invalid Checksum found in KORB Mode Table of Codeplug."},
      {"KORB, change/view", 0x1DA, 4, nullptr},
      {"model option, change/view", 0x1CF, 4,
       "Invalid Checksum found in Model Option Block of Codeplug."},
      {"model option, service", 0x1CF, 2,
       "Invalid Checksum found in Model Option Block of Codeplug."},
  };
  for (const Case& c : cases) {
    // A new machine for each row keeps permissions and flags set by one case from reaching the
    // next.
    VirtualPc pc;
    Image img = pc.radio->memory();
    codeplug_fixture::spoil(img, c.spoiled);
    start_with(pc, img, from_radio(pc));
    // Expectations inside a checkpoint that is never reached would pass unnoticed. The flag,
    // tested after run(), turns such a script into a failure.
    bool checked = false;
    pc.keys.fn(c.key).checkpoint([&] {
      checked = true;
      if (c.first_line) {
        EXPECT_EQ(trimmed(window_row(pc, 3)), c.first_line) << c.what;
      } else if (c.key == 4)
        expect_change_view_menu(pc);
      else
        expect_back_at_main_menu(pc);
    });
    pc.run();
    EXPECT_TRUE(checked) << c.what;
  }
}

TEST(IntegrityWindows, ModelOptionAndKorbOnlyWarn) {
  VirtualPc pc;
  Image img = pc.radio->memory();
  codeplug_fixture::spoil(img, 0x1CF);
  start_with(pc, img, from_radio(pc));
  pc.keys.fn(4).checkpoint([&] {
    EXPECT_EQ(trimmed(window_row(pc, 4)), "The Model Number of the Radio may be invalid.");
    // Row 9 is where the repairable faults print "PRESS <Y> TO REPROGRAM,". It is blank here
    // because this window makes no such offer.
    EXPECT_EQ(trimmed(window_row(pc, 9)), "");
    EXPECT_EQ(trimmed(window_row(pc, 10)), "PRESS ANY KEY TO CONTINUE");
  });
  pc.keys.fn(9).checkpoint([&] {  // any key, extended ones read whole
    expect_change_view_menu(pc);
    // Both permissions survive the warning, unlike a bad tracking header, which takes both away.
    EXPECT_TRUE(pc.app->cp.may_view);
    EXPECT_TRUE(pc.app->cp.may_align);
  });
  pc.run();
  EXPECT_EQ(pc.beeps(), 0);
}

TEST(Reprogramming, AnotherRadioShowsTheSerialMismatchAndWritesNothing) {
  VirtualPc pc;
  Image img = pc.radio->memory();
  img[0] = 'Z';  // not ours: window 1 offers the reprogramming
  Source src = from_radio(pc);
  // Must be changed before start_with, which takes its own copy of src. From here on the program
  // believes its codeplug came from a radio other than the one attached.
  src.serial_text = "473CFR0815A999";  // the radio the codeplug was read from
  start_with(pc, img, src);
  const auto memory_before = pc.radio->memory();
  pc.keys.fn(2).checkpoint([&] {
    EXPECT_EQ(trimmed(window_row(pc, 5)), "values to be able to be Aligned or Viewed. This will");
    EXPECT_EQ(trimmed(window_row(pc, 9)), "PRESS <Y> TO REPROGRAM,");
  });
  // The serial numbers are compared after the user agrees but before the pass is opened, which is
  // why not even op_prepare may appear in the log below.
  pc.keys.keys("y").checkpoint([&] {
    EXPECT_EQ(trimmed(window_row(pc, 3)),
              "Mismatch in Codeplug and Radio Serial Numbers !!! Check");
    EXPECT_EQ(trimmed(window_row(pc, 4)),
              "if you have changed the Radio you are attempting to program.");
    EXPECT_EQ(trimmed(window_row(pc, 5)), "Serial Number of Codeplug read was...473CFR0815A999");
    EXPECT_EQ(trimmed(window_row(pc, 6)), "Serial Number of current Radio.......473CFR0815A001");
    EXPECT_EQ(trimmed(window_row(pc, 10)), "PRESS ANY KEY TO CONTINUE");
  });
  // This second "y" only dismisses the mismatch window; it must not be taken as consent to write.
  pc.keys.keys("y").checkpoint([&] {
    expect_back_at_main_menu(pc);
    EXPECT_FALSE(pc.app->cp.may_align);
  });
  pc.run();
  EXPECT_EQ(pc.radio->memory(), memory_before);
  EXPECT_EQ(pc.radio->count(op_write), 0);
  EXPECT_EQ(pc.radio->count(op_prepare), 0);
  EXPECT_EQ(pc.app->cp.codeplug_image[0], 'Z');
}

TEST(Reprogramming, YesWritesExactlyTheDefaultBlocks) {
  VirtualPc pc;
  // A radio whose codeplug is not ours, and someone's alignment in it.
  Image img = pc.radio->memory();
  // Copies the 14 characters without the terminating null, over the start of the tracking header.
  std::copy_n("SOMEONE ELSE'S", 14, img.begin());
  img[0x01F] = 0x77;
  img[0x024] = 0x12;
  // With the checksums made right again, the foreign header is the only fault left, so a single
  // "Y" answers everything and no second window gets in the way.
  codeplug::compute_checksums(img);
  // The radio gets the same bytes as the program, so that its memory can be compared with the
  // expected image after the writes.
  pc.radio->load(img);
  start_with(pc, img, from_radio(pc));
  pc.keys.fn(2).keys("Y").checkpoint([&] {
    // Reprogrammed, checked again, Service goes on: the software version
    // has been read, and no further window.
    EXPECT_TRUE(pc.app->cp.may_align);
    EXPECT_TRUE(pc.app->cp.may_view);
    EXPECT_EQ(pc.text(42, 4, 20), std::string(20, ' '));  // status lines cleared
  });
  through_service_menu(pc).checkpoint([&] { expect_back_at_main_menu(pc); });
  pc.run();

  const auto writes = pc.radio->commands_of(op_write);
  // ASSERT, not EXPECT, because the lines below index the three entries.
  ASSERT_EQ(writes.size(), 3u);
  const auto rcb = codeplug::radio_config_default_block();
  const auto korb = codeplug::korb_default_block();
  const auto head = codeplug::tracking_header_block();
  EXPECT_EQ(writes[0].address, 0x020);
  EXPECT_EQ(writes[0].data, std::vector<uint8_t>(rcb.begin(), rcb.end()));
  EXPECT_EQ(writes[1].address, 0x1D0);
  EXPECT_EQ(writes[1].data, std::vector<uint8_t>(korb.begin(), korb.end()));
  // The tracking header goes in last. If the pass breaks off earlier, the radio still carries its
  // old header and is not taken for one holding a complete set of defaults.
  EXPECT_EQ(writes[2].address, 0x000);
  EXPECT_EQ(writes[2].data, std::vector<uint8_t>(head.begin(), head.end()));
  // One pass: opened before the writes, closed after them.
  EXPECT_EQ(pc.radio->count(op_prepare), 1);
  const auto& log = pc.radio->commands();
  // Searches the log from its end for the last write. In reverse order std::prev gives the command
  // sent just after it. The ASSERT_NE is needed first: were the write itself the last command,
  // there would be nothing to step back to.
  const auto last_write = std::find_if(log.rbegin(), log.rend(),
                                       [](const sim::Command& c) { return c.opcode == op_write; });
  ASSERT_NE(last_write, log.rbegin());
  EXPECT_EQ(std::prev(last_write)->opcode, op_finish);

  // The radio holds the defaults there and nothing else changed; the image
  // in the program is the same, and the softpots are the defaults'.
  Image want = img;
  // The expected image is the foreign one with just the three blocks laid over it, so a change to
  // a byte outside them makes the comparison fail.
  std::copy(head.begin(), head.end(), want.begin());
  std::copy(rcb.begin(), rcb.end(), want.begin() + 0x020);
  std::copy(korb.begin(), korb.end(), want.begin() + 0x1D0);
  EXPECT_EQ(pc.radio->memory(), want);
  EXPECT_EQ(pc.app->cp.codeplug_image, want);
  EXPECT_EQ(pc.app->cp.orig_rab, codeplug::decode_softpots(want));
  // 105 >> 4 is 6, so the expected phase setting is 9.
  EXPECT_EQ(pc.app->cp.cur_rab.phase, 15 - (105 >> 4));
}

TEST(Reprogramming, KorbOnlyFromWindowFive) {
  VirtualPc pc;
  Image img = pc.radio->memory();
  // One bit of the table is flipped and its checksum at 0x1DA is left alone, so the two no longer
  // agree. The other blocks stay valid, so only the KORB table may be written.
  img[0x1D3] ^= 0x40;  // a mode byte gone bad
  pc.radio->load(img);
  start_with(pc, img, from_radio(pc));
  pc.keys.fn(5).checkpoint([&] {
    EXPECT_EQ(trimmed(window_row(pc, 4)), "The Radio needs to be reprogrammed with default KORB");
    EXPECT_EQ(trimmed(window_row(pc, 5)), "values. Do you want to reprogram ?");
  });
  pc.keys.keys("y").checkpoint([&] { expect_back_at_main_menu(pc); });
  pc.run();
  const auto writes = pc.radio->commands_of(op_write);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].address, 0x1D0);
  EXPECT_TRUE(codeplug::checksum_ok(pc.radio->memory(), L::korb_table));
  EXPECT_FALSE(pc.app->cp.korb_bad);
}

TEST(Reprogramming, FailedWriteLeavesImageAndFlagsAndClosesThePass) {
  VirtualPc pc;
  Image img = pc.radio->memory();
  // A changed header byte brings up the offer to write all the default blocks, which gives the
  // fault below a second write to hit.
  img[5] = '-';
  pc.radio->load(img);
  start_with(pc, img, from_radio(pc));
  // The Radio Configuration Block goes in; the KORB table is not acknowledged.
  pc.radio->inject({.fault = sim::Fault::nack, .opcode = op_write, .after = 1});
  pc.keys.fn(2).keys("y").checkpoint([&] { EXPECT_TRUE(pc.shows("NACK ERROR")) << pc.dump(); });
  pc.keys.fn(10).checkpoint([&] {
    expect_back_at_main_menu(pc);
    EXPECT_EQ(pc.text(42, 4, 20), std::string(20, ' '));
  });
  pc.run();
  // The program's image takes the defaults only when the whole pass has succeeded. Here it stays
  // as it was, although the radio has already accepted one block.
  EXPECT_EQ(pc.app->cp.codeplug_image, img);
  EXPECT_FALSE(pc.app->cp.may_align);
  EXPECT_FALSE(pc.app->cp.may_view);
  // The radio keeps what went in before the failure, and the pass is closed.
  const auto rcb = codeplug::radio_config_default_block();
  EXPECT_TRUE(std::equal(rcb.begin(), rcb.end(), pc.radio->memory().begin() + 0x020));
  EXPECT_EQ(pc.radio->memory()[5], '-');
  // The pass must be closed on the error path too, or the radio would be left in programming mode.
  EXPECT_EQ(pc.radio->commands().back().opcode, op_finish);
  EXPECT_FALSE(pc.radio->programming());
}

TEST(Reprogramming, DecliningTheTrackingRepairIsNotUndoneByAnotherRepair) {
  VirtualPc pc;
  Image img = pc.radio->memory();
  img[1] = '?';
  // A second, independent fault: the first window asks about the header, the next about the KORB
  // table, and the answers differ.
  codeplug_fixture::spoil(img, 0x1DA);
  pc.radio->load(img);
  start_with(pc, img, from_radio(pc));
  pc.keys.fn(2).keys("n").checkpoint([&] { EXPECT_TRUE(window_shows(pc, "KORB Mode Table")); });
  pc.keys.keys("y").checkpoint([&] {
    expect_back_at_main_menu(pc);
    EXPECT_FALSE(pc.app->cp.korb_bad);
    // Repairing the KORB table clears its own flag only. The header is still foreign by the user's
    // choice, so the refusal from the first window must hold.
    EXPECT_FALSE(pc.app->cp.may_align);
    EXPECT_FALSE(pc.app->cp.may_view);
  });
  pc.run();
  EXPECT_EQ(pc.radio->count(op_write), 1);  // the KORB table only
}

TEST(ModelVersion, KelvaroVersionOnADunmeshRadio) {
  VirtualPc pc;
  // Set before from_radio is called on the next line, since that call copies the version into the
  // source.
  pc.radio->set_sw_version(" 1.0 ");
  start_with(pc, pc.radio->memory(), from_radio(pc));
  pc.keys.fn(2).checkpoint([&] {
    EXPECT_EQ(trimmed(window_row(pc, 3)),
              "Invalid Radio Software Version and Model Number Combination");
    EXPECT_EQ(trimmed(window_row(pc, 4)), "Radio Software Version ....1.0 (Kelvaro)");
    EXPECT_EQ(trimmed(window_row(pc, 5)), "Model Number...............R40TSE2260_V (Dunmesh)");
    EXPECT_EQ(trimmed(window_row(pc, 6)), "You may align the radio, but you may not view customer");
    EXPECT_EQ(trimmed(window_row(pc, 7)), "information.");
    EXPECT_EQ(trimmed(window_row(pc, 10)), "PRESS ANY KEY TO CONTINUE");
  });
  pc.keys.keys("y").checkpoint([&] {
    EXPECT_TRUE(pc.app->cp.may_align);  // Service opens
    EXPECT_FALSE(pc.app->cp.may_view);
  });
  through_service_menu(pc).checkpoint([&] { expect_back_at_main_menu(pc); });
  // The window comes up again for Change/View from the version already held in the codeplug state,
  // without asking the radio a second time.
  pc.keys.fn(4).checkpoint([&] { EXPECT_TRUE(window_shows(pc, "1.0 (Kelvaro)")); });
  pc.keys.keys(" ").checkpoint([&] { EXPECT_FALSE(pc.app->cp.may_view); });
  pc.run();
  EXPECT_EQ(pc.radio->count(0x78), 1);  // only Service reads the radio's version
}

TEST(ModelVersion, UnsupportedVersionWarnsOnEveryPathAndServiceStillGoesOn) {
  VirtualPc pc;
  pc.radio->set_sw_version(" 3.1 ");
  start_with(pc, pc.radio->memory(), from_radio(pc));
  for (int f : {2, 4, 5}) {
    pc.keys.fn(f).checkpoint([&pc, f] {
      EXPECT_EQ(pc.text(9, 10, 45), "This Radio Software Version is NOT SUPPORTED.") << "F" << f;
      // The version is shown with its padding blanks, hence two spaces before 3.1 and one after
      // it, 43 characters in all.
      EXPECT_EQ(pc.text(9, 13, 43), "This radio has Radio Software Version  3.1 ");
    });
    pc.keys.keys(" ");
    // Service goes on to its menu after the warning, while Change/View and Print fall back to the
    // main menu. Only F2 therefore needs the extra F10 before the common checks.
    if (f == 2) through_service_menu(pc);
    pc.keys.checkpoint([&pc, f] {
      expect_back_at_main_menu(pc);
      EXPECT_TRUE(pc.app->cp.may_align) << "F" << f;
      EXPECT_FALSE(pc.app->cp.may_view) << "F" << f;
    });
  }
  pc.run();
}

TEST(ModelVersion, UnknownModelFromAFileIsRefusedForChangeView) {
  VirtualPc pc;
  // Model code 0 belongs to no known model, but make_image still gives the image a proper header
  // and checksums. The integrity windows stay quiet and the model check is the one that objects.
  Image img = codeplug_fixture::make_image(0);
  start_with(pc, img, Source{});
  pc.keys.fn(4).checkpoint([&] {
    EXPECT_EQ(pc.app->cp.model_text, "????????????");
    EXPECT_EQ(pc.text(9, 10, 42), "This radio has an UNKNOWN MODEL NUMBER !!!");
  });
  pc.keys.keys(" ").checkpoint([&] {
    expect_back_at_main_menu(pc);
    EXPECT_FALSE(pc.app->cp.may_view);
  });
  pc.run();
}

TEST(ModelVersion, AllowedRadioShowsNoWindow) {
  VirtualPc pc;
  // The radio is chosen and given its version before its memory and details are copied on the way
  // to start_with.
  pc.attach_radio(6);  // R40TSY2260_V
  pc.radio->set_sw_version("P2.0 ");
  start_with(pc, pc.radio->memory(), from_radio(pc));
  for (int f : {2, 4, 5}) {
    pc.keys.fn(f);
    if (f == 2) through_service_menu(pc);
    pc.keys.checkpoint([&pc, f] {
      if (f == 4)
        expect_change_view_menu(pc);
      else
        expect_back_at_main_menu(pc);
      EXPECT_TRUE(pc.app->cp.may_align && pc.app->cp.may_view);
    });
    // Change/View leaves its menu up, so it has to be closed before F5 can reach the main menu.
    if (f == 4) pc.keys.fn(10);
  }
  pc.run();
  EXPECT_EQ(pc.beeps(), 0);
}

TEST(Recheck, AfterGetSaveProgramTheHeaderAndChecksumsAreRenewed) {
  VirtualPc pc;
  Image img = pc.radio->memory();
  start_with(pc, img, from_radio(pc));
  pc.keys.checkpoint([&] {
    auto& cp = pc.app->cp;
    // Offset 0x1A is the checksum of part A in a system block. Spoiling it in system 2 must take
    // that system out of use and leave system 1 alone.
    codeplug_fixture::spoil(cp.codeplug_image, L::system_block_at(2) + 0x1A);
    shell::recheck_codeplug(*pc.app);
    EXPECT_FALSE(codeplug::system_in_use(cp, 2));
    EXPECT_TRUE(codeplug::system_in_use(cp, 1));
    EXPECT_EQ(pc.text(21, 3, 19), "Model: R40TSE2260_V");
  });
  pc.run();
}

TEST(ProgressScale, EightBlocks) {
  VirtualPc pc;
  pc.run_fn([&](App& app) {
    ui::window(app.ui, ui::win_work);  // screen column = window column + 1, row + 6
    ui::scale_init(app.ui);
    const std::string gap(12, ' ');
    // The labels run from column 10 to 72. Gaps of 12 put 25%, 50% and 75% at columns 24, 39 and
    // 54, so that each is centred on its tick at 25, 40 or 55.
    EXPECT_EQ(pc.text(10, 19, 63), "0%" + gap + "25%" + gap + "50%" + gap + "75%" + gap + "100%");
    for (int col = 10; col <= 69; ++col) {
      const bool tick = col == 10 || col == 25 || col == 40 || col == 55;
      EXPECT_EQ(pc.ch(col, 20), tick ? 0xB3 : 0xC4) << col;
    }
    EXPECT_EQ(pc.ch(70, 20), 0xB3);
    // The scale is 60 columns long, and step k of 8 reaches 60 * k / 8 rounded down: step 1 gives
    // 7.5, so 7, and step 3 gives 22.5, so 22.
    const int reach[8] = {7, 15, 22, 30, 37, 45, 52, 60};
    for (int k = 1; k <= 8; ++k) {
      ui::scale_step(app.ui, k, 8);
      EXPECT_EQ(app.ui.scale_pos, reach[k - 1]);
      // The end is included: a reach of 7 fills columns 10 to 17, and column 18 must still be
      // unfilled.
      for (int col = 10; col <= 10 + reach[k - 1]; ++col)
        ASSERT_EQ(pc.ch(col, 20), 0xB1) << k << " " << col;
      // After the last step the next column would be 71, which is past the scale.
      if (k < 8) {
        EXPECT_NE(pc.ch(11 + reach[k - 1], 20), 0xB1) << k;
      }
    }
    EXPECT_EQ(pc.ch(70, 20), 0xB1);  // the last step fills the right-hand tick
  });
}

TEST(ProgressScale, AStepBackWritesNothing) {
  VirtualPc pc;
  pc.run_fn([&](App& app) {
    ui::window(app.ui, ui::win_work);
    ui::scale_init(app.ui);
    // Step 5 of 10 reaches position 30, and the cells up to there are filled.
    ui::scale_step(app.ui, 5, 10);
    const std::string before = pc.row(20);
    ui::scale_step(app.ui, 2, 10);
    EXPECT_EQ(pc.row(20), before);
    // Step 2 of 10 is position 12. The stored position moves back although the filled cells stay
    // on the screen.
    EXPECT_EQ(app.ui.scale_pos, 12);
    // Goes from 12 to 18, which is still inside the part filled up to 30, so the row must look the
    // same.
    ui::scale_step(app.ui, 3, 10);  // from the moved-back position again
    EXPECT_EQ(pc.row(20), before);
    // A total of zero must not be divided by.
    ui::scale_step(app.ui, 1, 0);  // nothing to count
    // 99 of 10 would come to 594; the position is held at 60, and column 71 beyond the right-hand
    // tick stays blank.
    ui::scale_step(app.ui, 99, 10);
    EXPECT_EQ(app.ui.scale_pos, 60);
    EXPECT_EQ(pc.ch(71, 20), ' ');
  });
}

// Ctrl-C while the defaults go in: every block is written and the pass
// closed before the program ends.
TEST(Reprogramming, CtrlCDuringTheWritesFinishesThePassFirst) {
  VirtualPc pc;
  Image img = pc.radio->memory();
  std::copy_n("SOMEONE ELSE'S", 14, img.begin());
  codeplug::compute_checksums(img);
  pc.radio->load(img);
  start_with(pc, img, from_radio(pc));
  // The request is made at each write, so it is already pending from the first one on, with two
  // blocks still to go.
  pc.radio->on_event([](const sim::Event& e) {
    if (e.kind == sim::Event::Kind::write) platform::request_termination(SIGINT);
  });
  pc.keys.fn(2).keys("Y");
  const auto r = pc.run();
  ASSERT_TRUE(r.program_ended);
  // 128 plus the signal number is the usual shell convention for a program ended by a signal.
  EXPECT_EQ(r.status, 128 + SIGINT);
  // All three blocks are written despite the early request. Stopping between them would leave the
  // radio with a mix of old and default blocks and the pass still open.
  EXPECT_EQ(pc.radio->count(op_write), 3);
  EXPECT_EQ(pc.radio->commands().back().opcode, op_finish);
  EXPECT_FALSE(pc.radio->programming());
}
