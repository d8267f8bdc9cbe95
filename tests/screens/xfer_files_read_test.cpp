// Reading an archive file through the Get/Save/Program menu: what a good
// file loads, the files that are too short, empty, missing or refused by
// name, and the main menu's verification when the menu returns.
#include <gtest/gtest.h>

#include <string>

#include "codeplug/packer.hpp"
#include "xfer_files_fixture.hpp"

using namespace xfer_files;
using codeplug::Image;
using codeplug_fixture::make_image;
namespace L = codeplug::layout;

namespace {
const std::string read_prompt = "        Name of Codeplug file to Read   : ";
}

TEST(ReadFile, LoadsTheFirst512BytesOfTheFile) {
  for (std::size_t extra : {0u, 88u}) {
    SCOPED_TRACE(extra);
    VirtualPc pc;
    pc.display.recording = true;
    set_drives(pc, "CBC");
    const Image img = make_image(5, "FILESERIAL0001");
    pc.write_file(pc.drive('B') / "ARCH1", as_bytes(img) + std::string(extra, '\x5A'));
    to_menu(pc)
        .checkpoint([&] {
          pc.app->current_system = 3;
          pc.app->cp.radio_sw_version = " 1.0 ";  // from an earlier radio read
          pc.app->cp.serial_text = "RADIOSERIAL001";
        })
        .fn(3)
        .checkpoint([&] {
          expect_at(pc, 2, 5, "GET/SAVE/PROG: READ DISK FILE ");
          expect_at(pc, 5, 14, read_prompt);
          EXPECT_EQ(pc.text(48, 14, 30), std::string(30, ' '));
          expect_at(pc, 42, 2, "Type in Codeplug Disk file name;");
          expect_at(pc, 42, 3, "File name may include path name.");
          EXPECT_TRUE(legend_shown(pc, 7));
        });
    // Bytes past the archive are told, and stay in sight on the menu.
    const std::string longer = extra ? "Longer than archive: first 512 used" : "";
    type_name(pc, "arch1").checkpoint([&] {
      expect_menu(pc);
      expect_at(pc, 21, 3, "Model: R40TSE2260_V");
      const std::string line1 = extra ? "Codeplug Read Complete" : "";
      EXPECT_EQ(pc.text(42, 4, 37), line1 + std::string(37 - line1.size(), ' '));
      EXPECT_EQ(pc.text(42, 5, 37), longer + std::string(37 - longer.size(), ' '));
    });
    pc.run();

    const codeplug::State& cp = pc.app->cp;
    EXPECT_TRUE(cp.codeplug_obtained);
    EXPECT_TRUE(cp.from_disk);
    EXPECT_EQ(cp.codeplug_image, img);
    EXPECT_EQ(cp.model_text, "R40TSE2260_V");
    EXPECT_EQ(cp.codeplug_serial, "FILESERIAL0001");
    EXPECT_EQ(cp.archive_name, "B:ARCH1");
    EXPECT_EQ(cp.rdb[1].indiv_id, 1);  // unpacked
    EXPECT_EQ(cp.orig_rab, codeplug::decode_softpots(img));
    EXPECT_EQ(cp.radio_sw_version, " 1.0 ");  // the radio's texts stay
    EXPECT_EQ(cp.serial_text, "RADIOSERIAL001");
    EXPECT_EQ(pc.app->current_system, 1);

    const platform::Screen* done = status_frame(pc, "Codeplug Read Complete");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(text(*done, 42, 5, static_cast<int>(longer.size()) + 1), longer + " ");
    EXPECT_EQ(text(*done, 2, 5, 25), "GET : READ DISK CODEPLUG ");
    EXPECT_EQ(text(*done, 31, 8, 18), "READ CODEPLUG FILE");
    EXPECT_EQ(text(*done, 31, 9, 19), std::string(19, '\xC4'));
    EXPECT_EQ(text(*done, 30, 14, 31), "Codeplug Data downloaded       ");
    EXPECT_EQ(text(*done, 42, 2, 30), std::string(30, ' '));
    EXPECT_EQ(scale_cells(*done), 61);
  }
}

