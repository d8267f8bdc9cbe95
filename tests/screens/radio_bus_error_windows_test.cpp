// The communication error windows, and the radio link in start-up, the
// Service path and shutdown.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "harness.hpp"
#include "platform/keyboard.hpp"
#include "platform/posix/serial_posix.hpp"
#include "radio/bus_error_texts.hpp"
#include "shell/shell.hpp"
#include "sim/default_codeplug.hpp"
#include "ui/ui.hpp"
#include "wire/opcodes.hpp"

using testing_support::VirtualPc;
namespace scan = platform::scan;

namespace {

// One row of the table: the code handed to show_bus_error and the text its window must show, one
// entry per screen row from row 9 down. An entry is compared over its own length only, so a single
// space checks one blank cell.
struct WindowCase {
  int code;
  std::vector<std::string> lines;
};

const std::string W = "            WARNING ";
const std::string failed = "Communication with radio has failed due to";
const std::string again = "Try your last command again.";

// Codes 0 and 10 lie on either side of the named errors 1 to 9 and expect the same text, so a code
// outside that range must still open a window.
const WindowCase windows[] = {
    {1, {W, failed, "        > PARITY ERROR <", " ", again}},
    {2,
     {W, failed, "        > NO RESPONSE <", " ",
      "Check that the radio is turned on and the RIB-to-radio", "cable is connected."}},
    {3,
     {W, "Radio did not give complete response in time", "    > INNER-BYTE DELAY ERROR <", " ",
      again}},
    {4,
     {W, "Failed to receive valid response from radio due to", "       > CHECKSUM ERROR <", " ",
      again}},
    {5,
     {W, failed, "        > POWER FAULT <", " ", "Check that the RIB power cord is plugged in and",
      "the RIB-to-computer cable is connected.Check that", "the radio is turned on."}},
    {6, {W, failed, "     > BUS COLLISION ERROR <", " ", again}},
    {7, {W, failed, "        > BUS BUSY ERROR <", " ", again}},
    {8, {W, "         > NACK ERROR <", " ", again}},
    {9,
     {W, "Programming failed due to", "        > NO-PROG ERROR <", " ",
      "Try your last command again.  If this error continues",
      "a technician should examine the codeplug hardware."}},
    {0,
     {" ", " ", "       UNRECOGNIZED ERROR  ", " ",
      "Report the conditions leading to this to Trunked",
      "Tessolin.  Try your last command again."}},
    {10,
     {" ", " ", "       UNRECOGNIZED ERROR  ", " ",
      "Report the conditions leading to this to Trunked",
      "Tessolin.  Try your last command again."}},
};

// Row by row, 80 cells to a row, counted from 0, while the tests name columns and rows from 1.
std::vector<platform::Cell> cells(const VirtualPc& pc) {
  std::vector<platform::Cell> out;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) out.push_back(pc.machine.screen.at(c, r));
  return out;
}

class BusErrorWindows : public ::testing::TestWithParam<WindowCase> {};

