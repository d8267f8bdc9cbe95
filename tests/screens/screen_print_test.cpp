// The screen print: the exact page, the character translation, F10, a
// printer that is not ready, paper running out.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "printer_fixture.hpp"
#include "shell/shell.hpp"
#include "ui/printing.hpp"
#include "ui/ui.hpp"

using testing_support::VirtualPc;
namespace scan = platform::scan;

namespace {

// A known screen: a title, a heading underline and a position bar in the
// work window, the messages the screen had before F9.
void known_screen(App& app) {
  shell::load_legends(app.ui, app.m.disk);
  ui::Ui& u = app.ui;
  u.screen_title = "CHANGE/VIEW:GENERAL";
  u.msg_line1 = "Edit and press F10";
  u.msg_line2 = "second line";
  ui::window(u, ui::win_work);
  ui::clrwin(u);
  ui::gotoxy(u, 1, 1);
  ui::wrstr(u, "SYSTEM ID");
  ui::gotoxy(u, 1, 2);
  ui::wrstr(u, std::string(9, '\xC4'));
  ui::gotoxy(u, 5, 15);
  ui::wrstr(u, "\xC3\xC4\xC5\xB1\xC4\xB4 \xDA\xBF\xC0\xD9\xB3 \x01\x7F\x80\xFE");
  u.m.screen.put(78, 20, {'Z', 0x07});  // the window's last cell
  u.m.screen.put(50, 10, {0, 0x07});    // a code 0 in the window: row 5, column 50
}

void print(App& app, bool with_radio = true) {
  ui::print_screen_text(app.ui, {"R01.00.01", "R40TSE2260_V", "473CFR0815A001", " 2.0 "},
                        with_radio, true, true, 3, 12, 5);
}

std::string margin(const std::string& s) { return "  " + s; }

}  // namespace

TEST(ScreenPrint, OnePageExactly) {
  VirtualPc pc;
  pc.clock.epoch = {1989, 1, 5, 7, 4, 0, 0};
  pc.run_fn([](App& app) {
    known_screen(app);
    print(app);
  });
  ASSERT_EQ(pc.printer.jobs.size(), 1u);
  std::vector<std::string> want = {
      "",
      margin("VANTEXOR Area Eng. Service Software") + std::string(33, ' ') + "05 Jan 89",
      margin("KVR-350/S FAMILY OF RADIOS") + std::string(46, ' ') + "07:04",
      margin("Version  R01.00.01"),
      margin(std::string(77, '-')),
      margin("Model:    R40TSE2260_V") + std::string(31, ' ') + " ",
      margin("Serial:   473CFR0815A001") + std::string(29, ' ') + " ",
      margin("Software:  2.0 ") + std::string(38, ' ') + " ",
      margin(std::string(77, '-')),
      margin("CHANGE/VIEW:GENERAL") + std::string(34, ' ') + "SCREEN PRINT UTILITY",
      margin(std::string(77, '-')),
  };
  // The 15 rows of the work area, 78 columns each.
  std::vector<std::string> body(15, std::string(78, ' '));
  body[0].replace(0, 9, "SYSTEM ID");
  body[1].replace(0, 9, std::string(9, '-'));
  body[14].replace(4, 17, "I-+X-I +||+| \x01\x7F..");
  body[14][77] = 'Z';
  for (auto& b : body) want.push_back(margin(b));
  while (want.size() < 60) want.push_back("");  // 60 lines ended, then the footer
  want.push_back(margin("VANTEXOR, Inc.") + std::string(50, ' ') + "Page  3 of 12");
  want.push_back("<FF>");

  EXPECT_EQ(pc.printer.titles[0], "CHANGE/VIEW:GENERAL 473CFR0815A001");  // for a spooler's queue
  auto got = printer_fixture::lines(printer_fixture::as_text(pc.printer.jobs[0]));
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  EXPECT_EQ(pc.printer.jobs[0].back(), '\f');

  // Everything is put back: messages, legend, status lines.
  EXPECT_EQ(pc.text(42, 2, 18), "Edit and press F10");
  EXPECT_EQ(pc.text(42, 3, 11), "second line");
  EXPECT_EQ(pc.text(42, 4, 30), std::string(30, ' '));
  EXPECT_EQ(pc.text(1, 24, 20), pc.app->ui.legend[5].upper.substr(0, 20));
  EXPECT_EQ(pc.beeps(), 0);
}

TEST(ScreenPrint, WithoutTheRadioTheTitlePadsToColumn60) {
  VirtualPc pc;
  pc.run_fn([](App& app) {
    known_screen(app);
    print(app, false);
  });
  ASSERT_EQ(pc.printer.jobs.size(), 1u);
  auto got = printer_fixture::lines(printer_fixture::as_text(pc.printer.jobs[0]));
  ASSERT_GT(got.size(), 7u);
  EXPECT_EQ(got[4], margin(std::string(77, '-')));
  EXPECT_EQ(got[5], margin("CHANGE/VIEW:GENERAL") + std::string(38, ' ') + "SCREEN PRINT UTILITY");
  EXPECT_EQ(got.size(), 62u);  // 60 lines, the footer, the form feed and nothing after
}