// A file that cannot be read whole changes nothing in memory: the codeplug
// held before, with an edit not yet saved, is still there to be saved.
TEST(ReadFile, ShortFileKeepsTheCodeplugInMemory) {
  VirtualPc pc;
  set_drives(pc, "CBC");
  const Image before = make_image(2);
  const Image file = make_image(5);
  pc.write_file(pc.drive('B') / "SHORT", as_bytes(file).substr(0, 511));
  pc.write_file(pc.drive('B') / "GOOD", as_bytes(before));
  std::string model;
  to_menu(pc).fn(3);
  type_name(pc, "GOOD")
      .checkpoint([&] {
        pc.app->cp.rdb[1].indiv_id = 2;  // an edit confirmed on a screen
        model = pc.app->cp.model_text;
      })
      .fn(3);
  type_name(pc, "SHORT").checkpoint([&] {
    expect_at(pc, 42, 5, "UNEXPECTED END OF FILE OCCURRED ");
    EXPECT_EQ(pc.text(42, 4, 30), std::string(30, ' '));
    EXPECT_EQ(pc.text(48, 14, 2), "32");  // read as far as the last block
    EXPECT_EQ(scale_cells(pc), 61);
    EXPECT_TRUE(legend_shown(pc, 7));
    expect_at(pc, 21, 3, "Model: " + model);
  });
  pc.keys.keys("x").enter().fn(2).checkpoint([&] {
    EXPECT_EQ(pc.beeps(), 3);  // only F10 goes on
    expect_at(pc, 42, 5, "UNEXPECTED END OF FILE OCCURRED ");
  });
  pc.keys.fn(10).checkpoint([&] {
    expect_menu(pc);
    EXPECT_EQ(pc.text(42, 5, 32), std::string(32, ' '));
    expect_at(pc, 21, 3, "Model: " + model);
  });
  // F7 takes it: not "You must first read the codeplug".
  pc.keys.fn(7).checkpoint([&] { EXPECT_FALSE(pc.shows("You must first read")); });
  type_name(pc, "KEPT");
  pc.run();
  const codeplug::State& cp = pc.app->cp;
  EXPECT_TRUE(cp.codeplug_obtained);
  EXPECT_EQ(cp.model_text, model);
  EXPECT_NE(model, std::string(12, ' '));
  EXPECT_EQ(cp.archive_name, "B:GOOD");
  const std::string saved = pc.read_file(pc.drive('B') / "KEPT");
  ASSERT_EQ(saved.size(), 512u);
  Image img{};
  std::copy(saved.begin(), saved.end(), img.begin());
  codeplug::State reloaded;
  codeplug::unpack(reloaded, img);
  EXPECT_EQ(reloaded.rdb[1].indiv_id, 2);
  EXPECT_EQ(img[L::model_code_at], before[L::model_code_at]);
}

TEST(ReadFile, UnknownModelCodeLoadsAsQuestionMarks) {
  VirtualPc pc;
  Image img = make_image(5);
  img[L::model_code_at] = 9;
  pc.write_file(pc.drive('B') / "ODD", as_bytes(img));
  to_menu(pc).fn(3);
  type_name(pc, "ODD").checkpoint([&] { expect_at(pc, 21, 3, "Model: ????????????"); });
  pc.run();
  EXPECT_TRUE(pc.app->cp.codeplug_obtained);
  EXPECT_EQ(pc.app->cp.model_text, "????????????");
}

