// The radio's commands against the simulated radio on the virtual clock: read into an archive
// and checked, a radio left keyed, the radio's faults, damaged reads, standard output and
// input, and an output that cannot be written.
#include "cli/cli.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "cli/report.hpp"
#include "cli_fixture.hpp"
#include "cli_test_support.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/packer.hpp"
#include "codeplug_fixture.hpp"
#include "harness.hpp"
#include "radio/bus_driver.hpp"
#include "sim/default_codeplug.hpp"
#include "sim/setup.hpp"
#include "wire/opcodes.hpp"

using testing_support::VirtualPc;
using namespace cli_test;
namespace fs = std::filesystem;
namespace L = codeplug::layout;

// ---- read and check --------------------------------------------------------

TEST(CliRead, ReadsTheRadioIntoAnArchiveThatPassesCheck) {
  CliPc c;
  const Outcome r = c.run({"read", c.path("radio.cpl")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Compared with the simulated radio's own memory and not with a constant, so the test holds for
  // whatever codeplug the radio starts with.
  EXPECT_EQ(c.read("radio.cpl"), c.radio_memory());
  EXPECT_EQ(fs::file_size(c.path("radio.cpl")), 512u);
  EXPECT_EQ(lines(r.out), 1);
  EXPECT_NE(r.out.find("R40TSE2260_V, serial 473CFR0815A001"), std::string::npos) << r.out;

  const Outcome k = c.run({"check", c.path("radio.cpl")});
  EXPECT_EQ(k.status, 0) << k.out;
  // The whole output is compared: one line per file, beginning with the path exactly as it was
  // given on the command line.
  EXPECT_EQ(k.out, c.path("radio.cpl") + ": ok (R40TSE2260_V, serial 473CFR0815A001)\n");
}

// A command run after one that left the radio keyed says so, and its first
// frame on the bus is the dekey.
TEST(CliRead, ARadioLeftKeyedIsDekeyedFirst) {
  CliPc c;
  c.write_text("TXKEYED.DTA", "keyed\r\n");
  const Outcome r = c.run({"read", c.path("radio.cpl")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("an earlier run left the radio keyed"), std::string::npos) << r.err;
  const auto& log = c.pc.radio->commands();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0].opcode, 0x5E);
  EXPECT_EQ(log[1].opcode, 0x5A);
  EXPECT_FALSE(fs::exists(c.path("TXKEYED.DTA")));
  EXPECT_EQ(c.read("radio.cpl"), c.radio_memory());
}

// The dekey goes out before anything else, even for a command that then fails without the
// radio; one the radio does not answer keeps the marker and says so.
TEST(CliRead, ARadioLeftKeyedIsDekeyedBeforeAnythingElse) {
  for (const bool answers : {true, false}) {
    SCOPED_TRACE(answers ? "answers" : "does not answer");
    CliPc c;
    c.write_text("TXKEYED.DTA", "keyed\r\n");
    if (!answers) c.pc.radio->inject({.fault = sim::Fault::no_response, .opcode = 0x5A});
    const Outcome r = c.run({"program", c.path("missing.cpl"), "--yes"});
    EXPECT_EQ(r.status, 1);
    const auto& log = c.pc.radio->commands();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].opcode, 0x5E);
    EXPECT_EQ(log[1].opcode, 0x5A);
    EXPECT_EQ(fs::exists(c.path("TXKEYED.DTA")), !answers);
    EXPECT_EQ(r.err.find("it is dekeyed now") != std::string::npos, answers) << r.err;
    EXPECT_EQ(r.err.find("the dekey was not answered (no response") != std::string::npos, !answers)
        << r.err;
  }
}

TEST(CliRead, ReplacesAnExistingFileWhole) {
  CliPc c;
  std::ofstream(c.path("old.cpl")) << "an older archive";
  ASSERT_EQ(c.run({"read", c.path("old.cpl")}).status, 0);
  EXPECT_EQ(c.read("old.cpl"), c.radio_memory());
  // The archive is expected to replace the old file without a leftover beside it; any name
  // containing ".$" in the home would be such a temporary file.
  for (const std::string& f : files_in(c.pc.home()))
    EXPECT_EQ(f.find(".$"), std::string::npos) << "temporary file left: " << f;
}

