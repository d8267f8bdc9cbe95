// The Get/Save/Program menu through the whole program: its choices, the
// read-first warning, the checks before saving and programming, and a
// codeplug's round trip from the simulated radio to a file and back into
// the radio.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "sim/default_codeplug.hpp"
#include "wire/opcodes.hpp"
#include "xfer_files_fixture.hpp"

using namespace xfer_files;
using codeplug::Image;
using codeplug_fixture::make_image;

namespace {

constexpr uint8_t op_write = wire::opcode::write_memory;

void expect_menu_lines(const VirtualPc& pc) {
  const char* lines[] = {"F1  - Help",
                         "F2  - Read Codeplug Data from Radio",
                         "F3  - Get Codeplug Data from Disk File",
                         "F4  ",
                         "F5  ",
                         "F6  ",
                         "F7  - Save Codeplug Data to Disk File ",
                         "F8  - Program System Data into Radio ",
                         "F9  ",
                         "F10 - Exit to Main Menu"};
  for (int i = 0; i < 10; ++i) expect_at(pc, 10, 9 + i, lines[i]);
}

}  // namespace

TEST(GetSaveProgMenu, ChoicesAndTheKeysThatOnlyBeep) {
  for (bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "F10");
    VirtualPc pc;
    to_menu(pc).checkpoint([&] {
      expect_menu(pc);
      expect_menu_lines(pc);
      EXPECT_EQ(pc.text(42, 3, 30), std::string(30, ' '));
      EXPECT_EQ(pc.text(42, 4, 30), std::string(30, ' '));
    });
    pc.keys.fn(4).fn(5).fn(6).fn(9).enter().checkpoint([&] {
      EXPECT_EQ(pc.beeps(), 5);
      expect_menu(pc);
    });
    if (esc)
      pc.keys.esc();
    else
      pc.keys.fn(10);
    pc.keys.checkpoint([&] {
      expect_main_menu(pc);
      expect_at(pc, 42, 2, "Press Function Key F1-F10 to Select");
      EXPECT_FALSE(pc.app->exit_to_main);
    });
    pc.run();
  }
}

// Saving or programming with nothing read: a window that only F10 closes,
// and nothing reaches a disk or the radio.
TEST(GetSaveProgMenu, ReadFirstWarningBeforeSaveAndProgram) {
  for (int key : {7, 8}) {
    SCOPED_TRACE(key);
    VirtualPc pc;
    std::size_t commands = 0;
    to_menu(pc).checkpoint([&] { commands = pc.radio->commands().size(); }).fn(key).checkpoint([&] {
      EXPECT_EQ(pc.ch(10, 8), 0xDA);  // frame over columns 10 to 70, rows 8 to 18
      EXPECT_EQ(pc.ch(70, 18), 0xD9);
      expect_at(pc, 12, 9, "                      WARNING");
      expect_at(pc, 12, 12, "           You must first read the codeplug");
      expect_at(pc, 12, 13, "           from either the radio or the disk");
      expect_at(pc, 12, 14, "           before you can program it into a radio.");
      expect_at(pc, 20, 18, "PRESS <F10> TO EXIT FROM THIS OPTION");
      EXPECT_EQ(pc.text(42, 2, 35), std::string(35, ' '));
      EXPECT_TRUE(legend_shown(pc, 24));
    });
    pc.keys.fn(2).enter().esc().checkpoint([&] {
      expect_at(pc, 20, 18, "PRESS <F10> TO EXIT FROM THIS OPTION");
      EXPECT_EQ(pc.beeps(), 0);  // ignored
    });
    pc.keys.fn(10).checkpoint([&] {
      expect_menu(pc);
      expect_menu_lines(pc);
      EXPECT_EQ(pc.ch(10, 8), ' ');
    });
    pc.run();
    EXPECT_EQ(files_on_drives(pc), std::vector<std::string>{});
    EXPECT_EQ(pc.radio->commands().size(), commands);
  }
}

