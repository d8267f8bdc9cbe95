// Program Softpots from the Service menu: the serial number check, packing,
// the backup, the two writes in one pass, the read-back and every outcome.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "alignment_fixture.hpp"
#include "frames.hpp"
#include "platform/posix/shutdown.hpp"
#include "ui/warnings.hpp"

using namespace align_fixture;
using codeplug::Image;
using sim::Fault;
using testing_support::status_frame;

namespace {

namespace fs = std::filesystem;

void set_vco(codeplug::State& cp, int v1, int v2, int v3, int v4) {
  cp.cur_rab.vco[1] = static_cast<int16_t>(v1), cp.cur_rab.vco[2] = static_cast<int16_t>(v2);
  cp.cur_rab.vco[3] = static_cast<int16_t>(v3), cp.cur_rab.vco[4] = static_cast<int16_t>(v4);
}

std::vector<fs::path> backups(const VirtualPc& pc) {
  std::vector<fs::path> out;
  if (fs::is_directory(pc.drive('B') / "BACKUP"))
    for (const auto& e : fs::directory_iterator(pc.drive('B') / "BACKUP")) out.push_back(e.path());
  return out;
}

std::vector<uint16_t> write_addresses(const VirtualPc& pc) {
  std::vector<uint16_t> out;
  for (const auto& c : pc.radio->commands_of(op_write)) out.push_back(c.address);
  return out;
}

// The Program Softpots just run kept its backup from memory: of the radio's
// memory it read the serial number and the two read-backs only, and the
// newest of `count` backups holds what the radio held.
void expect_backup_from_memory(const VirtualPc& pc, const Image& held, std::size_t count) {
  EXPECT_EQ(pc.radio->count(op_read), 3) << "the serial number and the two read-backs";
  EXPECT_EQ(write_addresses(pc), (std::vector<uint16_t>{0x020, 0x1D0}));
  auto files = backups(pc);
  ASSERT_EQ(files.size(), count);
  std::sort(files.begin(), files.end());
  EXPECT_EQ(pc.read_file(files.back()), std::string(held.begin(), held.end()));
}

}  // namespace

TEST(ProgramSoftpots, PacksWritesTwoBlocksInOnePassAndReadsThemBack) {
  struct Case {
    int vco[4];
    uint8_t base, b26, b27;  // what the radio holds afterwards (kept bits masked off)
  } cases[] = {
      {{10, 12, 15, 17}, 21, 0x02, 0x57},
      {{31, 31, 31, 31}, 0, 0x00, 0x00},
  };
  for (const auto& c : cases) {
    VirtualPc pc;
    pc.display.recording = true;
    const Image old = pc.radio->memory();
    to_service(pc, " 2.0 ",
               [&](codeplug::State& cp) {
                 set_vco(cp, c.vco[0], c.vco[1], c.vco[2], c.vco[3]);
                 cp.cur_rab.tx_data = 3;
                 cp.cur_rab.tx_hispeed = 9;
               })
        .checkpoint([&] { pc.radio->clear_log(); })
        .fn(8)
        .checkpoint([&] {
          EXPECT_EQ(pc.text(2, 5, 8), "SERVICE ");  // back at the menu, status lines cleared
          EXPECT_EQ(pc.text(42, 4, 38), std::string(38, ' '));
        });
    pc.run();
    ASSERT_TRUE(pc.keys.script_done()) << pc.dump();
    const auto* done = status_frame(pc, "Programming Complete.");
    ASSERT_NE(done, nullptr) << c.vco[0];
    EXPECT_NE(status_frame(pc, "Programming Softpots. Please wait..."), nullptr);

    const Image& mem = pc.radio->memory();
    const Image& img = pc.app->cp.codeplug_image;
    EXPECT_EQ(mem[0x23] & 0x1F, c.base);
    EXPECT_EQ(mem[0x26] & 0x77, c.b26);
    EXPECT_EQ(mem[0x27] & 0x77, c.b27);
    // tx_data takes tx_hispeed on a " 2.0 " radio, in the record and the radio.
    EXPECT_EQ(pc.app->cp.cur_rab.tx_data, 9);
    EXPECT_EQ(mem[0x24] & 0x0F, 15 - 9);
    // Exactly the two blocks are written, as the image has them; the rest of
    // the radio is as it was.
    for (int i = 0; i < codeplug::image_size; ++i) {
      const bool written = (i >= 0x20 && i < 0x30) || (i >= 0x1D0 && i < 0x1E0);
      EXPECT_EQ(mem[i], written ? img[i] : old[i]) << i;
    }
    EXPECT_TRUE(codeplug::checksum_ok(mem, codeplug::layout::radio_config));
    // The serial number, then one pass: backup reads, two writes, two
    // read-backs, the close.
    std::vector<uint8_t> want = {op_read, op_finish, op_prepare};
    want.insert(want.end(), 8, op_read);
    want.insert(want.end(), {op_write, op_write, op_read, op_read, op_finish});
    EXPECT_EQ(opcodes(pc), want);
    EXPECT_EQ(write_addresses(pc), (std::vector<uint16_t>{0x020, 0x1D0}));
    EXPECT_FALSE(pc.radio->programming());
    // The backup holds the radio as it was before the pass.
    const auto files = backups(pc);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(pc.read_file(files[0]), std::string(old.begin(), old.end()));
  }
}