// The key script is laid down first and plays while the function under test waits for keys. It
// checks the window, sends four keys that must not close it, then F10; after that the covered
// cells are compared with a copy taken before the window opened.
TEST_P(BusErrorWindows, TextsOnlyF10ClosesAndTheScreenComesBack) {
  const auto& w = GetParam();
  VirtualPc pc;
  std::vector<platform::Cell> before;
  bool shown = false;
  pc.keys
      .checkpoint([&] {
        // Expectations in a checkpoint that is never reached report nothing, so the flag is
        // checked after the run.
        shown = true;
        // the frame over columns 7 to 71, rows 8 to 18
        EXPECT_EQ(pc.ch(7, 8), 0xDA);
        EXPECT_EQ(pc.ch(71, 8), 0xBF);
        EXPECT_EQ(pc.ch(7, 18), 0xC0);
        EXPECT_EQ(pc.ch(71, 18), 0xD9);
        for (std::size_t i = 0; i < w.lines.size(); ++i)
          EXPECT_EQ(pc.text(9, 9 + static_cast<int>(i), static_cast<int>(w.lines[i].size())),
                    w.lines[i])
              << "line " << i + 1 << "\n"
              << pc.dump();
        // the rest of the interior is blank
        int next = 9 + static_cast<int>(w.lines.size());
        // Here next is the first row below the text: 13 for the four lines of code 8, 16 for the
        // seven of code 5. The 63 columns run from 8 to 70, between the borders at 7 and 71.
        if (next <= 17) {
          EXPECT_EQ(pc.text(8, next, 63), std::string(63, ' '));
        }
        // The prompt lies in the bottom border itself, row 18, columns 12 to 38.
        EXPECT_EQ(pc.text(12, 18, 27), "    PRESS <F10> TO EXIT    ");
        const auto& legend = pc.app->ui.legend[24].upper;
        EXPECT_EQ(pc.text(1, 24, static_cast<int>(legend.size())), legend);
      })
      .enter()
      .esc()
      .fn(1)
      .keys("x")
      .checkpoint([&] { EXPECT_TRUE(pc.shows("PRESS <F10> TO EXIT")) << pc.dump(); })
      .fn(10);
  // The body loads the legends itself, before the window opens, because the checkpoint compares
  // the screen with legend 24 of that table.
  auto r = pc.run_fn([&](App& a) {
    shell::load_legends(a.ui, a.m.disk);
    ui::Ui& u = a.ui;
    ui::window(u, ui::win_full);
    ui::normal_colour(u);
    ui::clrwin(u);
    ui::outline(u);
    ui::window(u, ui::win_work);
    for (int row = 1; row <= 12; ++row) {
      ui::gotoxy(u, 1, row);
      // A different letter in each row, from b in row 1 to m in row 12, makes a row restored to
      // the wrong place show up.
      ui::wrstr(u, std::string(78, static_cast<char>('a' + row)));
    }
    // Both lines start with text, so finding them empty afterwards proves that they were cleared.
    u.msg_line1 = "a message";
    u.status_line1 = "a status";
    ui::message(u);
    ui::status(u);
    // Must come after everything is drawn and before the window opens, or there is no true
    // background to compare with.
    before = cells(pc);
    radio::show_bus_error(a.link, w.code);
    // The F10 that closed the window must not stay behind as a menu choice.
    EXPECT_EQ(u.menu_key, ui::k_none);
    EXPECT_EQ(u.msg_line1, "");
    EXPECT_EQ(u.status_line1, "");
  });
  ASSERT_TRUE(r.program_returned);
  EXPECT_TRUE(shown);
  auto after = cells(pc);
  // Everything the window covered is back; only the message and status
  // lines were cleared and the legend changed.
  for (int row = 8; row <= 18; ++row)
    for (int col = 7; col <= 71; ++col) {
      // Column 7, row 8 gives (8 - 1) * 80 + 7 - 1 = 566, the window's top left corner.
      std::size_t i = static_cast<std::size_t>((row - 1) * 80 + col - 1);
      ASSERT_EQ(after[i].ch, before[i].ch) << "column " << col << " row " << row;
      ASSERT_EQ(after[i].attr, before[i].attr) << "column " << col << " row " << row;
    }
}

// Test names must be unique within the suite, so a code may appear only once in the table.
INSTANTIATE_TEST_SUITE_P(EveryCode, BusErrorWindows, ::testing::ValuesIn(windows),
                         [](const auto& info) { return "code" + std::to_string(info.param.code); });

// A codeplug in memory, as if read from the radio, ready for the Service path.
void have_codeplug(VirtualPc& pc) {
  // Only the program's memory is filled and nothing is sent to the radio, so this adds nothing to
  // the command counts the tests check.
  auto& cp = pc.app->cp;
  auto image = sim::default_codeplug(5);
  std::copy(image.begin(), image.end(), cp.codeplug_image.begin());
  cp.model_text = "R40TSE2260_V";
  cp.serial_text = std::string(sim::default_serial);
  cp.codeplug_obtained = true;
  cp.may_align = true;
}

