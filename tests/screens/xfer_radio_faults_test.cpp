// The serial faults a technician meets (a silent radio, garbage, a response
// one character short, a broken echo, the line cut mid-transfer), each
// striking in the middle of a whole read and of a whole programming: each
// ends in its communication error window, the program goes on, and nothing
// half-written is left on disk.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "codeplug/checksum.hpp"
#include "codeplug_fixture.hpp"
#include "transfer/codeplug_read.hpp"
#include "transfer/programming.hpp"
#include "xfer_radio_fixture.hpp"

using namespace xfer_fixture;
using codeplug::Image;

namespace {

struct LineFault {
  const char* what;
  // Makes the line go bad once the radio has taken `after` commands.
  std::function<void(VirtualPc&, std::unique_ptr<Wire>&, int after)> install;
  const char* window;
};

const LineFault faults[] = {
    {"silent radio",
     [](VirtualPc& pc, std::unique_ptr<Wire>&, int after) {
       pc.radio->inject({.fault = sim::Fault::no_response, .after = after});
     },
     "> NO RESPONSE <"},
    {"garbage",
     [](VirtualPc& pc, std::unique_ptr<Wire>& w, int after) {
       insert_wire(pc, w, Wire::Fault::garbage, after);
     },
     "> CHECKSUM ERROR <"},
    {"one character short",
     [](VirtualPc& pc, std::unique_ptr<Wire>& w, int after) {
       insert_wire(pc, w, Wire::Fault::short_by_one, after);
     },
     "> INNER-BYTE DELAY ERROR <"},
    {"broken echo",
     [](VirtualPc& pc, std::unique_ptr<Wire>&, int after) {
       pc.radio->inject({.fault = sim::Fault::broken_echo, .after = after});
     },
     "> BUS COLLISION ERROR <"},
    {"line cut",
     [](VirtualPc& pc, std::unique_ptr<Wire>& w, int after) {
       insert_wire(pc, w, Wire::Fault::cut, after);
     },
     "> POWER FAULT <"},
};

// Runs f with the fault striking after `after` commands; the fault's window
// must come and be closed with F10, and the program go on.
void run_with(VirtualPc& pc, const LineFault& fault, int after,
              const std::function<void(App&)>& f) {
  std::unique_ptr<Wire> wire;
  fault.install(pc, wire, after);
  bool window_seen = false;
  pc.keys.checkpoint([&] {
    window_seen = pc.shows(fault.window);
    EXPECT_TRUE(window_seen) << pc.dump();
  });
  pc.keys.fn(10);
  const auto r = pc.run_fn([&](App& app) {
    at_menu(app);
    f(app);
  });
  EXPECT_TRUE(r.program_returned);
  EXPECT_TRUE(window_seen);
  EXPECT_TRUE(pc.keys.script_done());
}

}  // namespace

TEST(LineFaults, InTheMiddleOfAReadFromTheRadio) {
  for (const LineFault& fault : faults) {
    SCOPED_TRACE(fault.what);
    VirtualPc pc;
    pc.display.recording = true;
    // Identity (3), prepare (2), three blocks: the fourth block is hit.
    run_with(pc, fault, 3 + 2 + 3,
             [](App& app) { transfer::read_radio_codeplug(app, ui::legend::get_save_program); });
    EXPECT_FALSE(pc.app->cp.codeplug_obtained);
    EXPECT_EQ(pc.app->ui.scale_pos, 22);
    EXPECT_NE(status_frame(pc, "Codeplug Read Failed"), nullptr);
    EXPECT_TRUE(files_on_drives(pc).empty());
  }
}

TEST(LineFaults, InTheMiddleOfProgrammingTheRadio) {
  for (const LineFault& fault : faults) {
    SCOPED_TRACE(fault.what);
    VirtualPc pc;
    pc.display.recording = true;
    const Image old = pc.radio->memory();
    codeplug_fixture::load(
        pc.app->cp, old,
        {.from_disk = false, .radio_sw_version = " 2.0 ", .serial_text = "473CFR0815A001"});
    for (int a = 0x030; a < 0x1C0; ++a) pc.app->cp.codeplug_image[a] ^= 0x01;
    Image want = pc.app->cp.codeplug_image;
    codeplug::compute_checksums(want);
    // Prepare (2), the backup (8), three writes: the fourth write is hit.
    run_with(pc, fault, 2 + 8 + 3,
             [](App& app) { transfer::program_codeplug(app, ui::legend::get_save_program); });
    EXPECT_EQ(pc.app->ui.scale_pos, 18);
    EXPECT_NE(status_frame(pc, "Program Codeplug Failed"), nullptr);

    // The first three blocks are in, the last six untouched; the fourth may
    // have gone in before its reply went bad.
    const Image& now = pc.radio->memory();
    for (int a = 0x030; a < 0x0A8; ++a) ASSERT_EQ(now[a], want[a]) << a;
    for (int a = 0x0D0; a < 0x200; ++a) ASSERT_EQ(now[a], old[a]) << a;
    // The one file is the whole backup of the radio as it was.
    const auto files = files_on_drives(pc);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(pc.read_file(pc.home() / files[0]), std::string(old.begin(), old.end()));
  }
}

TEST(LineFaults, DuringTheBackupNothingIsWrittenAnywhere) {
  for (const LineFault& fault : faults) {
    SCOPED_TRACE(fault.what);
    VirtualPc pc;
    const Image old = pc.radio->memory();
    codeplug_fixture::load(
        pc.app->cp, old,
        {.from_disk = false, .radio_sw_version = " 2.0 ", .serial_text = "473CFR0815A001"});
    run_with(pc, fault, 2 + 5,
             [](App& app) { transfer::program_codeplug(app, ui::legend::get_save_program); });
    EXPECT_EQ(pc.radio->memory(), old);
    EXPECT_EQ(pc.radio->count(op_write), 0);
    EXPECT_TRUE(files_on_drives(pc).empty());
  }
}
