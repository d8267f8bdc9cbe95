// What comes into the commands from outside: a text that is no codeplug text, control bytes of
// names, texts and the radio, a port that cannot be opened, a terminal as the output, and the
// signals around a programming pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "cli_fixture.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "codeplug_fixture.hpp"
#include "harness.hpp"
#include "platform/posix/serial_posix.hpp"
#include "platform/posix/shutdown.hpp"
#include "refused_port.hpp"
#include "sim/default_codeplug.hpp"
#include "wire/opcodes.hpp"

namespace fs = std::filesystem;

namespace {

using cli_fixture::Outcome;
using CliPc = cli_fixture::CommandPc;

bool has_raw_controls(const std::string& s) {
  for (char c : s)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || c == 0x7F) return true;
  return false;
}

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// Standard error that fires `when` once the text written to it contains `mark` (the progress
// bar of a pass drawn on a terminal tells where the pass is).
class WatchedBuf : public std::stringbuf {
 public:
  WatchedBuf(std::string mark, std::function<void()> when)
      : mark_(std::move(mark)), when_(std::move(when)) {}

 protected:
  int sync() override {
    check();
    return 0;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto r = std::stringbuf::xsputn(s, n);
    check();
    return r;
  }

 private:
  void check() {
    if (when_ && str().find(mark_) != std::string::npos) std::exchange(when_, nullptr)();
  }
  std::string mark_;
  std::function<void()> when_;
};

// A command run with a progress bar on standard error; the status of a program that a signal
// ended is 128 + the signal.
Outcome run_watched(CliPc& c, const std::vector<std::string>& args, const std::string& mark,
                    std::function<void()> when) {
  std::ostringstream out;
  WatchedBuf err_buf(mark, std::move(when));
  std::ostream err(&err_buf);
  std::istringstream in;
  cli::Io io{out, err, &in, false, true};
  int status = 0;
  try {
    status = cli::run(*c.pc.app, args, io);
  } catch (const testing_support::ProgramEnded& e) {
    status = e.status;
  }
  return {status, out.str(), err_buf.str()};
}

// The radio's own codeplug with another timeout: an archive program takes.
codeplug::Image edited_radio_codeplug(const CliPc& c) {
  return cli_fixture::edited(c.radio_memory(),
                             [](codeplug::State& cp) { cp.rdb[1].timeout_timer = 90; });
}

std::string exported_plan(CliPc& c) {
  c.write("plan.cpl", c.radio_memory());
  const Outcome r = c.run({"export", c.path("plan.cpl")});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

}  // namespace

// ---- apply: the text first ---------------------------------------------------------------

// A text that is no codeplug text is refused before the radio is read, and FLEET.LOG has no
// line for a radio that was never read.
TEST(CliApplyText, ATextThatIsNoCodeplugTextCostsNoRadioRead) {
  const std::pair<const char*, const char*> cases[] = {
      {"not YAML", "systems: {1: [\n"},
      {"not a map", "- format\n- systems\n"},
      {"no format", "systems: {}\n"},
      {"another format", "format: something/2\n"},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    CliPc c;
    c.write_text("plan.yaml", text);
    c.pc.radio->clear_log();
    const Outcome r = c.run({"apply", c.path("plan.yaml"), "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is not a codeplug text; no radio was read"), std::string::npos) << r.err;
    EXPECT_TRUE(c.pc.radio->commands().empty());
    EXPECT_FALSE(fs::exists(c.pc.drive('B') / "FLEET.LOG"));
  }
}

