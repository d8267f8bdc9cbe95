// Saving the codeplug to archive files through the Get/Save/Program menu:
// what lands on which drive, the name prompt's refusals and the overwrite
// window, a data drive that fails (the old file survives, the codeplug stays
// in memory) and a backup copy that fails (the save goes on).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "xfer_files_fixture.hpp"

using namespace xfer_files;
using codeplug::Image;
using codeplug_fixture::make_image;
namespace L = codeplug::layout;

namespace {

// What the save must write: the database packed into the image, every
// checksum computed afresh.
Image packed(const codeplug::State& cp) {
  codeplug::State copy = cp;
  Image img;
  codeplug::pack(copy, img);
  codeplug::compute_checksums(img);
  return img;
}

}  // namespace

TEST(SaveFile, WritesThePackedImageWithFreshChecksumsAndTheBackupCopy) {
  VirtualPc pc;
  pc.display.recording = true;
  set_drives(pc, "CBC");
  Image img = make_image(5);
  codeplug_fixture::spoil(img, L::radio_config.checksum());  // stale: the save mends it
  Image want{};
  to_menu_with(pc, img)
      .checkpoint([&] {
        pc.app->cp.rdb[1].indiv_id = 9;  // an edit made on a screen
        want = packed(pc.app->cp);
      })
      .fn(7)
      .checkpoint([&] {
        expect_at(pc, 2, 5, "GET/SAVE/PROG: SAVE DISK FILE ");
        expect_at(pc, 10, 14, "Name of Archive Disk File: ");
        EXPECT_EQ(pc.text(43, 14, 30), std::string(30, ' '));
        expect_at(pc, 42, 2, "Type in Codeplug Disk file name;");
        expect_at(pc, 42, 3, "File name may include path name.");
        EXPECT_TRUE(legend_shown(pc, 7));
      });
  type_name(pc, "test1").checkpoint([&] {
    expect_menu(pc);
    EXPECT_EQ(pc.text(42, 4, 30), std::string(30, ' '));  // nothing went wrong
  });
  pc.run();

  const std::string saved = pc.read_file(pc.drive('B') / "TEST1");
  EXPECT_EQ(saved, as_bytes(want));
  ASSERT_EQ(saved.size(), 512u);
  Image saved_image;
  std::copy(saved.begin(), saved.end(), saved_image.begin());
  EXPECT_FALSE(codeplug::checksum_ok(img, L::radio_config));
  EXPECT_TRUE(codeplug::checksum_ok(saved_image, L::radio_config));
  EXPECT_TRUE(codeplug::checksum_ok(saved_image.data() + L::system_block_at(1), L::sys::part_a));
  EXPECT_EQ(pc.read_file(pc.drive('C') / "TEST1"), saved);
  EXPECT_EQ(files_on_drives(pc), (std::vector<std::string>{"B/TEST1", "C/TEST1"}));
  // Memory holds what was saved, and nothing else changed.
  EXPECT_EQ(pc.app->cp.codeplug_image, want);
  EXPECT_TRUE(pc.app->cp.codeplug_obtained);
  EXPECT_TRUE(pc.app->cp.archive_name.empty());

  // The data pass, then the backup pass, each with its 32 blocks.
  const platform::Screen* data = frame_with(pc, 42, 2, "Writing Codeplug to Disk ...");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(text(*data, 2, 5, 26), "SAVE : SAVE DISK CODEPLUG ");
  EXPECT_EQ(text(*data, 31, 8, 19), "SAVE CODEPLUG FILE ");
  EXPECT_EQ(text(*data, 31, 9, 19), std::string(19, '\xC4'));
  EXPECT_EQ(text(*data, 30, 14, 18), "Uploading Codeplug");
  EXPECT_EQ(text(*data, 48, 14, 2), "32");
  EXPECT_EQ(text(*data, 42, 3, 11), "Please Wait");
  EXPECT_EQ(scale_cells(*data), 61);
  const platform::Screen* backup = frame_with(pc, 42, 2, "Writing Codeplug to Backup ");
  ASSERT_NE(backup, nullptr);
  EXPECT_EQ(text(*backup, 42, 3, 27), "Storage Device. Please Wait");
  EXPECT_EQ(scale_cells(*backup), 61);
  EXPECT_EQ(pc.beeps(), 0);
}