TEST(ScreenPrint, TranslationTable) {
  struct {
    uint8_t screen, printed;
  } cases[] = {{0x00, ' '}, {0xB1, 'X'}, {0xB3, '|'}, {0xBF, '|'},  {0xC0, '|'}, {0xB4, 'I'},
               {0xC3, 'I'}, {0xC4, '-'}, {0xC5, '+'}, {0xD9, '+'},  {0xDA, '+'}, {0x80, '.'},
               {0xB2, '.'}, {0xCD, '.'}, {0xFF, '.'}, {0x01, 0x01}, {'A', 'A'},  {0x7F, 0x7F}};
  for (auto c : cases) EXPECT_EQ(ui::print_translate(c.screen), c.printed) << int(c.screen);
}

TEST(ScreenPrint, F10AbortsAtTheNextCharacterWithAFormFeed) {
  VirtualPc pc;
  pc.display.recording = true;
  pc.printer.on_send = [&](std::size_t sent) {
    if (sent == 10) pc.keys.push({'a', 0});  // thrown away
    if (sent == 300) pc.keys.push({0, scan::f10});
  };
  pc.run_fn([](App& app) {
    known_screen(app);
    print(app);
  });
  ASSERT_EQ(pc.printer.jobs.size(), 1u);
  const std::string& job = pc.printer.jobs[0];
  EXPECT_EQ(job.size(), 301u);
  EXPECT_EQ(job.back(), '\f');
  EXPECT_EQ(job.find('\f'), 300u);
  EXPECT_TRUE(pc.printer.aborted[0]);
  bool reported = false;
  for (const auto& f : pc.display.frames)
    if (f.text(41, 1, 14) == "Print Aborted!") reported = true;
  EXPECT_TRUE(reported);
  EXPECT_EQ(pc.beeps(), 1);
  EXPECT_EQ(pc.text(42, 2, 18), "Edit and press F10");
}

// Switched off: "Printer Not Ready!", a beep, one more look 5 s later; still
// off, nothing is sent and the print is abandoned.  Switched on in the
// meantime, the page prints.
TEST(ScreenPrint, PrinterNotReadyIsTriedAgainAfterFiveSeconds) {
  for (bool comes_on : {false, true}) {
    VirtualPc pc;
    pc.display.recording = true;
    if (comes_on)
      pc.printer.not_ready_reads = 1;
    else
      pc.printer.offline = true;
    pc.run_fn([](App& app) {
      known_screen(app);
      print(app);
    });
    ASSERT_EQ(pc.printer.status_reads.size(), 2u);
    EXPECT_EQ(pc.printer.status_reads[1] - pc.printer.status_reads[0], 5'000'000);
    bool not_ready = false, aborted = false;
    for (const auto& f : pc.display.frames) {
      if (f.text(41, 1, 18) == "Printer Not Ready!") not_ready = true;
      if (f.text(41, 1, 14) == "Print Aborted!") aborted = true;
    }
    EXPECT_TRUE(not_ready);
    EXPECT_EQ(aborted, !comes_on);
    EXPECT_EQ(pc.printer.printed.empty(), !comes_on);
    EXPECT_EQ(pc.printer.refused, 0);
    EXPECT_EQ(pc.beeps(), comes_on ? 1 : 2);
    EXPECT_EQ(pc.text(1, 24, 20), pc.app->ui.legend[5].upper.substr(0, 20));
  }
}

TEST(ScreenPrint, OutOfPaperDuringTheJob) {
  VirtualPc pc;
  pc.display.recording = true;
  pc.printer.paper_for = 500;
  pc.run_fn([](App& app) {
    known_screen(app);
    print(app);
  });
  EXPECT_EQ(pc.printer.printed.size(), 500u);
  EXPECT_EQ(pc.printer.refused, 1);  // nothing more is sent once refused
  bool reported = false;
  for (const auto& f : pc.display.frames)
    if (f.text(41, 1, 36) == "Printer Out of Paper. Print Aborted.") reported = true;
  EXPECT_TRUE(reported);
  EXPECT_EQ(pc.app->ui.print.printer_status, 0x28);
}

// The printer's reason fills the status lines: a first line as long as the
// window is wide would wrap and scroll out of sight, so the lines hold 37.
TEST(ScreenPrint, ThePrintersReasonIsSplitToTheStatusLines) {
  VirtualPc pc;
  pc.display.recording = true;
  pc.printer.offline = true;
  const std::string device = "/dev/usb/by-path/pci-0000:00:14.0-lp0:";  // 38 characters
  ASSERT_EQ(device.size(), 38u);
  pc.printer.reason_text = device + " No such device";
  pc.run_fn([](App& app) {
    known_screen(app);
    print(app);
  });
  bool seen = false;
  for (const auto& f : pc.display.frames)
    if (f.text(41, 1, 14) == "Print Aborted!") {
      EXPECT_EQ(f.text(41, 3, 38), device.substr(0, 37) + " ");
      EXPECT_EQ(f.text(41, 4, 38), ": No such device" + std::string(22, ' '));
      seen = true;
    }
  EXPECT_TRUE(seen);
}