// An inconsistent system stops a save and a programming before anything is
// packed: its window, then back to the main menu.
TEST(GetSaveProgMenu, InconsistentSystemLeavesTheMenu) {
  for (int key : {7, 8}) {
    SCOPED_TRACE(key);
    VirtualPc pc;
    Image before{};
    to_menu_with(pc, make_image(5))
        .checkpoint([&] {
          pc.app->cp.rdb[2].fleet_id = 0x780;  // fleet 780 with size code A
          before = pc.app->cp.codeplug_image;
          pc.radio->clear_log();
        })
        .fn(key)
        .checkpoint([&] {
          EXPECT_TRUE(pc.shows("General Sys Screen for SYSTEM # 2")) << pc.dump();
          EXPECT_TRUE(legend_shown(pc, 24));
        });
    pc.keys.fn(10).checkpoint([&] { expect_main_menu(pc); });
    pc.run();
    EXPECT_EQ(files_on_drives(pc), std::vector<std::string>{});
    EXPECT_EQ(pc.radio->commands().size(), 0u);
    EXPECT_EQ(pc.app->cp.codeplug_image, before);  // not packed
  }
}

// The technician's day: read the radio, save the codeplug as TEST1, read it
// back, change a value and program it into the radio.
TEST(GetSaveProgMenu, RadioToFileAndBackIntoTheRadio) {
  VirtualPc pc;
  set_drives(pc, "CBC");
  Image from_radio{};
  to_menu(pc).checkpoint([&] { pc.app->current_system = 4; }).fn(2).checkpoint([&] {
    expect_menu(pc);
    expect_at(pc, 21, 3, "Model: R40TSE2260_V");
    EXPECT_TRUE(pc.app->cp.codeplug_obtained);
    EXPECT_FALSE(pc.app->cp.from_disk);
    EXPECT_EQ(pc.app->current_system, 1);
    from_radio = pc.app->cp.codeplug_image;
  });
  pc.keys.fn(7);
  type_name(pc, "TEST1").checkpoint([&] {
    EXPECT_EQ(pc.read_file(pc.drive('B') / "TEST1"), as_bytes(pc.app->cp.codeplug_image));
    EXPECT_EQ(pc.read_file(pc.drive('C') / "TEST1"), as_bytes(pc.app->cp.codeplug_image));
    pc.app->cp.codeplug_obtained = false;  // as after a failed read: only the file has it
    pc.app->cp.codeplug_image.fill(0);
  });
  pc.keys.fn(3);
  type_name(pc, "TEST1").checkpoint([&] {
    expect_menu(pc);
    EXPECT_TRUE(pc.app->cp.codeplug_obtained);
    EXPECT_TRUE(pc.app->cp.from_disk);
    EXPECT_EQ(pc.app->cp.archive_name, "B:TEST1");
    EXPECT_EQ(pc.app->cp.codeplug_image, from_radio);
    pc.app->cp.rdb[1].indiv_id = 12;  // edited on a screen
    pc.radio->clear_log();
  });
  pc.keys.fn(8).checkpoint([&] {
    expect_menu(pc);
    EXPECT_EQ(pc.text(42, 4, 25), "                         ");  // the outcome is gone again
  });
  pc.keys.fn(10).checkpoint([&] { expect_main_menu(pc); });
  pc.run();

  const codeplug::State& cp = pc.app->cp;
  EXPECT_NE(cp.codeplug_image, from_radio);  // the edit is in the image ...
  codeplug::State decoded;
  decoded.model_text = cp.model_text;
  Image work = cp.codeplug_image;
  codeplug::unpack(decoded, work);
  EXPECT_EQ(decoded.rdb[1].indiv_id, 12);
  EXPECT_TRUE(codeplug::checksum_ok(cp.codeplug_image.data() + codeplug::layout::system_block_at(1),
                                    codeplug::layout::sys::part_a));
  EXPECT_EQ(pc.radio->memory(), cp.codeplug_image);  // ... and in the radio
  EXPECT_EQ(pc.radio->count(op_write), 10);
  // The radio's codeplug as it was is kept in a backup file.
  const auto files = files_on_drives(pc);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].rfind("B/BACKUP/473CFR0815A001_", 0), 0u) << files[0];
  EXPECT_EQ(pc.read_file(pc.home() / "drives" / files[0]), as_bytes(from_radio));
}