// Which drives a name ends up on: its own drive, else the data drive, and
// the backup drive unless the name's own drive is another than the data
// drive.
TEST(SaveFile, DrivesOfTheDataAndBackupCopies) {
  struct Case {
    const char* drives;  // program, data, backup
    const char* typed;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"CBC", "A:ARCH1", {"A/ARCH1"}},
      {"CBC", "ARCH1", {"B/ARCH1", "C/ARCH1"}},
      {"CBC", "B:ARCH1", {"B/ARCH1", "C/ARCH1"}},
      {"CBC", "b:arch1", {"B/ARCH1", "C/ARCH1"}},  // typed in lower case
      {"CDE", "  ARCH1  ", {"D/ARCH1", "E/ARCH1"}},
      {"CBB", "ARCH1", {"B/ARCH1"}},       // the backup pass writes the same file again
      {"CBC", "PRN", {"B/PRN", "C/PRN"}},  // a device name only for reading
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    VirtualPc pc;
    set_drives(pc, c.drives);
    to_menu_with(pc, make_image(5)).fn(7);
    type_name(pc, c.typed).checkpoint([&] { expect_menu(pc); });
    pc.run();
    EXPECT_EQ(files_on_drives(pc), c.files);
    for (const auto& f : c.files)
      EXPECT_EQ(pc.read_file(pc.home() / "drives" / f), as_bytes(pc.app->cp.codeplug_image)) << f;
  }
}

TEST(SaveFile, NamePromptRefusalsAndKeys) {
  VirtualPc pc;
  set_drives(pc, "CBC");
  to_menu_with(pc, make_image(5)).fn(7);
  type_name(pc, "CON").checkpoint([&] {
    expect_at(pc, 42, 4, "INVALID FILE NAME ");
    EXPECT_EQ(pc.text(43, 14, 30), std::string(30, ' '));  // the name is emptied
  });
  type_name(pc, "CON:").checkpoint([&] {
    expect_at(pc, 42, 4, "INVALID FILE NAME");
    pc.disk.set_read_only_dir(2, true);
  });
  // A good name on a disk that refuses it: the disk's own reason.
  type_name(pc, "ARCH2").checkpoint([&] {
    expect_at(pc, 42, 4, "Codeplug Not Saved to Disk");
    expect_at(pc, 42, 5, "Protected File (write protected?).");
    pc.disk.set_read_only_dir(2, false);
  });
  pc.keys.keys(std::string(5, '\b'));
  type_name(pc, "Z:ARCH1").checkpoint([&] {  // no drive Z on this computer
    expect_at(pc, 42, 4, "INVALID FILE NAME");
    expect_at(pc, 43, 14, "Z:ARCH1 ");  // kept for mending
  });
  pc.keys.fn(1).checkpoint(
      [&] { EXPECT_EQ(pc.work_text(9, 7, 30), "F5  - Save Disk File Menu Help"); });
  pc.keys.fn(10).fn(4).ext(platform::scan::up).checkpoint([&] {
    EXPECT_EQ(pc.beeps(), 2);
    EXPECT_EQ(pc.text(42, 4, 20), std::string(20, ' '));
  });
  pc.keys.fn(10).checkpoint([&] { expect_menu(pc); });
  pc.run();
  EXPECT_EQ(files_on_drives(pc), std::vector<std::string>{});
  EXPECT_FALSE(pc.app->exit_to_main);
}

TEST(SaveFile, EscInThePromptGoesBackToTheMainMenu) {
  VirtualPc pc;
  to_menu_with(pc, make_image(5)).fn(7).esc().checkpoint([&] { expect_main_menu(pc); });
  pc.run();
  EXPECT_EQ(files_on_drives(pc), std::vector<std::string>{});
}

