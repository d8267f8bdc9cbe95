// The codeplug printout: whole printouts against expected texts, F10, the
// printer states and main menu F5.
#include "report/codeplug_printout.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "codeplug/models.hpp"
#include "harness.hpp"
#include "printer_fixture.hpp"
#include "shell/shell.hpp"

using testing_support::VirtualPc;
namespace cpm = codeplug;
namespace scan = platform::scan;

namespace {

std::string expected(const std::string& name) {
  std::ifstream in(std::string(KVR_SOURCE_DIR) + "/tests/data/printout/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void expect_same_lines(const std::string& printed_bytes, const std::string& file) {
  auto got = printer_fixture::lines(printer_fixture::as_text(printed_bytes));
  auto want = printer_fixture::lines(expected(file));
  ASSERT_FALSE(want.empty()) << file;
  for (std::size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
    std::string g = i < got.size() ? got[i] : "<missing>";
    std::string w = i < want.size() ? want[i] : "<missing>";
    EXPECT_EQ(g, w) << file << " line " << i + 1;
  }
}

void softpots(cpm::State& cp) {
  cp.cur_rab = {};
  cp.cur_rab.vco.v = {10, 20, 30, 40};
  cp.cur_rab.phase = 5;
  cp.cur_rab.volume = 127;
  cp.cur_rab.tx_data = 99;
  cp.cur_rab.tx_dtmf = 7;
  cp.cur_rab.tx_hispeed = 100;
  cp.cur_rab.tx_connect = 3;
  cp.orig_rab = {};
  cp.orig_rab.vco.v = {11, 21, 31, 41};
  cp.orig_rab.phase = 6;
  cp.orig_rab.volume = 0;
  cp.orig_rab.tx_data = 98;
  cp.orig_rab.tx_dtmf = 8;
  cp.orig_rab.tx_hispeed = 101;
  cp.orig_rab.tx_connect = 4;
}

// An R40TSE2260_V read from the radio with systems 1 and 3 in use.
void tse_with_systems_1_and_3(VirtualPc& pc) {
  pc.clock.epoch = {1995, 3, 7, 14, 5, 0, 0};
  cpm::State& cp = pc.app->cp;
  cp.model_text = std::string(cpm::r40tse);
  cp.serial_text = "473CFR0815A001";
  cp.codeplug_serial = "SHOULDNOTPRINT";
  cp.radio_sw_version = " 2.0 ";
  cp.from_disk = false;
  cp.invalid_systems = 0x3A;  // 2, 4, 5, 6
  softpots(cp);

  cpm::sys_rec& a = cp.rdb[1];
  a.system_no = 1;
  a.system_id = 0x0B31;
  a.size_code = 1;
  a.fleet_id = 0x012;
  a.indiv_id = 0x1A3;
  a.univ_system = 0;
  a.call_alert_id = 1234;
  a.talk_permit = 1;
  a.channel_type = 0;
  a.trunking_type = 2;
  a.ptt_id = 0;
  a.max_channels = 20;
  a.timeout_timer = 60;
  a.connect_tone = 9;  // only the low three bits count
  a.phone = 1;
  a.call_alert = 1;
  a.control_chan.v = {0, 1, 400, 799};
  a.fast_access = 3;
  a.dyn_regroup = 1;
  a.failsoft_type = 2;
  a.failsoft_sub_chan.v = {cpm::disabled, 10, 20, cpm::disabled, 100, 0};
  a.subfleet.v = {0, cpm::disabled, cpm::not_valid, 5, 12, 15};
  a.emg_call = 1;
  a.emg_alarm = 1;
  a.emg_tactical = 1;
  a.emg_console_ack = 1;
  a.emg_alarm_silent = 0;
  a.emg_ptt_id = 0;
  a.emg_retries = 0;
  a.emg_subfleet = 12;
  a.emg_size_code = 11;
  a.emg_fleet_id = 0x2A5;
  a.emg_indiv_id = 0x007;

  cpm::sys_rec& c = cp.rdb[3];
  c.system_no = 3;
  c.system_id = 0x0B33;
  c.size_code = 11;  // L prints as its letter
  c.fleet_id = 0;
  c.indiv_id = 0xFFF;
  c.univ_system = 3;
  c.call_alert_id = 12345678;
  c.talk_permit = 2;
  c.channel_type = 1;
  c.trunking_type = 1;
  c.ptt_id = 1;
  c.max_channels = 5;
  c.timeout_timer = 1234;
  c.connect_tone = 0;
  c.phone = 2;
  c.call_alert = 2;
  c.control_chan.v = {0, 1, 2, 1023};
  c.fast_access = 1;
  c.dyn_regroup = 0;
  c.failsoft_type = 1;
  c.failsoft_chan = 40;
  c.subfleet.v = {cpm::disabled, 1, 2, 3, 4, cpm::not_valid};
  c.emg_call = 0;
  c.emg_alarm = 0;
  c.emg_retries = 12;  // not printed: no emergency type
  // Systems not in use hold data that must not print.
  cp.rdb[2] = a;
  cp.rdb[2].system_no = 2;
}

std::string run_printout(VirtualPc& pc) {
  auto r = pc.run_fn([](App& app) {
    shell::load_legends(app.ui, app.m.disk);
    report::print_codeplug(app);
  });
  EXPECT_TRUE(r.program_returned);
  EXPECT_EQ(pc.printer.jobs.size(), 1u);
  return pc.printer.jobs.empty() ? std::string() : pc.printer.jobs[0];
}

}  // namespace

TEST(CodeplugPrintout, TwoSystemsInUsePrintFivePages) {
  VirtualPc pc;
  tse_with_systems_1_and_3(pc);
  pc.app->ui.msg_line1 = "before";
  std::string job = run_printout(pc);
  expect_same_lines(job, "tse_systems_1_3.txt");
  EXPECT_EQ(std::count(job.begin(), job.end(), '\f'), 6);  // one per page and the last
  EXPECT_EQ(pc.printer.titles[0], "KVR-350/S codeplug 473CFR0815A001");
  EXPECT_EQ(pc.beeps(), 0);
  EXPECT_EQ(pc.app->ui.print.printer_status, 0);
  EXPECT_EQ(pc.app->ui.msg_line1, "before");
  EXPECT_FALSE(pc.printer.aborted[0]);
}

TEST(CodeplugPrintout, NoSystemInUsePrintsOnePage) {
  VirtualPc pc;
  tse_with_systems_1_and_3(pc);
  pc.app->cp.invalid_systems = 0x3F;
  pc.app->cp.radio_sw_version = "P2.0 ";
  expect_same_lines(run_printout(pc), "no_system.txt");
}

TEST(CodeplugPrintout, TshFromAnArchiveFile) {
  VirtualPc pc;
  cpm::State& cp = pc.app->cp;
  cp.model_text = std::string(cpm::r40tsh);
  cp.serial_text = "473CFR0815A001";  // the radio read before: not this codeplug's
  cp.codeplug_serial = "428AFK0137SN01";
  cp.radio_sw_version = " 1.0 ";
  cp.from_disk = true;
  cp.archive_name = "B:TSHPLUG";
  cp.invalid_systems = 0x3E;
  softpots(cp);
  cpm::sys_rec& s = cp.rdb[1];
  s.system_no = 1;
  s.system_id = 0x1234;
  s.size_code = 16;
  s.indiv_id = 0xABC;
  s.univ_system = 7;
  s.talk_permit = 0;
  s.trunking_type = 1;
  s.ptt_id = 0;
  s.max_channels = 20;
  s.connect_tone = 7;
  s.phone = 0;
  s.call_alert = 3;
  s.fast_access = 2;
  s.dyn_regroup = 1;  // no dynamic positions on this model
  s.failsoft_type = 2;
  s.failsoft_sub_chan.v = {1, 2, 3, 4, 5, 6};
  s.subfleet.v = {cpm::disabled, 4, 7, 8, 9, 10};
  expect_same_lines(run_printout(pc), "tsh_from_file.txt");
  EXPECT_EQ(pc.printer.titles[0], "KVR-350/S codeplug 428AFK0137SN01");  // the file's radio
}

TEST(CodeplugPrintout, TlgOneSubfleetShortSoftpots) {
  VirtualPc pc;
  cpm::State& cp = pc.app->cp;
  cp.model_text = std::string(cpm::r40tlg);
  cp.serial_text = "101LGX0001AA01";
  cp.radio_sw_version = " 1.0 ";
  cp.invalid_systems = 0x3E;
  softpots(cp);
  cpm::sys_rec& s = cp.rdb[1];
  s.system_no = 1;
  s.system_id = 1;
  s.size_code = 0;
  s.fleet_id = 1;
  s.indiv_id = 1;
  s.univ_system = 6;
  s.call_alert_id = 1;
  s.talk_permit = 1;
  s.trunking_type = 2;
  s.ptt_id = 1;
  s.max_channels = 20;
  s.timeout_timer = 30;
  s.connect_tone = 2;
  s.call_alert = 2;
  s.control_chan.v = {0, 1, 2, 3};
  s.fast_access = 2;
  s.failsoft_type = 0;
  s.subfleet.v = {5, 1, 2, 3, 4, 6};
  expect_same_lines(run_printout(pc), "tlg.txt");
}

TEST(CodeplugPrintout, OutcomeOnTheMessageLinesThenLegendTwo) {
  VirtualPc pc;
  tse_with_systems_1_and_3(pc);
  pc.display.recording = true;
  int64_t start = pc.clock.now_us();
  run_printout(pc);
  bool printing = false, complete = false;
  for (const auto& f : pc.display.frames) {
    if (f.text(41, 3, 23) == "Printing.  Please Wait." &&
        f.text(41, 1, 19) == "Press F10 to abort.")
      printing = true;
    if (f.text(41, 1, 15) == "Print Complete!") complete = true;
  }
  EXPECT_TRUE(printing);
  EXPECT_TRUE(complete);
  EXPECT_EQ(pc.clock.now_us() - start, 5'000'000);  // the report stays 5 s
  EXPECT_EQ(pc.text(1, 24, 20), pc.app->ui.legend[2].upper.substr(0, 20));
}

// F10 typed while the printer works: a form feed ends the page at once, the
// status lines say so, and nothing more is printed.
TEST(CodeplugPrintout, F10StopsAfterTheCurrentCharacter) {
  VirtualPc pc;
  tse_with_systems_1_and_3(pc);
  pc.display.recording = true;
  pc.printer.on_send = [&](std::size_t sent) {
    if (sent == 700) pc.keys.push({0, scan::f10});
    if (sent == 400) pc.keys.push({'x', 0});  // any other key is thrown away
  };
  auto r = pc.run_fn([](App& app) { report::print_codeplug(app); });
  EXPECT_TRUE(r.program_returned);
  ASSERT_EQ(pc.printer.jobs.size(), 1u);
  const std::string& job = pc.printer.jobs[0];
  ASSERT_EQ(job.size(), 701u);
  EXPECT_EQ(job.back(), '\f');
  EXPECT_EQ(job.substr(0, 700),
            printer_fixture::to_bytes(expected("tse_systems_1_3.txt")).substr(0, 700));
  EXPECT_TRUE(pc.printer.aborted[0]);
  EXPECT_EQ(pc.app->ui.print.printer_status, 2);
  bool aborting = false, aborted = false;
  for (const auto& f : pc.display.frames) {
    if (f.text(41, 3, 29) == "Aborting Print,  Plese Wait..") aborting = true;
    if (f.text(41, 1, 14) == "Print Aborted!") aborted = true;
  }
  EXPECT_TRUE(aborting);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(pc.beeps(), 1);
}

// A refused character ends the printout at the next one, line ends and form
// feeds included; the report names the paper when that bit is set.
TEST(CodeplugPrintout, PrinterFailuresEndThePrintout) {
  struct Case {
    long paper_for;
    long time_out_at;
    bool offline;
    std::size_t printed;
    int status;
    const char* report;
  } cases[] = {
      {-1, -1, true, 0, 0x08, "Print Aborted!"},
      {1500, -1, false, 1500, 0x28, "Printer Out of Paper. Print Aborted."},
      // The last character of the first line times out once: the line end
      // after it must not carry on as if it had printed.
      {-1, 76, false, 76, 0x01, "Print Aborted!"},
  };
  for (const Case& c : cases) {
    VirtualPc pc;
    tse_with_systems_1_and_3(pc);
    pc.display.recording = true;
    pc.printer.offline = c.offline;
    pc.printer.paper_for = c.paper_for;
    pc.printer.time_out_at = c.time_out_at;
    auto r = pc.run_fn([](App& app) { report::print_codeplug(app); });
    EXPECT_TRUE(r.program_returned);
    EXPECT_EQ(pc.printer.printed.size(), c.printed) << c.report;
    EXPECT_EQ(pc.printer.printed,
              printer_fixture::to_bytes(expected("tse_systems_1_3.txt")).substr(0, c.printed));
    EXPECT_EQ(pc.printer.refused, c.offline ? 0 : 1) << "nothing is sent after the refusal";
    EXPECT_EQ(pc.app->ui.print.printer_status, c.status);
    bool reported = false;
    for (const auto& f : pc.display.frames)
      if (f.text(41, 1, 40).find(c.report) == 0) reported = true;
    EXPECT_TRUE(reported) << c.report;
  }
}

// Main menu F5 after reading the simulated radio: its three systems print
// on seven pages.
TEST(CodeplugPrintout, MainMenuF5PrintsTheCodeplugRead) {
  VirtualPc pc;
  pc.keys.keys(" ").fn(3).fn(2).fn(10).fn(5).checkpoint([&] {
    ASSERT_EQ(pc.printer.jobs.size(), 1u) << pc.dump();
    const std::string& job = pc.printer.jobs[0];
    EXPECT_EQ(std::count(job.begin(), job.end(), '\f'), 8);
    auto text = printer_fixture::as_text(job);
    EXPECT_NE(text.find("Model Number.................................. R40TSE2260_V\n"),
              std::string::npos);
    EXPECT_NE(text.find("Codeplug obtained from........................ Radio\n"),
              std::string::npos);
    EXPECT_EQ(pc.text(2, 5, 9), "MAIN MENU");
  });
  pc.run();
}