// A codeplug from a file goes only into the radio it was read from.
TEST(GetSaveProgMenu, ProgramRefusesAnotherRadio) {
  VirtualPc pc;
  to_menu_with(pc, make_image(5, "OTHERRADIO0001"))
      .checkpoint([&] { pc.radio->clear_log(); })
      .fn(8);
  pc.keys.checkpoint([&] {
    EXPECT_TRUE(pc.shows("Serial number in the codeplug is  OTHERRADIO0001")) << pc.dump();
    EXPECT_TRUE(pc.shows("Serial number in the radio is     473CFR0815A001"));
  });
  pc.keys.fn(10).checkpoint([&] {
    expect_menu(pc);
    expect_menu_lines(pc);
  });
  pc.run();
  EXPECT_EQ(pc.radio->count(op_write), 0);
  EXPECT_EQ(files_on_drives(pc), std::vector<std::string>{});
}

// With no memory for packing, nothing goes out: saving or programming the
// image without the technician's edits would hand out something other than
// what the screens show.
TEST(GetSaveProgMenu, NoMemoryForPackingSavesAndProgramsNothing) {
  for (int key : {7, 8}) {
    SCOPED_TRACE(key);
    VirtualPc pc;
    Image before{};
    to_menu_with(pc, make_image(5, sim::default_serial))
        .checkpoint([&] {
          pc.app->cp.rdb[1].indiv_id = 12;
          before = pc.app->cp.codeplug_image;
          pc.memory.set_budget(pc.memory.in_use());
          pc.radio->clear_log();
        })
        .fn(key)
        .checkpoint([&] {
          expect_menu(pc);
          expect_at(pc, 10, 19, "Could not allocate 512");
        });
    pc.run();
    EXPECT_EQ(files_on_drives(pc), std::vector<std::string>{});
    EXPECT_EQ(pc.radio->count(op_write), 0);
    EXPECT_EQ(pc.app->cp.codeplug_image, before);
  }
}

// The codeplug read from this radio in this run is its backup while nothing
// but a verified write has gone to it since (the radio then holds the read
// with the bytes written); after a write that failed, the radio is read again.
TEST(GetSaveProgMenu, BackupFromTheReadOfTheSameRadioUntilAWriteFails) {
  VirtualPc pc;
  auto backup_reads = [&pc] {
    int n = 0;
    for (const auto& c : pc.radio->commands()) n += c.opcode == 0x79 && c.count == 64;
    return n;
  };
  auto backups = [&pc] {
    std::vector<std::string> out;
    for (const auto& f : files_on_drives(pc))
      if (f.rfind("B/BACKUP/", 0) == 0) out.push_back(f);
    return out;
  };
  Image as_read{}, after_first{};
  to_menu(pc).fn(2).checkpoint([&] {
    ASSERT_TRUE(pc.app->cp.codeplug_obtained);
    as_read = pc.radio->memory();
    pc.app->cp.rdb[1].indiv_id = 12;
    pc.radio->clear_log();
  });
  pc.keys.fn(8).checkpoint([&] {
    EXPECT_EQ(pc.radio->count(op_write), 10);
    EXPECT_EQ(backup_reads(), 0);  // taken from memory
    const auto files = backups();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(pc.read_file(pc.home() / "drives" / files[0]), as_bytes(as_read));
    after_first = pc.radio->memory();
    EXPECT_NE(after_first, as_read);
    pc.app->cp.rdb[1].indiv_id = 13;
    pc.radio->clear_log();
  });
  pc.keys.fn(8).checkpoint([&] {
    EXPECT_EQ(pc.radio->count(op_write), 10);
    EXPECT_EQ(backup_reads(), 0);  // the verified write is what the radio holds
    const auto files = backups();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(pc.read_file(pc.home() / "drives" / files[1]), as_bytes(after_first));
    after_first = pc.radio->memory();
    pc.app->cp.rdb[1].indiv_id = 14;
    pc.radio->clear_log();
    pc.radio->inject({.fault = sim::Fault::refuse_write, .opcode = 0x59, .after = 3});
  });
  pc.keys.fn(8).fn(10).checkpoint([&] {  // the error window
    EXPECT_EQ(pc.radio->count(op_write), 4);
    pc.radio->clear_faults();
    pc.app->cp.rdb[1].indiv_id = 15;
    pc.radio->clear_log();
  });
  pc.keys.fn(8).checkpoint([&] {
    EXPECT_EQ(pc.radio->count(op_write), 10);
    EXPECT_EQ(backup_reads(), 8);  // the radio is not known since the failed write
    EXPECT_EQ(backups().size(), 4u);
  });
  pc.run();
}