TEST(SaveFile, OverwriteWindowAsksFirst) {
  VirtualPc pc;
  pc.write_file(pc.drive('B') / "OLD", "an older codeplug");
  set_drives(pc, "CBC");
  to_menu_with(pc, make_image(5)).fn(7);
  type_name(pc, "OLD").checkpoint([&] {
    EXPECT_EQ(pc.ch(10, 8), 0xDA);  // frame over columns 10 to 74, rows 8 to 18
    EXPECT_EQ(pc.ch(74, 18), 0xD9);
    expect_at(pc, 12, 9, "                      WARNING");
    expect_at(pc, 12, 12, "           File already exists, and will be");
    expect_at(pc, 12, 13, "           overwritten should you choose to");
    expect_at(pc, 12, 14, "           continue.                   ");
    expect_at(pc, 20, 18, "PRESS Y TO CONTINUE, ANY OTHER KEY TO QUIT");
    EXPECT_EQ(pc.text(42, 2, 32), std::string(32, ' '));
    EXPECT_TRUE(legend_shown(pc, 10));
  });
  pc.keys.ext(platform::scan::f(7)).checkpoint([&] {  // an extended key is a no
    expect_at(pc, 10, 14, "Name of Archive Disk File: ");
    expect_at(pc, 42, 2, "Type in Codeplug Disk file name;");
    EXPECT_TRUE(legend_shown(pc, 7));
    EXPECT_EQ(pc.read_file(pc.drive('B') / "OLD"), "an older codeplug");
  });
  pc.keys.enter().keys("n").checkpoint(
      [&] { EXPECT_EQ(pc.read_file(pc.drive('B') / "OLD"), "an older codeplug"); });
  pc.keys.enter().keys("y").checkpoint([&] { expect_menu(pc); });
  pc.run();
  EXPECT_EQ(pc.read_file(pc.drive('B') / "OLD"), as_bytes(pc.app->cp.codeplug_image));
  EXPECT_EQ(pc.beeps(), 0);
}

// A data drive that fills up during the save: the archive it was to replace
// is still there byte for byte, nothing half-written is left, the reason is
// on the status lines, and the codeplug in memory can be saved again.
TEST(SaveFile, FullDiskMidWayKeepsThePreviousFile) {
  VirtualPc pc;
  pc.display.recording = true;
  set_drives(pc, "CBC");
  const Image previous = make_image(4, "OLDSERIAL00001");
  pc.write_file(pc.drive('B') / "ARCH1", as_bytes(previous));
  to_menu_with(pc, make_image(5))
      .checkpoint([&] { pc.disk.set_space_left('B', 300); })  // room for 18 blocks
      .fn(7);
  type_name(pc, "ARCH1").keys("Y").checkpoint([&] {
    expect_menu(pc);
    expect_at(pc, 42, 4, "Codeplug Not Saved to Disk");
    expect_at(pc, 42, 5, "Device Full.");
    EXPECT_EQ(pc.beeps(), 1);
    EXPECT_EQ(pc.read_file(pc.drive('B') / "ARCH1"), as_bytes(previous));
    EXPECT_EQ(files_on_drives(pc), std::vector<std::string>{"B/ARCH1"});  // no backup either
    EXPECT_TRUE(pc.app->cp.codeplug_obtained);
    EXPECT_EQ(pc.app->ui.io_error, platform::io::full);
    pc.disk.set_space_left('B', std::nullopt);  // room made on the disk
  });
  pc.keys.fn(7);
  type_name(pc, "ARCH1").keys("Y").checkpoint([&] {
    expect_menu(pc);
    EXPECT_EQ(pc.text(42, 4, 26), std::string(26, ' '));
  });
  pc.run();
  const platform::Screen* failed = status_frame(pc, "Codeplug Not Saved to Disk");
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(text(*failed, 2, 5, 25), "SAVE : SAVE DISK CODEPLUG");
  // The scale stops where the disk filled: 18 blocks went to the temporary
  // file (60 x 18 / 32 = 33, and the cell at 0 is filled too).
  EXPECT_EQ(scale_cells(*failed), 34);
  EXPECT_EQ(pc.read_file(pc.drive('B') / "ARCH1"), as_bytes(pc.app->cp.codeplug_image));
  EXPECT_EQ(pc.read_file(pc.drive('C') / "ARCH1"), as_bytes(pc.app->cp.codeplug_image));
}

