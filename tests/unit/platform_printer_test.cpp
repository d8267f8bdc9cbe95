// The printers of the machine: one file per job in a directory, the lp
// command, a printer device; and the choice on the command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/options.hpp"
#include "harness.hpp"
#include "platform/posix/printer_posix.hpp"
#include "platform/virtual/virtual_clock.hpp"
#include "ui/printing.hpp"
#include "ui/ui.hpp"

namespace fs = std::filesystem;
using platform::PrinterChoice;
namespace lpt = platform::lpt;
using testing_support::TempDir;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

void send_all(platform::Printer& p, std::string_view s) {
  for (char c : s) EXPECT_EQ(p.send(static_cast<uint8_t>(c)) & lpt::fault_mask, 0);
}

// PATH with a directory of our own in front, for the stand-in lp.
class PathFront {
 public:
  explicit PathFront(const fs::path& dir) : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    ::setenv("PATH", (dir.string() + ":" + old_).c_str(), 1);
  }
  ~PathFront() { ::setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

void write_script(const fs::path& p, const std::string& body) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "#!/bin/sh\n" << body;
  fs::permissions(p, fs::perms::owner_all);
}

}  // namespace

TEST(PrinterOption, Choices) {
  struct {
    const char* text;
    bool ok;
    PrinterChoice::Kind kind;
    const char* where;
  } cases[] = {
      {"dir:PRINT", true, PrinterChoice::Kind::dir, "PRINT"},
      {"dir:/tmp/out dir", true, PrinterChoice::Kind::dir, "/tmp/out dir"},
      {"lp", true, PrinterChoice::Kind::lp, ""},
      {"lp:office_2.floor-A", true, PrinterChoice::Kind::lp, "office_2.floor-A"},
      {"dev:/dev/usb/lp0", true, PrinterChoice::Kind::dev, "/dev/usb/lp0"},
      {"lp:-oraw", false, {}, ""},  // would read as an option of lp
      {"lp:a b", false, {}, ""},
      {"lp:x;rm -rf ~", false, {}, ""},
      {"lp:", false, {}, ""},
      {"dir:", false, {}, ""},
      {"dev:", false, {}, ""},
      {"file:x", false, {}, ""},
      {"", false, {}, ""},
  };
  for (const auto& c : cases) {
    PrinterChoice choice;
    std::string error;
    EXPECT_EQ(platform::parse_printer_choice(c.text, choice, error), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(choice.kind, c.kind) << c.text;
      EXPECT_EQ(choice.where, c.where) << c.text;
    } else {
      EXPECT_FALSE(error.empty()) << c.text;
    }
  }
}

TEST(PrinterOption, OnTheCommandLine) {
  app::Options o;
  std::string error;
  EXPECT_EQ(o.printer.kind, PrinterChoice::Kind::dir);
  EXPECT_EQ(o.printer.where, "PRINT");
  ASSERT_TRUE(app::parse_options({"--printer", "dev:/dev/usb/lp0"}, o, error)) << error;
  EXPECT_EQ(o.printer.kind, PrinterChoice::Kind::dev);
  EXPECT_EQ(o.printer.where, "/dev/usb/lp0");
  EXPECT_FALSE(app::parse_options({"--printer", "lp:two words"}, o, error));
  EXPECT_FALSE(app::parse_options({"--printer"}, o, error));
}

TEST(DirPrinter, EachJobIsOneFileThatAppearsWhenItEnds) {
  TempDir t;
  platform::VirtualClock clock;  // 2026-12-22 09:30:01
  platform::DirPrinter p(clock, (t.path() / "PRINT").string());
  EXPECT_EQ(p.status(), lpt::ready);  // the missing directory is made
  ASSERT_TRUE(fs::is_directory(t.path() / "PRINT"));
  EXPECT_EQ(p.end_job(false), lpt::ready);  // nothing sent: no job, no file
  EXPECT_TRUE(names_in(t.path() / "PRINT").empty());

  const std::string page = "line one\r\nline two\r\n\f";
  send_all(p, page);
  // Under way: only a hidden temporary file, never a half job under a job's name.
  auto during = names_in(t.path() / "PRINT");
  ASSERT_EQ(during.size(), 1u);
  EXPECT_EQ(during[0][0], '.');
  EXPECT_EQ(p.end_job(false), lpt::ready);
  EXPECT_EQ(names_in(t.path() / "PRINT"), std::vector<std::string>{"20261222-093001.prn"});
  EXPECT_EQ(slurp(t.path() / "PRINT" / "20261222-093001.prn"), page);

  // A second job in the same second keeps the first; an aborted one keeps
  // what was sent, as paper would.
  send_all(p, "half a li");
  EXPECT_EQ(p.end_job(true), lpt::ready);
  EXPECT_EQ(names_in(t.path() / "PRINT"),
            (std::vector<std::string>{"20261222-093001-2.prn", "20261222-093001.prn"}));
  EXPECT_EQ(slurp(t.path() / "PRINT" / "20261222-093001-2.prn"), "half a li");
  EXPECT_EQ(slurp(t.path() / "PRINT" / "20261222-093001.prn"), page);
}