// The port is given settings unlike those start-up programs, so the final comparison can tell
// restored settings from ones left in place.
TEST(RadioLink, StartUpProgramsThePortAndExitPutsItBack) {
  VirtualPc pc;
  platform::SimulatedLine::Settings found{4800, 0x03};
  pc.line->set_settings(found);
  pc.keys.keys(" ").checkpoint([&] {
    EXPECT_EQ(pc.line->settings(), (platform::SimulatedLine::Settings{952, 0x1A}));
    EXPECT_TRUE(pc.app->link.uart_initialised);
    EXPECT_EQ(pc.app->link.rsp_start, 0x1C);
    EXPECT_EQ(pc.app->link.port, pc.line.get());
  });
  // F10 and y leave the program; the old settings are looked for only after run has returned.
  pc.keys.fn(10).keys("y");
  auto r = pc.run();
  EXPECT_TRUE(r.program_returned);
  EXPECT_EQ(pc.line->settings(), found);
}

TEST(RadioLink, ServicePathReadsTheSoftwareVersion) {
  VirtualPc pc;
  pc.keys.keys(" ")
      .checkpoint([&] {
        have_codeplug(pc);
        // Set after have_codeplug, which writes another model, and before F2 starts the Service
        // path.
        pc.app->cp.model_text = "R40TSY2260_V";  // a model that runs this version
        pc.attach_radio(6).set_sw_version("P2.0 ");
      })
      .fn(2)
      .checkpoint([&] {
        EXPECT_EQ(pc.app->cp.radio_sw_version, "P2.0 ");
        // One command is enough when the radio answers; the failure test below counts five.
        EXPECT_EQ(pc.radio->count(wire::opcode::read_radio), 1);
        EXPECT_FALSE(pc.shows("WARNING")) << pc.dump();
      });
  pc.run();
}

TEST(RadioLink, ServicePathShowsTheFailureAndGoesBackToTheMainMenu) {
  VirtualPc pc;
  pc.radio->inject({.fault = sim::Fault::no_response});
  pc.keys.keys(" ")
      .checkpoint([&] { have_codeplug(pc); })
      .fn(2)
      .checkpoint([&] {
        EXPECT_TRUE(pc.shows("        > NO RESPONSE <")) << pc.dump();
        EXPECT_EQ(pc.radio->count(wire::opcode::read_radio), 5);  // five attempts, none answered
      })
      .fn(10)
      .checkpoint([&] {
        EXPECT_FALSE(pc.shows("NO RESPONSE")) << pc.dump();
        // This line of the main menu shows where the program went after the window closed.
        EXPECT_EQ(pc.text(10, 18, 43), "F10 - Exit Radio Programmer - Return to DOS");
        const auto& legend = pc.app->ui.legend[2].upper;
        EXPECT_EQ(pc.text(1, 24, static_cast<int>(legend.size())), legend);
        EXPECT_EQ(pc.app->cp.radio_sw_version, "     ");  // a failed read changes nothing
        // F10 also means exit in the main menu, so the key that closed the window must not carry
        // over.
        EXPECT_EQ(pc.app->ui.menu_key, ui::k_none);
      });
  pc.run();
}

TEST(RadioLink, PortThatCannotBeOpenedIsNamedAfterTheWindow) {
  VirtualPc pc({.radio = false});
  // Takes the place of the simulated line before the run, so start-up already meets the missing
  // device; it has to live until run returns.
  platform::PosixSerial port(pc.machine.clock, "/dev/kvr350-no-such-port");
  pc.machine.serial[0] = &port;
  pc.keys.keys(" ")
      .checkpoint([&] { have_codeplug(pc); })
      .fn(2)
      .checkpoint([&] { EXPECT_TRUE(pc.shows("        > POWER FAULT <")) << pc.dump(); })
      .fn(10)
      .checkpoint([&] {
        // Other failures leave status_line1 empty once the window closes, as the window test
        // expects; here the device and the reason must be standing there.
        EXPECT_EQ(pc.app->ui.status_line1, "Cannot open /dev/kvr350-no-such-port");
        EXPECT_EQ(pc.app->ui.status_line2, "No such device");
        EXPECT_TRUE(pc.shows("Cannot open /dev/kvr350-no-such-port")) << pc.dump();
        EXPECT_TRUE(pc.shows("No such device"));
      });
  pc.run();
}

}  // namespace