// A home whose drive B (the folder FLEET.LOG goes to) is missing stops apply before the radio,
// naming the folder the drive stands for.
TEST(CliApplyText, AMissingDriveNamesItsFolderBeforeTheRadio) {
  CliPc c;
  c.write_text("plan.yaml", "format: kvr350-codeplug/1\n");
  fs::remove_all(c.pc.drive('B'));
  c.pc.radio->clear_log();
  const Outcome r = c.run({"apply", c.path("plan.yaml"), "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("cannot add to B:FLEET.LOG: Device Offline (drive B: is the folder " +
                       c.pc.drive('B').string() + ", which is not there); no radio was read"),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(c.pc.radio->commands().empty());
}

// ---- control bytes -------------------------------------------------------------------------

// Control bytes of a file name and of a text's keys reach no message and no log line raw;
// FLEET.LOG keeps its five columns and one line per radio.  (The radio's and an archive's
// identity texts come through the codeplug's own decoding, which keeps letters and digits.)
TEST(CliControlBytes, AreShownEscapedInMessagesAndFleetLog) {
  CliPc c;
  const std::string plan = exported_plan(c);
  const std::string name = "pl\x1b]0;x\x07n\t.yaml";
  // A key of its own beside timeout_timer, at its indentation.
  const std::size_t at = plan.find("timeout_timer: 60");
  ASSERT_NE(at, std::string::npos);
  const std::size_t line = plan.rfind('\n', at) + 1;
  c.write_text(name, plan.substr(0, line) + plan.substr(line, at - line) + "time\x1b[31mout: 1\n" +
                         plan.substr(line));

  const Outcome r = c.run({"apply", c.path(name), "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(has_raw_controls(r.err)) << r.err;
  EXPECT_NE(r.err.find("pl\\x1b]0;x\\x07n\\x09.yaml: systems.1.general.time\\x1b[31mout"),
            std::string::npos)
      << r.err;

  const std::string log = c.pc.read_file(c.pc.drive('B') / "FLEET.LOG");
  ASSERT_EQ(lines(log), 1) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\t'), 4) << log;
  EXPECT_NE(log.find("pl\\x1b]0;x\\x07n\\x09.yaml\trefused: systems.1.general.time\\x1b[31mout"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find_first_of("\x1b\x07"), std::string::npos) << log;
}

// ---- ports and the terminal ----------------------------------------------------------------

// A port that cannot be opened is named with its number and device, with what to do about it.
TEST(CliPorts, EveryRadioFailureNamesThePortAndItsDevice) {
  {
    CliPc c;
    platform::PosixSerial missing(c.pc.clock, "/nonexistent");
    c.pc.machine.serial[0] = &missing;
    const Outcome r = c.run({"read", c.path("a.cpl")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open port 1, /nonexistent: No such device"), std::string::npos)
        << r.err;
  }
  {
    CliPc c;
    testing_support::RefusedPort denied(
        "/dev/ttyUSB7", "Permission denied: join group dialout",
        "only group dialout may open it: sudo usermod -aG dialout $USER, then log in again");
    c.pc.machine.serial[0] = &denied;
    const Outcome r = c.run({"read", c.path("a.cpl")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot open port 1, /dev/ttyUSB7: Permission denied: join group "
                         "dialout (only group dialout may open it: sudo usermod -aG dialout "
                         "$USER, then log in again)"),
              std::string::npos)
        << r.err;
  }
}

// A binary codeplug is not written onto a terminal: refused before the radio is read.
TEST(CliPorts, ABinaryCodeplugIsNotWrittenToATerminal) {
  CliPc c;
  c.write("a.cpl", c.radio_memory());
  c.write_text("t.yaml", exported_plan(c));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"read", "-"},
        {"import", c.path("t.yaml"), "--onto", c.path("a.cpl"), "-o", "-"}}) {
    SCOPED_TRACE(args[0]);
    c.pc.radio->clear_log();
    std::ostringstream out, err;
    std::istringstream in;
    cli::Io io{out, err, &in, false, false, true};
    EXPECT_EQ(cli::run(*c.pc.app, args, io), 2);
    EXPECT_TRUE(out.str().empty());
    EXPECT_NE(err.str().find("refusing to write a binary codeplug to the terminal"),
              std::string::npos)
        << err.str();
    EXPECT_TRUE(c.pc.radio->commands().empty());
  }
}

// ---- signals around the programming pass ---------------------------------------------------

// Ctrl-C during the backup read, before the first write: the pass stops there, closed, the
// radio as it was, the status 130.
TEST(CliSignals, ASignalDuringTheBackupReadStopsBeforeTheFirstWrite) {
  CliPc c;
  const auto before = c.pc.radio->memory();
  c.write("new.cpl", edited_radio_codeplug(c));
  const Outcome r = run_watched(c, {"program", c.path("new.cpl"), "--yes"}, "backing up",
                                [] { platform::request_termination(SIGINT); });
  EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
  EXPECT_EQ(c.pc.radio->count(wire::opcode::write_memory), 0);
  EXPECT_EQ(c.pc.radio->memory(), before);
  EXPECT_FALSE(c.pc.radio->programming());
  EXPECT_EQ(c.pc.radio->commands().back().opcode, wire::opcode::pass_close);
}

// A signal during the writes lets the pass finish; the outcome and the backup are told as on
// a normal end, then the program ends with the signal's status.
TEST(CliSignals, ASignalDuringTheWritesTellsTheOutcomeThenEnds) {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    CliPc c;
    const codeplug::Image old = c.radio_memory();
    const codeplug::Image next = edited_radio_codeplug(c);
    c.write("new.cpl", next);
    const Outcome r = run_watched(c, {"program", c.path("new.cpl"), "--yes"}, "programming",
                                  [sig] { platform::request_termination(sig); });
    EXPECT_EQ(r.status, 128 + sig) << r.err;
    // Every block the archive changes went in before the program ended.
    const auto changed = cli_fixture::changed_blocks(old, next);
    EXPECT_FALSE(changed.empty());
    EXPECT_EQ(c.pc.radio->count(wire::opcode::write_memory), static_cast<int>(changed.size()));
    const codeplug::Image now = c.radio_memory();
    EXPECT_TRUE(std::equal(now.begin() + 0x030, now.begin() + 0x1C0, next.begin() + 0x030));
    EXPECT_NE(r.err.find("Finishing radio write. Please wait."), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kvr350 program: the radio's codeplug was kept in " +
                         c.path("BACKUP/473CFR0815A001_")),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.out.find(": programmed into R40TSE2260_V serial 473CFR0815A001 and verified; "
                         "backup " +
                         c.path("BACKUP/473CFR0815A001_")),
              std::string::npos)
        << r.out;
  }
}