TEST(DirPrinter, ADirectoryThatCannotBeWrittenIsNotReady) {
  TempDir t;
  std::ofstream(t.path() / "afile") << "x";
  platform::VirtualClock clock;
  platform::DirPrinter p(clock, (t.path() / "afile" / "PRINT").string());
  EXPECT_NE(p.status() & lpt::fault_mask, 0);
  EXPECT_EQ(p.status() & lpt::selected, 0);
  EXPECT_NE(p.reason().find("Not a directory"), std::string::npos) << p.reason();
  EXPECT_NE(p.send('A') & lpt::fault_mask, 0);
  EXPECT_NE(p.end_job(false) & lpt::fault_mask, 0);
}

// A job the disk could not take whole is no printout: after "Print Aborted!"
// nothing of it is left, not even an empty file.
TEST(DirPrinter, AJobThatFailsOnTheWayLeavesNoFile) {
  TempDir t;
  const fs::path dir = t.path() / "PRINT";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{100, 100};  // the disk fills after 100 bytes
    ::setrlimit(RLIMIT_FSIZE, &lim);
    platform::VirtualClock clock;
    platform::DirPrinter p(clock, dir.string());
    int failed_at = 0;
    for (int i = 1; i <= 10000 && !failed_at; ++i)
      if (p.send('x') & lpt::fault_mask) failed_at = i;
    const bool ended_failed = (p.end_job(false) & lpt::fault_mask) != 0;
    ::_exit(failed_at > 0 && ended_failed ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the job did not fail";
  EXPECT_TRUE(names_in(dir).empty()) << names_in(dir).front();
}

TEST(DevPrinter, FifoWithoutAReaderIsNotReadyAndWithOneGetsTheBytes) {
  TempDir t;
  const fs::path fifo = t.path() / "lp0";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  platform::RealClock clock;
  platform::DevPrinter p(clock, fifo.string());
  EXPECT_NE(p.status() & lpt::fault_mask, 0);
  EXPECT_NE(p.reason().find("No such device or address"), std::string::npos) << p.reason();

  int rd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(rd, 0);
  EXPECT_EQ(p.status(), lpt::ready);
  const std::string job = "ABC\r\nDEF\r\n\f";
  send_all(p, job);
  EXPECT_EQ(p.end_job(false), lpt::ready);
  char buf[64];
  ssize_t n = ::read(rd, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0), job);
  ::close(rd);
}

TEST(DevPrinter, APrinterThatTakesNothingTimesOut) {
  TempDir t;
  const fs::path fifo = t.path() / "lp0";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int rd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // never read: the pipe fills
  ASSERT_GE(rd, 0);
  platform::RealClock clock;
  platform::DevPrinter p(clock, fifo.string());
  p.limit_us = 200'000;
  uint8_t s = 0;
  std::size_t sent = 0;
  for (; sent < 1'000'000 && !(s & lpt::fault_mask); ++sent) s = p.send(sent % 80 ? 'x' : '\n');
  EXPECT_EQ(s & lpt::fault_mask, lpt::timeout);
  EXPECT_LT(sent, 1'000'000u);
  EXPECT_EQ(p.send('y') & lpt::fault_mask, lpt::timeout);  // stays failed for this job
  EXPECT_EQ(p.end_job(false) & lpt::fault_mask, lpt::timeout);
  ::close(rd);
}