TEST(ProgramSoftpots, SpreadAboveSevenWritesNothing) {
  VirtualPc pc;
  pc.display.recording = true;
  Image before{};
  codeplug::rab rab_before;
  to_service(pc, " 2.0 ", [](codeplug::State& cp) { set_vco(cp, 10, 18, 12, 11); })
      .checkpoint([&] {
        before = pc.app->cp.codeplug_image;
        rab_before = pc.app->cp.cur_rab;
        pc.radio->clear_log();
      })
      .fn(8)
      .checkpoint([&] {
        EXPECT_TRUE(pc.shows("VCO modulation attenuations varied by more than 7 units from"));
      })
      .keys(" ")
      .checkpoint([&] {});
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
  EXPECT_NE(status_frame(pc, "Programming Failed."), nullptr);
  for (int i = 0x23; i <= 0x2F; ++i) EXPECT_EQ(pc.app->cp.codeplug_image[i], before[i]) << i;
  EXPECT_EQ(pc.app->cp.cur_rab, rab_before);  // not even tx_data is replaced
  // Only the serial number read reached the radio.
  EXPECT_EQ(opcodes(pc), (std::vector<uint8_t>{op_read}));
  EXPECT_TRUE(backups(pc).empty());
}

TEST(ProgramSoftpots, TxDataKeptOnAFirstVersionKelvaroRadio) {
  VirtualPc pc;
  to_service(pc, " 1.0 ",
             [](codeplug::State& cp) {
               set_vco(cp, 10, 10, 10, 10);
               cp.cur_rab.tx_data = 3;
               cp.cur_rab.tx_hispeed = 9;
             })
      .fn(8)
      .checkpoint([] {});
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
  EXPECT_EQ(pc.app->cp.cur_rab.tx_data, 3);
  EXPECT_EQ(pc.radio->memory()[0x24] & 0x0F, 15 - 3);
}