// A full disk seen before anything is written, on either side of an
// existing empty file.
TEST(SaveFile, NoFreeClusterRefusesTheName) {
  for (bool empty_file_there : {false, true}) {
    SCOPED_TRACE(empty_file_there);
    VirtualPc pc;
    pc.display.recording = true;
    set_drives(pc, "CBC");
    if (empty_file_there) pc.write_file(pc.drive('B') / "ARCH1", "");
    to_menu_with(pc, make_image(5)).checkpoint([&] { pc.disk.set_space_left('B', 0); }).fn(7);
    type_name(pc, "ARCH1").checkpoint([&] {
      expect_at(pc, 10, 14, "Name of Archive Disk File: ");  // asked again
      EXPECT_EQ(pc.beeps(), 1);
    });
    pc.keys.fn(10);
    pc.run();
    const platform::Screen* f = status_frame(pc, "Insufficient Disk Space");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(text(*f, 42, 5, 20), std::string(20, ' '));
    EXPECT_EQ(pc.read_file(pc.drive('B') / "ARCH1"), "");
  }
}

// The copy on the backup drive is best effort: whatever goes wrong there is
// said on the status lines, and the data file is saved all the same.
TEST(SaveFile, BackupFailuresLeaveTheDataFileSaved) {
  struct Case {
    const char* name;
    const char* typed;
    std::function<void(VirtualPc&)> spoil;
    const char* status1;
    const char* status2;
    bool beeps;
  };
  const Case cases[] = {
      {"directory missing on the backup drive", "SUB\\ARCH1",
       [](VirtualPc& pc) { std::filesystem::create_directories(pc.drive('B') / "SUB"); },
       "Path Not Found in Backup Disk", "File Not Backedup.", false},
      {"backup directory read-only", "ARCH1",
       [](VirtualPc& pc) { pc.disk.set_read_only_dir(3, true); }, "Path Not Found in Backup Disk",
       "File Not Backedup.", false},
      {"backup drive full", "ARCH1", [](VirtualPc& pc) { pc.disk.set_space_left('C', 0); },
       "Insufficient Disk Space", "File Not Backed Up", true},
      {"backup drive fills up", "ARCH1", [](VirtualPc& pc) { pc.disk.set_space_left('C', 100); },
       "Device Full.", "File Not Backed Up", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualPc pc;
    pc.display.recording = true;
    set_drives(pc, "CBC");
    to_menu_with(pc, make_image(5)).checkpoint([&] { c.spoil(pc); }).fn(7);
    type_name(pc, c.typed).checkpoint([&] {
      expect_menu(pc);
      EXPECT_EQ(pc.text(42, 4, 30), std::string(30, ' '));  // gone with the save screen
    });
    pc.run();
    const platform::Screen* f = status_frame(pc, c.status1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(text(*f, 42, 5, static_cast<int>(std::string(c.status2).size())), c.status2);
    std::string data_file = c.typed;
    std::replace(data_file.begin(), data_file.end(), '\\', '/');
    EXPECT_EQ(pc.read_file(pc.drive('B') / data_file), as_bytes(pc.app->cp.codeplug_image));
    EXPECT_EQ(files_on_drives(pc), std::vector<std::string>{"B/" + data_file});
    EXPECT_EQ(pc.beeps(), c.beeps ? 1 : 0);
  }
}

// A write-protected data disk stops the save at the critical-error screen;
// the technician removes the tab, retries, and the save goes on.
TEST(SaveFile, WriteProtectedDiskRetriedFromTheCriticalErrorScreen) {
  VirtualPc pc;
  set_drives(pc, "CBB");
  to_menu_with(pc, make_image(5)).checkpoint([&] { pc.disk.set_write_protected('B', true); }).fn(7);
  type_name(pc, "ARCH1").checkpoint([&] {
    EXPECT_TRUE(pc.shows("Attempt to Write to Write Protected Disk !!")) << pc.dump();
    EXPECT_TRUE(pc.shows("Error Code -  19"));
    pc.disk.set_write_protected('B', false);
  });
  pc.keys.fn(2).checkpoint([&] { expect_menu(pc); });
  pc.run();
  EXPECT_EQ(pc.read_file(pc.drive('B') / "ARCH1"), as_bytes(pc.app->cp.codeplug_image));
}