// Every fault the simulated radio can have on the bus ends the read with the
// reason in one line, and no file, whole or partial, is left.
TEST(CliRead, EachRadioFaultFailsWithItsReasonAndLeavesNoFile) {
  struct Case {
    sim::Fault fault;
    int code;
  };
  // Codes need not be distinct: a broken echo and a framing error are both reported as a
  // collision. The name looked for in the message is taken from the code, so the table holds no
  // message text.
  const Case cases[] = {{sim::Fault::parity_error, radio::rib_parity},
                        {sim::Fault::no_response, radio::rib_no_response},
                        {sim::Fault::slow_gap, radio::rib_gap},
                        {sim::Fault::bad_checksum, radio::rib_checksum},
                        {sim::Fault::no_echo, radio::rib_no_echo},
                        {sim::Fault::broken_echo, radio::rib_collision},
                        {sim::Fault::bus_busy, radio::rib_busy},
                        {sim::Fault::nack, radio::rib_nack},
                        {sim::Fault::framing_error, radio::rib_collision}};
  for (const Case& k : cases) {
    for (int after : {0, 5}) {  // on the identity, and in the middle of the blocks
      SCOPED_TRACE("fault " + std::to_string(static_cast<int>(k.fault)) + " after " +
                   std::to_string(after));
      // A new program and radio for each combination, so a fault that was injected but not used up
      // cannot reach the next case.
      CliPc c;
      // The whole home is listed before and after. That catches a temporary file under any name,
      // which a check for radio.cpl alone would miss.
      const auto before = files_in(c.pc.home());
      c.pc.radio->inject({.fault = k.fault, .after = after});
      const Outcome r = c.run({"read", c.path("radio.cpl")});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(lines(r.err), 1) << r.err;
      EXPECT_NE(r.err.find(radio::result_name(k.code)), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("on port 1, simulated radio"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(files_in(c.pc.home()), before);
    }
  }
}

// A target that is not a regular file, or a directory that cannot take
// one, is refused before the radio is read, and is left as it was.
TEST(CliRead, ATargetThatIsNotARegularFileIsRefusedBeforeReading) {
  CliPc c;
  const fs::path fifo = c.pc.home() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // A device of its own (the null device's numbers), so that a fault here
  // cannot replace the system's /dev/null; without the right to make one,
  // the system's is looked at through a link only.
  const fs::path device = c.pc.home() / "null";
  // Making a device node normally needs privileges. Failure is accepted here: own_device then
  // drops the direct device case and points the link at the system's device.
  const bool own_device = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  fs::create_directory(c.pc.home() / "dir");
  fs::create_symlink(fifo, c.pc.home() / "to-fifo");
  fs::create_symlink(own_device ? device : fs::path("/dev/null"), c.pc.home() / "to-device");
  struct Case {
    std::string target, reason;
  };
  std::vector<Case> cases = {
      {fifo.string(), "it is not a regular file"},
      {c.path("to-fifo"), "it is not a regular file"},
      {c.path("to-device"), "it is not a regular file"},
      {c.path("dir"), "it is a directory"},
      {c.path("missing/radio.cpl"), "no such directory " + c.path("missing")},
  };
  if (own_device) cases.push_back({device.string(), "it is not a regular file"});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.target);
    // The log is cleared for each target, so the empty command list below speaks for this run
    // alone.
    c.pc.radio->clear_log();
    const Outcome r = c.run({"read", k.target});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kvr350 read: cannot write " + k.target + ": " + k.reason +
                         "; the radio was not read\n");
    EXPECT_TRUE(c.pc.radio->commands().empty());
  }
  struct stat st {};
  // lstat looks at the entry itself and does not follow links. Had the command renamed a new
  // archive over the FIFO, the type seen here would be a regular file.
  EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  if (own_device) {
    EXPECT_TRUE(::lstat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode));
  }
  // The links must still be links: writing by rename onto the link's own name would have replaced
  // the link and left its target alone.
  EXPECT_TRUE(fs::is_symlink(c.pc.home() / "to-fifo"));
  EXPECT_TRUE(fs::is_symlink(c.pc.home() / "to-device"));
  EXPECT_TRUE(fs::is_empty(c.pc.home() / "dir"));
}