// A failed write closes the pass and writes no more; the record says which
// block the radio took, which failed and why, and which was not sent.
TEST(ProgramSoftpots, AFailedWriteClosesThePassAndTheRecordSaysWhatTheRadioHolds) {
  struct Case {
    int after;  // writes that go through first
    std::vector<uint16_t> writes;
    std::string blocks;
  } cases[] = {
      {0, {0x020}, "block 0x020 failed: write refused, block 0x1D0 not sent"},
      {1, {0x020, 0x1D0}, "block 0x020 written, block 0x1D0 failed: write refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    VirtualPc pc;
    pc.display.recording = true;
    const Image old = pc.radio->memory();
    bool window = false;
    to_service(pc, " 2.0 ", [](codeplug::State& cp) { set_vco(cp, 1, 2, 3, 4); })
        .checkpoint([&] {
          pc.radio->inject({.fault = Fault::refuse_write, .opcode = op_write, .after = c.after});
        })
        .fn(8)
        .checkpoint([&] {
          window = pc.shows("> NO-PROG ERROR <");
          EXPECT_TRUE(pc.radio->programming() == false) << "closed before the window waits";
        })
        .fn(10)
        .checkpoint([] {});
    pc.run();
    ASSERT_TRUE(pc.keys.script_done());
    EXPECT_TRUE(window);
    EXPECT_EQ(write_addresses(pc), c.writes);
    EXPECT_EQ(pc.radio->commands().back().opcode, op_finish);
    EXPECT_FALSE(pc.radio->programming());
    const Image now = pc.radio->memory();
    EXPECT_EQ(std::equal(now.begin() + 0x020, now.begin() + 0x030, old.begin() + 0x020),
              c.after == 0);
    EXPECT_TRUE(std::equal(now.begin() + 0x1D0, now.begin() + 0x1E0, old.begin() + 0x1D0));
    EXPECT_NE(status_frame(pc, "Programming Failed."), nullptr);
    const std::string log = pc.read_file(pc.drive('B') / "ALIGN" / "473CFR0815A001.LOG");
    EXPECT_NE(log.find("PROGRAM SOFTPOTS Programming Failed. (" + c.blocks + ") VCO 1 2 3 4"),
              std::string::npos)
        << log;
  }
}

TEST(ProgramSoftpots, ReadBackAndBackupFailuresAreTold) {
  struct Case {
    const char* what;
    std::function<void(VirtualPc&)> spoil;
    std::string line2;
    bool written;
  } cases[] = {
      {"read-back fails",
       [](VirtualPc& pc) {
         pc.radio->inject({Fault::no_response, op_read, 1 + 8});
       },  // serial, backup
       "Could Not Read Back to Verify", true},
      {"full data drive", [](VirtualPc& pc) { pc.disk.set_space_left('B', 0); },
       ui::io_error_text(platform::io::full), false},
  };
  for (const auto& c : cases) {
    VirtualPc pc;
    pc.display.recording = true;
    to_service(pc, " 2.0 ", [](codeplug::State& cp) { set_vco(cp, 1, 2, 3, 4); })
        .checkpoint([&] {
          pc.radio->clear_log();
          c.spoil(pc);
        })
        .fn(8)
        .fn(10)  // the communication error window, if any
        .checkpoint([] {});
    pc.run();
    const auto* f = status_frame(pc, "Programming Failed.");
    ASSERT_NE(f, nullptr) << c.what;
    EXPECT_EQ(testing_support::text(*f, 42, 5, static_cast<int>(c.line2.size())), c.line2)
        << c.what;
    EXPECT_EQ(write_addresses(pc).size(), c.written ? 2u : 0u) << c.what;
    EXPECT_EQ(pc.radio->commands().back().opcode, op_finish) << c.what;
    EXPECT_FALSE(pc.radio->programming()) << c.what;
  }
}

TEST(ProgramSoftpots, SerialNumberCheck) {
  // The radio's serial number with a hyphen: it compares as a blank.
  {
    VirtualPc pc;
    pc.display.recording = true;
    pc.radio->set_serial("AB-123");
    to_service(pc, " 2.0 ",
               [](codeplug::State& cp) { EXPECT_EQ(cp.serial_text, "AB 123        "); })
        .fn(8)
        .checkpoint([] {});
    pc.run();
    EXPECT_NE(status_frame(pc, "Programming Complete."), nullptr);
  }
  // Another radio than the one read: the window, only F10 closes it, nothing
  // is programmed.
  {
    VirtualPc pc;
    to_service(pc, " 2.0 ", [](codeplug::State& cp) { cp.serial_text = "OTHER RADIO 01"; })
        .checkpoint([&] { pc.radio->clear_log(); })
        .fn(8)
        .enter()
        .key({27, 0x01})
        .checkpoint([&] {
          auto at = [&](int col, int row, const std::string& want) {
            EXPECT_EQ(pc.text(col, row, static_cast<int>(want.size())), want) << row;
          };
          at(9, 9, "                  WARNING");
          at(9, 11, "  The radio cannot be programmed! ");
          at(9, 12, "  You must read this radio before you can program it.");
          at(9, 13, "  Please read the codeplug and check the alignment again.");
          at(12, 18, "     PRESS <F10> TO EXIT");  // in the bottom border
        })
        .fn(10)
        .checkpoint([&] {
          EXPECT_FALSE(pc.shows("The radio cannot be programmed!"));
          EXPECT_EQ(pc.text(10, 10, 19), "F2  - VCO Alignment");
        });
    pc.run();
    ASSERT_TRUE(pc.keys.script_done());
    EXPECT_EQ(opcodes(pc), (std::vector<uint8_t>{op_read}));
  }
  // The serial number read fails: its window, nothing else.
  {
    VirtualPc pc;
    to_service(pc, " 2.0 ")
        .checkpoint([&] {
          pc.radio->clear_log();
          pc.radio->inject({Fault::no_response, op_read});
        })
        .fn(8)
        .checkpoint([&] { EXPECT_TRUE(pc.shows("> NO RESPONSE <")); })
        .fn(10)
        .checkpoint([&] { EXPECT_TRUE(pc.shows_legend(8)); });
    pc.run();
    ASSERT_TRUE(pc.keys.script_done());
    for (uint8_t op : opcodes(pc)) EXPECT_EQ(op, op_read);
  }
}

// A missing data drive raises the critical-error window for the backup; its
// Abort ends the program, and the pass the radio opened is closed on the way
// out: by the restorers when the program exits, by the unwinding otherwise.
TEST(ProgramSoftpots, TheCriticalErrorAbortClosesThePass) {
  for (const bool through_restorers : {true, false}) {
    SCOPED_TRACE(through_restorers ? "restorers" : "unwinding");
    VirtualPc pc;
    bool window = false;
    to_service(pc, " 2.0 ", [](codeplug::State& cp) { set_vco(cp, 1, 2, 3, 4); })
        .checkpoint([&] {
          fs::remove_all(pc.drive('B'));
          pc.radio->clear_log();
        })
        .fn(8)
        .checkpoint([&] {
          window = pc.shows("A System Error Has Been Encountered");
          EXPECT_TRUE(pc.radio->programming()) << "the backup comes inside the pass";
          if (through_restorers) {
            platform::run_shutdown();
            EXPECT_FALSE(pc.radio->programming());
          }
        })
        .fn(10);
    const auto result = pc.run();
    EXPECT_TRUE(window) << pc.dump();
    EXPECT_TRUE(result.program_ended);
    EXPECT_TRUE(write_addresses(pc).empty());
    EXPECT_EQ(pc.radio->commands().back().opcode, op_finish);
    EXPECT_FALSE(pc.radio->programming());
  }
}

// The codeplug read from this radio in this run is the backup: no read of the
// radio's memory in the pass, and the file holds what was read.
TEST(ProgramSoftpots, TheBackupIsThisRunsReadOfTheSameRadio) {
  VirtualPc pc;
  Image as_read{};
  pc.keys.keys(" ")
      .fn(3)
      .fn(2)  // read the radio
      .checkpoint([&] {
        ASSERT_TRUE(pc.app->cp.codeplug_obtained);
        as_read = pc.radio->memory();
      })
      .fn(10)
      .fn(2)  // the Service menu
      .checkpoint([&] {
        EXPECT_TRUE(pc.shows("F8  - Program Softpots")) << pc.dump();
        pc.radio->clear_log();
      })
      .fn(8)
      .checkpoint([] {});
  pc.run();
  ASSERT_TRUE(pc.keys.script_done());
  expect_backup_from_memory(pc, as_read, 1);
}

// A verified write leaves the radio holding what was read with what was
// written: the next Program Softpots on it keeps that as its backup without
// reading the eight blocks again, after softpots and after a codeplug
// programming alike.
TEST(ProgramSoftpots, AVerifiedWriteIsThisRunsReadOfTheRadio) {
  for (bool codeplug_first : {false, true}) {
    SCOPED_TRACE(codeplug_first ? "after programming the codeplug" : "after Program Softpots");
    VirtualPc pc;
    Image before_second{};
    auto& k = to_service(pc, " 2.0 ", [](codeplug::State& cp) { set_vco(cp, 1, 2, 3, 4); });
    if (codeplug_first)
      k.fn(10).fn(3).fn(8).idle_ms(5'000).fn(10).fn(2);  // Get/Save/Program: F8, back to Service
    else
      k.fn(8);
    k.idle_ms(61'000)  // a backup of another minute
        .checkpoint([&] {
          ASSERT_EQ(backups(pc).size(), 1u);
          pc.app->cp.cur_rab.vco[1] = 5;
          before_second = pc.radio->memory();
          pc.radio->clear_log();
        })
        .fn(8)
        .checkpoint([] {});
    pc.run();
    ASSERT_TRUE(pc.keys.script_done());
    expect_backup_from_memory(pc, before_second, 2);
  }
}

// A termination signal during the pass: the pass runs to its end, the record
// of it is in the alignment log, then the program ends.
TEST(ProgramSoftpots, ASignalDuringThePassKeepsItsRecord) {
  VirtualPc pc;
  to_service(pc, " 2.0 ", [](codeplug::State& cp) { set_vco(cp, 1, 2, 3, 4); })
      .checkpoint([&] {
        pc.radio->on_event([](const sim::Event& e) {
          if (e.kind == sim::Event::Kind::write) platform::request_termination(SIGTERM);
        });
      })
      .fn(8)
      .checkpoint([] { ADD_FAILURE() << "the program went on after the signal"; });
  const auto result = pc.run();
  EXPECT_TRUE(result.program_ended);
  EXPECT_EQ(result.status, 128 + SIGTERM);
  EXPECT_EQ(write_addresses(pc).size(), 2u);
  EXPECT_FALSE(pc.radio->programming());
  const std::string log = pc.read_file(pc.drive('B') / "ALIGN" / "473CFR0815A001.LOG");
  EXPECT_NE(log.find("PROGRAM SOFTPOTS Programming Complete. VCO 1 2 3 4"), std::string::npos)
      << log;
}
