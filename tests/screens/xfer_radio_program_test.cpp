// Programming the codeplug into the simulated radio: the backup read and
// file before the writes, the ten writes, the read-back after them, and what
// each failure leaves in the radio, on disk and on the screen.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "codeplug/checksum.hpp"
#include "codeplug_fixture.hpp"
#include "platform/posix/shutdown.hpp"
#include "transfer/programming.hpp"
#include "ui/warnings.hpp"
#include "xfer_radio_fixture.hpp"

using namespace xfer_fixture;
using codeplug::Image;
using sim::Fault;

namespace {

namespace fs = std::filesystem;

// The radio's own codeplug in memory, read from it, then edited: a system ID
// in the programmed part, and a byte outside it that must never be written.
Image load_and_edit(VirtualPc& pc) {
  codeplug_fixture::load(
      pc.app->cp, pc.radio->memory(),
      {.from_disk = false, .radio_sw_version = " 2.0 ", .serial_text = "473CFR0815A001"});
  Image& img = pc.app->cp.codeplug_image;
  img[0x043] ^= 0x05;
  img[0x0AB] ^= 0x11;
  img[0x1E5] ^= 0xFF;
  Image want = img;
  codeplug::compute_checksums(want);
  return want;
}

// What the radio should hold: its old memory with 0x030 up to `end` from want.
Image radio_after(const Image& old, const Image& want, int end = 0x1C0) {
  Image out = old;
  std::copy(want.begin() + 0x030, want.begin() + end, out.begin() + 0x030);
  return out;
}

VirtualPc::Result program(VirtualPc& pc) {
  return pc.run_fn([](App& app) {
    at_menu(app);
    transfer::program_codeplug(app, ui::legend::get_save_program);
  });
}

std::vector<fs::path> backups(const VirtualPc& pc) {
  std::vector<fs::path> out;
  if (fs::is_directory(pc.drive('B') / "BACKUP"))
    for (const auto& e : fs::directory_iterator(pc.drive('B') / "BACKUP")) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

std::string bytes(const Image& img) { return std::string(img.begin(), img.end()); }

}  // namespace

TEST(ProgramRadio, BackupThenTenWritesThenReadBack) {
  VirtualPc pc;
  pc.display.recording = true;
  const Image old = pc.radio->memory();
  const Image want = load_and_edit(pc);
  const auto r = program(pc);
  ASSERT_TRUE(r.program_returned);
  EXPECT_TRUE(pc.keys.script_done());

  // In the radio: the programmed part, nothing outside it; the pass closed.
  EXPECT_EQ(pc.radio->memory(), radio_after(old, want));
  EXPECT_NE(pc.radio->memory()[0x1E5], want[0x1E5]);
  EXPECT_FALSE(pc.radio->programming());
  EXPECT_EQ(pc.app->cp.codeplug_image, want);  // with fresh checksums
  EXPECT_TRUE(pc.app->cp.codeplug_obtained);

  // On the bus: open, eight 64-byte backup reads, ten 40-byte writes, ten
  // 40-byte read-backs, close.
  const auto& log = pc.radio->commands();
  ASSERT_EQ(log.size(), 2u + 8 + 10 + 10 + 1);
  EXPECT_EQ(log[0].opcode, op_finish);
  EXPECT_EQ(log[1].opcode, op_prepare);
  for (int k = 0; k < 8; ++k) {
    const auto& c = log[2 + k];
    EXPECT_EQ(c.opcode, op_read);
    EXPECT_EQ(c.address, 64 * k);
    EXPECT_EQ(c.count, 64);
  }
  for (int k = 0; k < 10; ++k) {
    const int address = 0x030 + 40 * k;
    const auto& w = log[10 + k];
    EXPECT_EQ(w.opcode, op_write);
    EXPECT_EQ(w.address, address);
    EXPECT_EQ(w.data, std::vector<uint8_t>(want.begin() + address, want.begin() + address + 40));
    const auto& v = log[20 + k];
    EXPECT_EQ(v.opcode, op_read);
    EXPECT_EQ(v.address, address);
    EXPECT_EQ(v.count, 40);
  }
  EXPECT_EQ(log[10].address, 0x030);
  EXPECT_EQ(log[19].address, 0x198);
  EXPECT_EQ(log.back().opcode, op_finish);

  // On disk: the radio's codeplug as it was, by serial number and time.
  // The name fits the archive read prompt (30 characters without the drive).
  const auto files = backups(pc);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(("BACKUP\\" + files[0].filename().string()).size(), 30u);
  EXPECT_TRUE(std::regex_match(files[0].filename().string(), std::regex("473CFR0815A001_12220930")))
      << files[0];
  EXPECT_EQ(pc.read_file(files[0]), bytes(old));
  EXPECT_EQ(files_on_drives(pc).size(), 1u);  // no temporary file left

  // On the screen.
  const platform::Screen* backing_up = frame_with(pc, 26, 14, "Backing up Radio Codeplug ....");
  ASSERT_NE(backing_up, nullptr);
  EXPECT_EQ(text(*backing_up, 2, 5, 28), "GET/SAVE/PROG:RADIO CODEPLUG");
  EXPECT_EQ(text(*backing_up, 30, 8, 21), "PROGRAM CODEPLUG DATA");
  EXPECT_EQ(text(*backing_up, 42, 2, 25), "Programming Codeplug ....");
  EXPECT_EQ(text(*backing_up, 42, 3, 13), "Please wait..");
  EXPECT_EQ(text(*backing_up, 1, 24, 30), pc.app->ui.legend[10].upper.substr(0, 30));
  ASSERT_NE(frame_with(pc, 26, 14, "Programming Codeplug Data ...."), nullptr);
  const platform::Screen* done = status_frame(pc, "Program Codeplug Complete");
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(text(*done, 26, 14, 29), "System Data Uploaded to Radio");
  EXPECT_EQ(text(*done, 10, 16, 34 + 23),
            "Radio's codeplug kept in B:BACKUP\\" + files[0].filename().string());
  EXPECT_EQ(scale_cells(*done), 61);
  EXPECT_EQ(text(*done, 42, 2, 30), std::string(30, ' '));
  EXPECT_EQ(status_frame(pc, "Program Codeplug Failed"), nullptr);

  EXPECT_EQ(pc.text(2, 5, 14), "GET/SAVE/PROG ");
  EXPECT_EQ(pc.text(1, 24, 30), pc.app->ui.legend[21].upper.substr(0, 30));
  EXPECT_EQ(pc.beeps(), 0);
}

TEST(ProgramRadio, AFailedFourthWriteClosesThePassAndLeavesTheFirstThree) {
  VirtualPc pc;
  pc.display.recording = true;
  const Image old = pc.radio->memory();
  const Image want = load_and_edit(pc);
  pc.radio->inject({.fault = Fault::refuse_write, .opcode = op_write, .after = 3});
  pc.keys.checkpoint([&] {
    EXPECT_TRUE(pc.shows("> NO-PROG ERROR <")) << pc.dump();
    EXPECT_EQ(pc.app->ui.scale_pos, 18);
    EXPECT_EQ(scale_cells(pc.machine.screen), 19);
    EXPECT_EQ(pc.text(1, 24, 30), pc.app->ui.legend[24].upper.substr(0, 30));
    EXPECT_EQ(pc.radio->commands().back().opcode, op_finish);  // before the window
    EXPECT_EQ(pc.text(42, 2, 30), std::string(30, ' '));
  });
  pc.keys.fn(10);
  ASSERT_TRUE(program(pc).program_returned);
  EXPECT_TRUE(pc.keys.script_done());

  EXPECT_EQ(pc.radio->memory(), radio_after(old, want, 0x0A8));
  EXPECT_FALSE(pc.radio->programming());
  EXPECT_EQ(pc.radio->count(op_write), 4);
  EXPECT_EQ(pc.radio->count(op_read), 8);  // the backup; no read-back
  const platform::Screen* failed = status_frame(pc, "Program Codeplug Failed ");
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(text(*failed, 42, 5, 30), std::string(30, ' '));
  EXPECT_EQ(text(*failed, 26, 14, 30), "Programming Codeplug Data ....");
  EXPECT_EQ(backups(pc).size(), 1u);
  EXPECT_EQ(pc.app->cp.codeplug_image, want);  // the same codeplug can go again
}

TEST(ProgramRadio, ADifferenceOnReadBackIsReportedWithItsAddress) {
  VirtualPc pc;
  pc.display.recording = true;
  load_and_edit(pc);
  std::unique_ptr<Wire> wire;
  // After the writes the radio holds a byte other than the one written.
  insert_wire(pc, wire, Wire::Fault::none, 2 + 8 + 10).then = [](sim::Radio& r) {
    r.memory()[0x0AD] ^= 0x40;
  };
  ASSERT_TRUE(program(pc).program_returned);
  EXPECT_TRUE(pc.keys.script_done());  // no window to close
  const platform::Screen* failed = status_frame(pc, "Program Codeplug Failed ");
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(text(*failed, 42, 5, 31), "Verify failed at address 0x0AD ");
  EXPECT_EQ(pc.beeps(), 1);
  // Stopped at the block with the difference, read twice to tell a wrong
  // radio from a damaged read-back.
  EXPECT_EQ(pc.radio->count(op_read), 8 + 4 + 1);
  EXPECT_EQ(pc.radio->commands().back().opcode, op_finish);
  EXPECT_FALSE(pc.radio->programming());
}

// What the line damages unseen on its way back is not taken for the
// radio's memory: a backup read after a retry keeps a block only when two
// reads agree, and a read-back that differs from what was written is read
// again before the programming is called failed.
TEST(ProgramRadio, UnseenDamageReachesNeitherTheBackupNorTheVerdict) {
  using D = DamagingLine::Damage;
  struct Case {
    const char* what;
    std::vector<DamagingLine::At> damage;
  };
  const Case cases[] = {
      {"backup read after a retry", {{0x040, 1, D::seen}, {0x100, 1, D::unseen}}},
      {"read-back", {{0x0A8, 1, D::unseen}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPc pc;
    pc.display.recording = true;
    const Image old = pc.radio->memory();
    const Image want = load_and_edit(pc);
    std::unique_ptr<DamagingLine> line;
    insert_line(pc, line, c.damage);
    ASSERT_TRUE(program(pc).program_returned);
    EXPECT_TRUE(pc.keys.script_done());
    EXPECT_NE(status_frame(pc, "Program Codeplug Complete"), nullptr);
    EXPECT_EQ(pc.radio->memory(), radio_after(old, want));
    const auto files = backups(pc);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(pc.read_file(files[0]), bytes(old));
  }
}

TEST(ProgramRadio, NoBackupNoProgramming) {
  struct Case {
    const char* what;
    std::function<void(VirtualPc&)> fault;
    const char* window;  // nullptr: none
    const char* status1;
    const char* status2;
  };
  const Case cases[] = {
      {"backup read fails",
       [](VirtualPc& pc) {
         pc.radio->inject({.fault = Fault::bad_checksum, .opcode = op_read, .after = 3});
       },
       "> CHECKSUM ERROR <", "Program Codeplug Failed", "Backup Read Failed, Radio Unchanged"},
      {"data drive full", [](VirtualPc& pc) { pc.disk.set_space_left('B', 300); }, nullptr,
       "No Backup Saved: Radio Not Programmed", "Device Full."},
      {"data drive read-only", [](VirtualPc& pc) { pc.disk.set_read_only_dir(2, true); }, nullptr,
       "No Backup Saved: Radio Not Programmed", "Protected File (write protected?)."},
      {"no memory for the backup", [](VirtualPc& pc) { pc.memory.set_budget(0); }, nullptr,
       "No Backup Saved: Radio Not Programmed", "Not Enough Memory for the Backup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPc pc;
    pc.display.recording = true;
    const Image old = pc.radio->memory();
    const Image want = load_and_edit(pc);
    c.fault(pc);
    if (c.window) pc.keys.checkpoint([&] { EXPECT_TRUE(pc.shows(c.window)) << pc.dump(); }).fn(10);
    ASSERT_TRUE(program(pc).program_returned);
    EXPECT_TRUE(pc.keys.script_done());
    EXPECT_EQ(pc.radio->memory(), old);
    EXPECT_EQ(pc.radio->count(op_write), 0);
    EXPECT_EQ(pc.radio->commands().back().opcode, op_finish);
    EXPECT_FALSE(pc.radio->programming());
    EXPECT_TRUE(files_on_drives(pc).empty());
    const platform::Screen* failed = status_frame(pc, c.status1);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(text(*failed, 42, 5, static_cast<int>(std::string(c.status2).size())), c.status2);
    EXPECT_EQ(pc.beeps(), c.window ? 0 : 1);
    EXPECT_EQ(pc.app->cp.codeplug_image, want);
  }
}

// A missing data drive: the critical-error window for the backup; its Abort
// ends the program and the open pass is closed on the way out.
TEST(ProgramRadio, TheCriticalErrorAbortOfTheBackupClosesThePass) {
  VirtualPc pc;
  const Image old = pc.radio->memory();
  load_and_edit(pc);
  fs::remove_all(pc.drive('B'));
  pc.keys
      .checkpoint([&] {
        EXPECT_TRUE(pc.shows("A System Error Has Been Encountered")) << pc.dump();
        EXPECT_TRUE(pc.radio->programming());
      })
      .fn(10);
  const auto result = pc.run_fn([](App& app) {
    ui::install_critical_handler(app.ui);
    at_menu(app);
    transfer::program_codeplug(app, ui::legend::get_save_program);
  });
  EXPECT_TRUE(result.program_ended);
  EXPECT_EQ(pc.radio->count(op_write), 0);
  EXPECT_EQ(pc.radio->commands().back().opcode, op_finish);
  EXPECT_FALSE(pc.radio->programming());
  EXPECT_EQ(pc.radio->memory(), old);
}

TEST(ProgramRadio, AFailedPrepareWritesNothingAndSendsNoFinish) {
  VirtualPc pc;
  pc.display.recording = true;
  load_and_edit(pc);
  pc.radio->inject({.fault = Fault::nack, .opcode = op_prepare});
  pc.keys.checkpoint([&] { EXPECT_TRUE(pc.shows("> NACK ERROR <")) << pc.dump(); }).fn(10);
  ASSERT_TRUE(program(pc).program_returned);
  EXPECT_TRUE(pc.keys.script_done());
  EXPECT_EQ(pc.radio->count(op_finish), 1);  // the prepare's own close
  EXPECT_EQ(pc.radio->count(op_read) + pc.radio->count(op_write), 0);
  EXPECT_NE(status_frame(pc, "Program Codeplug Failed"), nullptr);
  EXPECT_TRUE(files_on_drives(pc).empty());
}

TEST(ProgramRadio, EveryProgrammingKeepsItsOwnBackup) {
  VirtualPc pc;
  const Image old = pc.radio->memory();
  load_and_edit(pc);
  // A backup of this minute is there already.
  const fs::path earlier = pc.drive('B') / "BACKUP" / "473CFR0815A001_12220930";
  pc.write_file(earlier, "earlier");
  Image first;
  pc.run_fn([&](App& app) {
    at_menu(app);
    transfer::program_codeplug(app, ui::legend::get_save_program);
    first = pc.radio->memory();
    app.cp.codeplug_image[0x050] ^= 0x01;
    transfer::program_codeplug(app, ui::legend::get_save_program);
  });
  // The minute's name is taken: the seconds are added.
  EXPECT_EQ(pc.read_file(earlier), "earlier");
  const auto files = backups(pc);
  ASSERT_EQ(files.size(), 3u);
  const std::string seconds = files[1].string();
  ASSERT_EQ(seconds.size(), earlier.string().size() + 2) << seconds;
  EXPECT_EQ(seconds.rfind(earlier.string(), 0), 0u) << seconds;
  EXPECT_EQ(pc.read_file(seconds), bytes(old));
  EXPECT_EQ(pc.read_file(files.back()), bytes(first)) << files.back();
  EXPECT_NE(first, pc.radio->memory());
}

TEST(ProgramRadio, AnUnconfirmedCloseAfterAVerifiedPassIsToldButNotAFailure) {
  VirtualPc pc;
  pc.display.recording = true;
  const Image old = pc.radio->memory();
  const Image want = load_and_edit(pc);
  pc.radio->inject({.fault = Fault::nack, .opcode = op_finish, .after = 1});  // not the prepare's
  pc.keys.checkpoint([&] { EXPECT_TRUE(pc.shows("> NACK ERROR <")) << pc.dump(); }).fn(10);
  ASSERT_TRUE(program(pc).program_returned);
  EXPECT_TRUE(pc.keys.script_done());
  EXPECT_EQ(pc.radio->memory(), radio_after(old, want));
  const platform::Screen* told = status_frame(pc, "Program Codeplug Complete");
  ASSERT_NE(told, nullptr);
  EXPECT_EQ(text(*told, 42, 5, 32), "End of Programming Not Confirmed");
}

// A termination signal during the pass: the pass runs to its end (every
// block, the close, the read-back), the status lines say why, and then the
// program ends with the signal's status.  A second Ctrl-C changes nothing.
TEST(ProgramRadio, ASignalDuringThePassLetsItFinishThenEnds) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    VirtualPc pc;
    pc.display.recording = true;
    const Image old = pc.radio->memory();
    const Image want = load_and_edit(pc);
    int writes = 0;
    pc.radio->on_event([&](const sim::Event& e) {
      if (e.kind != sim::Event::Kind::write) return;
      ++writes;
      if (writes == 2) platform::request_termination(sig);
      if (writes == 5) platform::request_termination(SIGINT);
    });
    const auto r = program(pc);
    ASSERT_TRUE(r.program_ended);
    EXPECT_EQ(r.status, 128 + sig);

    EXPECT_EQ(pc.radio->memory(), radio_after(old, want));
    EXPECT_FALSE(pc.radio->programming());
    EXPECT_EQ(pc.radio->count(op_write), 10);
    EXPECT_EQ(pc.radio->count(op_read), 8 + 10);  // backup and the whole read-back
    EXPECT_EQ(pc.radio->commands().back().opcode, op_finish);
    const platform::Screen* told = status_frame(pc, "Finishing radio write. Please wait.");
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(text(*told, 26, 14, 30), "Programming Codeplug Data ....");
  }
}

// Outside a pass a signal acts at once: one that came before the pass ends
// the program before anything is written.
TEST(ProgramRadio, ASignalBeforeThePassEndsAtOnce) {
  VirtualPc pc;
  const Image old = pc.radio->memory();
  load_and_edit(pc);
  const auto r = pc.run_fn([](App& app) {
    at_menu(app);
    platform::request_termination(SIGTERM);
    transfer::program_codeplug(app, 21);
  });
  ASSERT_TRUE(r.program_ended);
  EXPECT_EQ(r.status, 128 + SIGTERM);
  EXPECT_EQ(pc.radio->memory(), old);
  EXPECT_EQ(pc.radio->count(op_write), 0);
}