TEST(DevPrinter, ATerminalLineGetsTheBytesUntranslated) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  platform::RealClock clock;
  platform::DevPrinter p(clock, name);
  const std::string job = "A\nB\r\n\f";  // a bare LF must not become CR LF
  EXPECT_EQ(p.status(), lpt::ready);
  send_all(p, job);
  EXPECT_EQ(p.end_job(false), lpt::ready);
  std::string got;
  char buf[64];
  while (got.size() < job.size()) {
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(got, job);
  ::close(slave);
  ::close(master);
}

// A CUPS stand-in in front of PATH: lp keeps its arguments and input and
// names a request; lpstat keeps its arguments and answers with the script
// given.
struct LpStandIn {
  TempDir t;
  PathFront path{t.path()};
  explicit LpStandIn(
      const std::string& lpstat = "echo 'printer office is idle.  enabled since Fri 25 Dec 2026'") {
    write_script(t.path() / "lp", "printf '%s\\n' \"$@\" > \"" + (t.path() / "args").string() +
                                      "\"\ncat > \"" + (t.path() / "input").string() + "\"\n" +
                                      "echo 'request id is office-7 (1 file(s))'\n");
    write_script(t.path() / "lpstat", "printf '%s\\n' \"$@\" > \"" +
                                          (t.path() / "lpstat-args").string() + "\"\n" + lpstat +
                                          "\n");
  }
  std::string file(const char* name) const { return slurp(t.path() / name); }
};

TEST(LpPrinter, TheJobGoesToLpWhenItEndsWithItsTitle) {
  LpStandIn cups;
  platform::VirtualClock clock;
  platform::LpPrinter p(clock, "office");
  EXPECT_EQ(p.status(), lpt::ready);
  p.set_job_title("KVR-350/S codeplug 473CFR0815A001");
  send_all(p, "first");
  EXPECT_FALSE(fs::exists(cups.t.path() / "input"));  // nothing until the job ends
  send_all(p, " page\r\n\f");
  EXPECT_EQ(p.end_job(false), lpt::ready);
  EXPECT_EQ(cups.file("args"), "-d\noffice\n-t\nKVR-350/S codeplug 473CFR0815A001\n");
  EXPECT_EQ(cups.file("input"), "first page\r\n\f");
  EXPECT_EQ(p.last_request(), "office-7");
  EXPECT_EQ(cups.file("lpstat-args"), "-p\noffice\n");

  // A job stopped with F10 has printed nothing yet, and is not handed over.
  fs::remove(cups.t.path() / "input");
  send_all(p, "stopped");
  EXPECT_EQ(p.end_job(true), lpt::ready);
  EXPECT_FALSE(fs::exists(cups.t.path() / "input"));
}

// The printout begins every page with a form feed; the first one would be
// a blank sheet on a queue that starts each job on a new one.
TEST(LpPrinter, AFormFeedThatBeginsAJobIsNotSent) {
  LpStandIn cups;
  platform::VirtualClock clock;
  platform::LpPrinter p(clock, "");
  send_all(p, "\fpage 1\r\n\fpage 2\f");
  EXPECT_EQ(p.end_job(false), lpt::ready);
  EXPECT_EQ(cups.file("input"), "page 1\r\n\fpage 2\f");
  EXPECT_EQ(cups.file("args"), "\n");  // the default destination, no title
  // The next job begins afresh: only its first form feed is dropped.
  send_all(p, "\f\f");
  EXPECT_EQ(p.end_job(false), lpt::ready);
  EXPECT_EQ(cups.file("input"), "\f");
  fs::remove(cups.t.path() / "input");
  send_all(p, "\f");  // nothing else: no job at all
  EXPECT_EQ(p.end_job(false), lpt::ready);
  EXPECT_FALSE(fs::exists(cups.t.path() / "input"));
}