// A radio whose codeplug fails a block checksum is read again, every block
// confirmed, and then refused, naming the block; no file is written.
TEST(CliRead, ADamagedReadIsReadAgainThenRefusedWithNoFile) {
  const struct Case {
    uint16_t checksum_at;
    const char* part;
  } cases[] = {
      {L::radio_config.checksum(), "the radio configuration block"},
      {static_cast<uint16_t>(L::system_block_at(2) + L::sys::part_a.checksum()), "system 2"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.part);
    CliPc c;
    // XOR with a nonzero value always changes the byte, so the stored checksum is wrong whatever
    // it was. The change is made in the radio's memory, which is why a second read finds the same
    // damage.
    c.pc.radio->memory()[k.checksum_at] ^= 0x5A;
    const Outcome r = c.run({"read", c.path("radio.cpl")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("kvr350 read: the checksum of ") + k.part +
                         " fails in two reads of the radio; no file written\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(c.path("radio.cpl")));
    EXPECT_EQ(c.pc.radio->count(wire::opcode::pass_open), 2) << "read twice";
  }
}

// "-": the codeplug read goes to standard output (what was read is told on
// the other stream); show, check and diff take an archive from standard
// input.
TEST(CliRead, ADashIsStandardOutputAndStandardInput) {
  CliPc c;
  const Outcome r = c.run({"read", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  const codeplug::Image mem = c.radio_memory();
  // Byte for byte the image and nothing more: one line of report mixed into this stream would
  // spoil an archive sent through a pipe.
  EXPECT_EQ(r.out, std::string(mem.begin(), mem.end()));
  EXPECT_NE(r.err.find("standard output: R40TSE2260_V, serial 473CFR0815A001"), std::string::npos)
      << r.err;

  // The fixture builds a new input stream from this text for every run, so check, show and diff
  // below each read the same archive from its start.
  c.input = r.out;
  const Outcome k = c.run({"check", "-"});
  EXPECT_EQ(k.status, 0) << k.out;
  EXPECT_EQ(k.out, "-: ok (R40TSE2260_V, serial 473CFR0815A001)\n");
  const Outcome shown = c.run({"show", "-"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("Serial Number................................. 473CFR0815A001"),
            std::string::npos);
  c.write("same.cpl", mem);
  EXPECT_EQ(c.run({"diff", "-", c.path("same.cpl")}).status, 0);

  c.input = std::string(100, 'x');
  const Outcome short_input = c.run({"show", "-"});
  EXPECT_EQ(short_input.status, 1);
  EXPECT_EQ(short_input.err,
            "kvr350 show: standard input: not an archive file (100 bytes; an archive holds 512)\n");
}

// Output that cannot be written is a failure with the reason, whatever the
// command had to say.
TEST(CliOutput, AnOutputThatCannotBeWrittenFailsTheCommand) {
  // With no buffer of its own, every character written goes to overflow(), and returning eof marks
  // the stream as bad. errno is set as a full disk would set it, since the reason the command
  // tells is expected to be the system's text for it.
  struct Refusing : std::streambuf {
    int overflow(int) override {
      errno = ENOSPC;
      return traits_type::eof();
    }
  };
  CliPc c;
  c.write("a.cpl", sim::default_codeplug(5));
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"show", c.path("a.cpl")},
                                             {"show", "--json", c.path("a.cpl")},
                                             {"check", c.path("a.cpl")},
                                             {"read", "-"}}) {
    SCOPED_TRACE(args[0]);
    Refusing buf;
    std::ostream out(&buf);
    std::ostringstream err;
    // Built by hand because the fixture's run() writes to string streams, which accept everything.
    // The input pointer is null: none of these commands names standard input.
    cli::Io io{out, err, nullptr, false, false};
    EXPECT_EQ(cli::run(*c.pc.app, args, io), 1);
    EXPECT_NE(err.str().find("No space left on device"), std::string::npos) << err.str();
  }
}

// A failed command's line ends with what the screen's communication error window advises, and
// names --bus-latency when an adapter or a pseudo-terminal may hold the echoes back.
TEST(CliRead, TheFailureLineEndsWithTheWindowsAdviceAndTheLatencyHintWhereItHelps) {
  const std::string power =
      "Check that the RIB power cord is plugged in and the RIB-to-computer cable is "
      "connected.Check that the radio is turned on.";
  const struct {
    sim::Fault fault;
    bool adapter;
    std::string advice;
    bool hint;
  } cases[] = {
      {sim::Fault::no_response, false,
       "Check that the radio is turned on and the RIB-to-radio cable is connected.", false},
      {sim::Fault::no_response, true,
       "Check that the radio is turned on and the RIB-to-radio cable is connected.", false},
      {sim::Fault::no_echo, false, power, false},
      {sim::Fault::no_echo, true, power, true},
      {sim::Fault::broken_echo, false, "Try your last command again.", false},
      {sim::Fault::broken_echo, true, "Try your last command again.", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(k.fault)) + (k.adapter ? " adapter" : ""));
    CliPc c;
    if (k.adapter) c.pc.line->latency_allowance = 20'000;
    c.pc.radio->inject({.fault = k.fault});
    const Outcome r = c.run({"read", c.path("radio.cpl")});
    EXPECT_EQ(r.status, 1);
    // One line, the advice whole after the reason.
    ASSERT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    const std::size_t at = r.err.find(" " + k.advice);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_LT(r.err.find("radio error"), at) << r.err;
    EXPECT_EQ(r.err.find("--bus-latency (now 20 ms)") != std::string::npos, k.hint) << r.err;
  }
  // A block write refused in the middle of program: the same advice at the end of its line.
  CliPc c;
  c.write("new.cpl", retimed(c.radio_memory()));
  c.pc.radio->inject({.fault = sim::Fault::no_response, .opcode = wire::opcode::write_memory});
  const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("). Check that the radio is turned on and the RIB-to-radio cable is "
                       "connected.\n"),
            std::string::npos)
      << r.err;
}