// Names that cannot be read are refused where they are typed; a mistyped
// name or an empty file keeps the codeplug in memory, ready to be saved.
TEST(ReadFile, RefusedMissingAndEmptyFiles) {
  VirtualPc pc;
  pc.display.recording = true;
  set_drives(pc, "CBC");
  pc.write_file(pc.drive('B') / "EMPTY", "");
  pc.write_file(pc.drive('B') / "PRN", as_bytes(make_image(5)));  // the name, not the file
  const Image kept = make_image(5);
  to_menu_with(pc, kept).fn(3);
  for (const char* name : {"CON", "CON:", "PRN", "PRN:"}) {
    type_name(pc, name).checkpoint([&pc, name] {
      SCOPED_TRACE(name);
      EXPECT_EQ(pc.text(42, 4, 20), std::string(20, ' '));
      expect_at(pc, 42, 5, "INVALID FILE NAME");
      expect_at(pc, 5, 14, read_prompt);
      EXPECT_TRUE(pc.app->cp.codeplug_obtained);  // not yet given up
    });
  }
  type_name(pc, "NOSUCH").checkpoint([&] {
    expect_at(pc, 42, 4, "B:NOSUCH ");
    expect_at(pc, 42, 5, "DATA FILE DOES NOT EXIST");
    EXPECT_TRUE(pc.app->cp.codeplug_obtained);
    expect_at(pc, 21, 3, "Model: " + pc.app->cp.model_text);
    EXPECT_NE(pc.app->cp.model_text, std::string(12, ' '));
  });
  type_name(pc, "C:NOSUCH").checkpoint([&] { expect_at(pc, 42, 4, "C:NOSUCH "); });
  type_name(pc, "EMPTY").checkpoint([&] {
    EXPECT_EQ(pc.text(42, 4, 20), std::string(20, ' '));
    expect_at(pc, 42, 5, "DATA FILE IS EMPTY");
    EXPECT_TRUE(legend_shown(pc, 7));
    EXPECT_TRUE(pc.app->cp.codeplug_obtained);
  });
  pc.keys.fn(1).checkpoint(
      [&] { EXPECT_EQ(pc.work_text(9, 7, 30), "F5  - Read Disk File Menu Help"); });
  pc.keys.fn(10).checkpoint([&] {
    EXPECT_TRUE(legend_shown(pc, 7));
    EXPECT_EQ(pc.beeps(), 0);
  });
  pc.keys.esc().checkpoint([&] { expect_main_menu(pc); });
  // Saved all the same: not "You must first read the codeplug".
  pc.keys.fn(3).fn(7).checkpoint([&] { EXPECT_FALSE(pc.shows("You must first read")); });
  type_name(pc, "KEPT");
  pc.run();
  EXPECT_TRUE(pc.app->cp.codeplug_obtained);
  EXPECT_FALSE(pc.app->exit_to_main);  // the main menu cleared it
  EXPECT_EQ(pc.read_file(pc.drive('B') / "KEPT").size(), 512u);
}

// When the menu returns with a codeplug, the main menu verifies it again: a
// system whose block is damaged in the file goes out of use there.
TEST(ReadFile, MainMenuVerifiesTheCodeplugWhenTheMenuReturns) {
  VirtualPc pc;
  Image img = make_image(5);
  codeplug_fixture::spoil(img, L::system_block_at(2) + L::sys::part_a.checksum());
  pc.write_file(pc.drive('B') / "DAMAGED", as_bytes(img));
  to_menu(pc).fn(3);
  type_name(pc, "DAMAGED").checkpoint([&] {
    expect_menu(pc);
    EXPECT_TRUE(codeplug::system_in_use(pc.app->cp, 2));  // as unpacked
  });
  pc.keys.fn(10).checkpoint([&] {
    expect_main_menu(pc);
    expect_at(pc, 21, 3, "Model: R40TSE2260_V");
    EXPECT_FALSE(codeplug::system_in_use(pc.app->cp, 2));
    EXPECT_TRUE(codeplug::system_in_use(pc.app->cp, 1));
    EXPECT_TRUE(pc.app->cp.may_view);
  });
  pc.run();
}