// lp takes the job onto a stopped queue: it waits there and nothing is
// printed, which is no "Print Complete!".  The request is named with
// lpstat's words; a queue that prints, or an lpstat that cannot say, leaves
// the job as lp took it.
TEST(LpPrinter, AJobHeldOnAStoppedQueueIsAFailedPrintWithLpstatsWords) {
  struct {
    const char* lpstat;
    uint8_t fault;
    const char* reason;
  } cases[] = {
      {"printf 'printer office disabled since Fri 25 Dec 2026 09:12:01 AM UTC -\\n\\tPaused\\n'",
       lpt::io_error, "Held as office-7: printer office disabled - Paused"},
      {"echo 'printer office disabled since Fri 25 Dec 2026 09:12:01 AM UTC -'", lpt::io_error,
       "Held as office-7: printer office disabled"},
      {"echo 'printer office now printing office-6.  enabled since Fri 25 Dec 2026'", 0, ""},
      {"echo 'lpstat: No destinations added.' >&2; exit 1", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lpstat);
    LpStandIn cups(c.lpstat);
    platform::VirtualClock clock;
    platform::LpPrinter p(clock, "");
    send_all(p, "x\r\n\f");
    EXPECT_EQ(p.end_job(false) & lpt::fault_mask, c.fault);
    EXPECT_EQ(p.reason(), c.reason);
    EXPECT_EQ(p.last_request(), "office-7");
    EXPECT_EQ(cups.file("lpstat-args"), "-p\noffice\n");  // the queue of the request
  }
}

TEST(LpPrinter, FailingOrMissingLpIsAFailedJobWithItsReason) {
  TempDir t;
  write_script(t.path() / "lp",
               "cat > /dev/null\necho 'lp: Error - The printer or class does not exist.' >&2\n"
               "exit 1\n");
  PathFront path(t.path());
  platform::VirtualClock clock;
  platform::LpPrinter failing(clock, "");
  send_all(failing, "x\r\n\f");
  EXPECT_EQ(failing.end_job(false) & lpt::fault_mask, lpt::io_error);
  EXPECT_EQ(failing.reason(), "lp: Error - The printer or class does not exist.");

  platform::LpPrinter missing(clock, "", "kvr350-no-such-lp");
  send_all(missing, "x");
  EXPECT_EQ(missing.end_job(false) & lpt::fault_mask, lpt::io_error);
  EXPECT_EQ(missing.reason(), "lp: command not found");
}

namespace {
// A screen print of a screen titled TEST on printer p; the frames shown.
std::vector<platform::Screen> screen_print_frames(testing_support::VirtualPc& pc,
                                                  platform::Printer& p) {
  pc.machine.printer = &p;
  pc.display.recording = true;
  pc.run_fn([](App& app) {
    app.ui.screen_title = "TEST";
    ui::print_screen_text(app.ui, {"R01.00.01", "", "", ""}, true, true, true, 1, 1, 5);
  });
  return pc.display.frames;
}
}  // namespace

// On the screen: the print ran, lp refused it: "Print Aborted!" with lp's
// reason on the status lines.
TEST(LpPrinter, RefusalIsReportedWithTheReasonOnTheStatusLines) {
  testing_support::VirtualPc pc;
  write_script(
      pc.home() / "bin" / "lp",
      "cat > /dev/null\necho 'lp: Error - no default destination available.' >&2\nexit 1\n");
  PathFront path(pc.home() / "bin");
  platform::LpPrinter lp(pc.clock, "");
  bool seen = false;
  for (const auto& f : screen_print_frames(pc, lp)) {
    if (f.text(41, 1, 14) == "Print Aborted!" &&
        f.text(41, 3, 38) == "lp: Error - no default destination    " &&
        f.text(41, 4, 20) == "available.          ")
      seen = true;
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(pc.beeps(), 1);
}

// On the screen: a job left on a stopped queue is not "Print Complete!";
// the status lines say where it waits and why.
TEST(LpPrinter, HeldJobIsReportedOnTheStatusLines) {
  LpStandIn cups(
      "printf 'printer office disabled since Fri 25 Dec 2026 09:12:01 AM UTC -\\n"
      "\\tPaused\\n'");
  testing_support::VirtualPc pc;
  platform::LpPrinter lp(pc.clock, "office");
  auto trim = [](std::string t) { return t.erase(t.find_last_not_of(' ') + 1); };
  bool seen = false;
  for (const auto& f : screen_print_frames(pc, lp))
    if (f.text(41, 1, 14) == "Print Aborted!" &&
        trim(f.text(41, 3, 38)) + " " + trim(f.text(41, 4, 38)) ==
            "Held as office-7: printer office disabled - Paused")
      seen = true;
  EXPECT_TRUE(seen);
  EXPECT_EQ(lp.last_request(), "office-7");
  EXPECT_EQ(cups.file("args"), "-d\noffice\n-t\nTEST\n");
}
