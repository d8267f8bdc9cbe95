// The subcommands against the simulated radio on the virtual clock: read
// and check, program with its confirmation and backup, the radio's faults,
// damaged archives, show in JSON against the screens themselves, diff, and
// usage errors.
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
namespace fs = std::filesystem;
namespace L = codeplug::layout;

namespace {

using cli_fixture::Outcome;
// A program with a simulated radio on port 1, run with a command line.
using CliPc = cli_fixture::CommandPc;

std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir).string());
  std::sort(out.begin(), out.end());
  return out;
}

int lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

using cli_fixture::edited;

// The radio's codeplug with system 1's timeout changed: an archive that
// programming writes into it (one the radio holds already is not written).
codeplug::Image retimed(const codeplug::Image& img) {
  return edited(img, [](codeplug::State& cp) { cp.rdb[1].timeout_timer = 90; });
}

// ---- A small JSON reader, enough for the documented forms -------------------

struct Json {
  enum Kind { null, boolean, number, string, array, object } kind = null;
  bool b = false;
  double n = 0;
  std::string s;
  std::vector<Json> items;
  std::vector<std::pair<std::string, Json>> members;
  const Json& operator[](const std::string& k) const {
    for (const auto& [key, v] : members)
      if (key == k) return v;
    throw std::out_of_range("no member " + k);
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& t) : t_(t) {}
  Json document() {
    Json v = value();
    space();
    if (i_ != t_.size()) throw std::runtime_error("text after the value");
    return v;
  }

 private:
  void space() {
    while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_;
  }
  char next() {
    space();
    if (i_ >= t_.size()) throw std::runtime_error("unexpected end");
    return t_[i_];
  }
  void expect(char c) {
    if (next() != c)
      throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(i_));
    ++i_;
  }
  std::string str() {
    expect('"');
    std::string s;
    while (i_ < t_.size() && t_[i_] != '"') {
      if (t_[i_] == '\\') {
        ++i_;
        if (t_[i_] == 'u') {
          s += static_cast<char>(std::stoi(t_.substr(i_ + 1, 4), nullptr, 16));
          i_ += 4;
        } else {
          s += t_[i_];
        }
      } else {
        s += t_[i_];
      }
      ++i_;
    }
    expect('"');
    return s;
  }
  Json value() {
    Json v;
    const char c = next();
    if (c == '{') {
      v.kind = Json::object;
      ++i_;
      if (next() == '}') return ++i_, v;
      for (;;) {
        std::string k = str();
        expect(':');
        v.members.emplace_back(std::move(k), value());
        if (next() == '}') return ++i_, v;
        expect(',');
      }
    }
    if (c == '[') {
      v.kind = Json::array;
      ++i_;
      if (next() == ']') return ++i_, v;
      for (;;) {
        v.items.push_back(value());
        if (next() == ']') return ++i_, v;
        expect(',');
      }
    }
    if (c == '"') {
      v.kind = Json::string;
      v.s = str();
      return v;
    }
    if (t_.compare(i_, 4, "true") == 0) return i_ += 4, v.kind = Json::boolean, v.b = true, v;
    if (t_.compare(i_, 5, "false") == 0) return i_ += 5, v.kind = Json::boolean, v;
    std::size_t used = 0;
    v.n = std::stod(t_.substr(i_), &used);
    v.kind = Json::number;
    i_ += used;
    return v;
  }
  const std::string& t_;
  std::size_t i_ = 0;
};

}  // namespace

// ---- read and check --------------------------------------------------------

TEST(CliRead, ReadsTheRadioIntoAnArchiveThatPassesCheck) {
  CliPc c;
  const Outcome r = c.run({"read", c.path("radio.cpl")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(c.read("radio.cpl"), c.radio_memory());
  EXPECT_EQ(fs::file_size(c.path("radio.cpl")), 512u);
  EXPECT_EQ(lines(r.out), 1);
  EXPECT_NE(r.out.find("R40TSE2260_V, serial 473CFR0815A001"), std::string::npos) << r.out;

  const Outcome k = c.run({"check", c.path("radio.cpl")});
  EXPECT_EQ(k.status, 0) << k.out;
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
      CliPc c;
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
    c.pc.radio->clear_log();
    const Outcome r = c.run({"read", k.target});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kvr350 read: cannot write " + k.target + ": " + k.reason +
                         "; the radio was not read\n");
    EXPECT_TRUE(c.pc.radio->commands().empty());
  }
  struct stat st {};
  EXPECT_TRUE(::lstat(fifo.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  if (own_device) {
    EXPECT_TRUE(::lstat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode));
  }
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
  EXPECT_EQ(r.out, std::string(mem.begin(), mem.end()));
  EXPECT_NE(r.err.find("standard output: R40TSE2260_V, serial 473CFR0815A001"), std::string::npos)
      << r.err;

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
    cli::Io io{out, err, nullptr, false, false};
    EXPECT_EQ(cli::run(*c.pc.app, args, io), 1);
    EXPECT_NE(err.str().find("No space left on device"), std::string::npos) << err.str();
  }
}

// ---- check -----------------------------------------------------------------

TEST(CliCheck, NamesTheDamagedPartOfEachArchive) {
  const codeplug::Image good = sim::default_codeplug(5);
  struct Case {
    const char* what;
    std::function<void(codeplug::Image&)> damage;
    const char* named;
  };
  const Case cases[] = {
      {"tracking", [](codeplug::Image& i) { i[3] = 'X'; }, "tracking header"},
      {"rcb", [](codeplug::Image& i) { codeplug_fixture::spoil(i, L::radio_config.checksum()); },
       "radio configuration block checksum"},
      {"mob", [](codeplug::Image& i) { codeplug_fixture::spoil(i, L::model_option.checksum()); },
       "model option block checksum"},
      {"korb", [](codeplug::Image& i) { codeplug_fixture::spoil(i, L::korb_table.checksum()); },
       "KORB mode table checksum"},
      {"system 2",
       [](codeplug::Image& i) {
         codeplug_fixture::spoil(i, L::system_block_at(2) + L::sys::part_a.checksum());
       },
       "system 2 part A checksum"},
      {"model",
       [](codeplug::Image& i) {
         i[L::model_code_at] = 9;
         codeplug::compute_checksums(i);
       },
       "model"},
  };
  CliPc c;
  std::vector<std::string> args = {"check", c.path("good.cpl")};
  c.write("good.cpl", good);
  for (const Case& k : cases) {
    codeplug::Image img = good;
    k.damage(img);
    c.write(k.what, img);
    args.push_back(c.path(k.what));
  }
  std::ofstream(c.path("short"), std::ios::binary) << std::string(100, 'x');
  std::ofstream(c.path("long"), std::ios::binary) << std::string(513, 'x');
  args.push_back(c.path("short"));
  args.push_back(c.path("long"));
  args.push_back(c.path("absent"));

  const Outcome r = c.run(args);
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> got;
  std::istringstream s(r.out);
  for (std::string line; std::getline(s, line);) got.push_back(line);
  ASSERT_EQ(got.size(), args.size() - 1) << r.out;
  EXPECT_EQ(got[0], c.path("good.cpl") + ": ok (R40TSE2260_V, serial 473CFR0815A001)");
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(got[i + 1], c.path(cases[i].what) + ": FAILED: " + cases[i].named);
  EXPECT_NE(got[7].find("FAILED: not an archive file (100 bytes"), std::string::npos) << got[7];
  EXPECT_NE(got[8].find("FAILED: not an archive file (more than 512"), std::string::npos);
  EXPECT_EQ(got[9], c.path("absent") + ": FAILED: File Not Found.");

  // One good file alone passes.
  EXPECT_EQ(c.run({"check", c.path("good.cpl")}).status, 0);

  // The same verdicts for a script: one object per file, in order.
  args.push_back("--json");
  const Outcome j = c.run(args);
  EXPECT_EQ(j.status, 1);
  const auto doc = nlohmann::json::parse(j.out);
  ASSERT_EQ(doc.size(), args.size() - 2) << j.out;
  EXPECT_EQ(doc[0]["file"], c.path("good.cpl"));
  EXPECT_EQ(doc[0]["ok"], true);
  EXPECT_EQ(doc[0]["serial"], "473CFR0815A001");
  EXPECT_TRUE(doc[0]["failed"].empty());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(doc[i + 1]["ok"], false);
    EXPECT_EQ(doc[i + 1]["failed"], nlohmann::json::array({cases[i].named})) << doc[i + 1];
  }
  EXPECT_EQ(doc[9]["ok"], false);
  EXPECT_EQ(doc[9]["error"], "File Not Found.");
  EXPECT_EQ(c.run({"check", "--json", c.path("good.cpl")}).status, 0);
}

TEST(CliShow, SeveralFilesAreShownInTurn) {
  CliPc c;
  c.write("a.cpl", sim::default_codeplug(5));
  c.write("b.cpl", sim::default_codeplug(3));
  const Outcome one = c.run({"show", c.path("a.cpl")});
  const Outcome two = c.run({"show", c.path("a.cpl"), c.path("b.cpl")});
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_TRUE(two.out.starts_with(one.out + "\n")) << two.out;
  EXPECT_EQ(two.out.substr(one.out.size() + 1), c.run({"show", c.path("b.cpl")}).out);

  const Outcome j = c.run({"show", "--json", c.path("a.cpl"), c.path("absent"), c.path("b.cpl")});
  EXPECT_EQ(j.status, 1);
  EXPECT_NE(j.err.find("kvr350 show: "), std::string::npos) << j.err;
  const auto doc = nlohmann::json::parse(j.out);
  ASSERT_EQ(doc.size(), 3u) << j.out;
  EXPECT_EQ(doc[0], nlohmann::json::parse(c.run({"show", "--json", c.path("a.cpl")}).out));
  EXPECT_EQ(doc[1]["file"], c.path("absent"));
  EXPECT_TRUE(doc[1].contains("error"));
  EXPECT_EQ(doc[2]["file"], c.path("b.cpl"));
}

// ---- program ---------------------------------------------------------------

TEST(CliProgram, RefusesWithoutYesWhenNotOnATerminalAndLeavesTheRadioAlone) {
  CliPc c;
  c.write("new.cpl", sim::default_codeplug(5));
  c.pc.radio->clear_log();
  const Outcome r = c.run({"program", c.path("new.cpl")});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(lines(r.err), 2);
  EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
  EXPECT_TRUE(c.pc.radio->commands().empty());
}

TEST(CliProgram, WithYesKeepsABackupProgramsAndVerifies) {
  CliPc c;
  const codeplug::Image old = c.radio_memory();
  // The archive: the radio's own codeplug with a changed timeout timer.
  const codeplug::Image next = retimed(old);
  ASSERT_NE(next, old);
  c.write("new.cpl", next);

  const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The programmed part of the radio's memory is the archive's.
  const codeplug::Image now = c.radio_memory();
  EXPECT_TRUE(std::equal(now.begin() + 0x030, now.begin() + 0x1C0, next.begin() + 0x030));
  // The backup holds what the radio had, and is named where it is.
  const auto backups = files_in(c.pc.home() / "BACKUP");
  ASSERT_EQ(backups.size(), 1u);
  const fs::path backup = c.pc.home() / "BACKUP" / backups[0];
  EXPECT_EQ(backups[0].rfind("473CFR0815A001_", 0), 0u) << backups[0];
  std::ifstream f(backup, std::ios::binary);
  codeplug::Image kept{};
  f.read(reinterpret_cast<char*>(kept.data()), kept.size());
  EXPECT_EQ(kept, old);
  EXPECT_NE(r.out.find(backup.string()), std::string::npos) << r.out;
}

TEST(CliProgram, OnATerminalAsksAndOnlyYesPrograms) {
  for (const char* answer : {"n\n", "", "yes\n"}) {
    SCOPED_TRACE(answer);
    CliPc c;
    c.in_terminal = true;
    c.input = answer;
    c.write("new.cpl", retimed(c.radio_memory()));
    const Outcome r = c.run({"program", c.path("new.cpl")});
    const bool yes = std::string(answer) == "yes\n";
    EXPECT_NE(r.err.find("Program the radio R40TSE2260_V serial 473CFR0815A001"),
              std::string::npos);
    EXPECT_EQ(r.status, yes ? 0 : 1) << r.err;
    EXPECT_EQ(c.pc.radio->count(wire::opcode::write_memory) > 0, yes);
  }
}

TEST(CliProgram, TheChecksBeforeProgrammingStopIt) {
  struct Case {
    const char* what;
    std::function<void(CliPc&, codeplug::Image&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"another radio's archive",
       [](CliPc&, codeplug::Image& i) { i = sim::default_codeplug(5, "111AAA0000B222"); },
       "serial number '473CFR0815A001' is not the codeplug's '111AAA0000B222'"},
      {"another model", [](CliPc&, codeplug::Image& i) { i = sim::default_codeplug(3); },
       "the radio's model"},
      {"damaged",
       [](CliPc&, codeplug::Image& i) {
         codeplug_fixture::spoil(i, L::system_block_at(1) + L::sys::part_a.checksum());
       },
       "fails its checks (system 1 part A checksum)"},
      {"inconsistent",
       [](CliPc&, codeplug::Image& i) {
         i = edited(i, [](codeplug::State& cp) { cp.rdb[2].size_code = 11; });
       },
       "is not consistent"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    CliPc c;
    codeplug::Image img = c.radio_memory();
    k.make(c, img);
    c.write("new.cpl", img);
    const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(k.reason), std::string::npos) << r.err;
    EXPECT_EQ(c.pc.radio->count(wire::opcode::write_memory), 0);
    EXPECT_FALSE(fs::exists(c.pc.home() / "BACKUP") && !fs::is_empty(c.pc.home() / "BACKUP"));
  }
}

// A fault on the first write: the backup was made whole before it, the
// archive is untouched, nothing half-written is left, and the reason is told.
TEST(CliProgram, EachRadioFaultOnTheWritesFailsWithItsReason) {
  const sim::Fault faults[] = {sim::Fault::parity_error, sim::Fault::no_response,
                               sim::Fault::slow_gap,     sim::Fault::bad_checksum,
                               sim::Fault::no_echo,      sim::Fault::broken_echo,
                               sim::Fault::bus_busy,     sim::Fault::nack,
                               sim::Fault::refuse_write, sim::Fault::framing_error};
  for (const sim::Fault f : faults) {
    SCOPED_TRACE(static_cast<int>(f));
    CliPc c;
    const codeplug::Image next = retimed(c.radio_memory());
    c.write("new.cpl", next);
    c.pc.radio->inject({.fault = f, .opcode = wire::opcode::write_memory});
    const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("kvr350 program: Program Codeplug Failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("radio error"), std::string::npos) << r.err;
    EXPECT_EQ(c.read("new.cpl"), next);
    const auto backups = files_in(c.pc.home() / "BACKUP");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(fs::file_size(c.pc.home() / "BACKUP" / backups[0]), 512u);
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

// The backup place is BACKUP in the home, made when missing; one that cannot
// be written stops the command before the radio is touched.
TEST(CliProgram, TheBackupPlaceIsCheckedBeforeTheRadio) {
  {
    CliPc c;
    c.write("new.cpl", c.radio_memory());
    std::ofstream(c.path("BACKUP")) << "a file where the directory should be";
    c.pc.radio->clear_log();
    const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot keep the radio's codeplug in " + c.path("BACKUP")),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    EXPECT_TRUE(c.pc.radio->commands().empty());
  }
  {
    CliPc c;
    c.write("new.cpl", retimed(c.radio_memory()));
    fs::remove_all(c.pc.home() / "drives");  // no drive directories at all
    const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files_in(c.pc.home() / "BACKUP").size(), 1u);
  }
}

// ---- show ------------------------------------------------------------------

namespace {

// The value shown after a label on the work window: the label's text, its
// leader dots, then the value.
bool screen_shows(const VirtualPc& pc, const std::string& name, const std::string& value) {
  for (int row = 1; row <= 15; ++row) {
    const std::string line = pc.work_row(row);
    for (auto at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
      std::size_t v = at + name.size();
      while (v < line.size() && (line[v] == '.' || line[v] == ' ')) ++v;
      if (line.compare(v, value.size(), value) == 0) return true;
    }
  }
  return false;
}

}  // namespace

// The JSON of every model's factory codeplug, read back, against the four
// screens opened on each system in use.
TEST(CliShow, JsonOfEveryFactoryCodeplugIsWhatTheScreensShow) {
  for (int model = 1; model <= sim::model_count; ++model) {
    SCOPED_TRACE("model " + std::to_string(model));
    const codeplug::Image img = sim::default_codeplug(model);
    Json doc;
    {
      CliPc c;
      c.write("f.cpl", img);
      const Outcome r = c.run({"show", c.path("f.cpl"), "--json"});
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_NO_THROW(doc = JsonReader(r.out).document()) << r.out;
    }
    EXPECT_EQ(doc["model"].s, sim::factory_model(model)->number);
    EXPECT_EQ(doc["model_code"].n, model);
    EXPECT_EQ(doc["serial"].s, sim::default_serial);
    ASSERT_EQ(doc["systems"].items.size(), 6u);
    ASSERT_EQ(doc["softpots"].items.size(), 10u);
    codeplug::State cp;
    codeplug_fixture::load(cp, img);
    EXPECT_EQ(doc["softpots"].items[2]["current"].n, cp.cur_rab.vco[3]);

    for (const Json& sys : doc["systems"].items) {
      const int n = static_cast<int>(sys["system"].n);
      EXPECT_EQ(sys["in_use"].b, codeplug::system_in_use(cp, n)) << "system " << n;
      if (!sys["in_use"].b) continue;
      const auto& screens = sys["screens"].items;
      ASSERT_GE(screens.size(), 3u);
      // The screens of the program, opened on system n from the Change/View menu.
      VirtualPc pc;
      auto& keys = pc.at_main_menu(img);
      pc.keys.checkpoint([&pc, n] { pc.app->current_system = n; });
      keys.fn(4);
      for (std::size_t k = 0; k < screens.size(); ++k) {
        const Json& screen = screens[k];
        pc.keys.fn(static_cast<int>(k) + 2).checkpoint([&pc, &screen, n] {
          EXPECT_TRUE(pc.shows(screen["title"].s)) << pc.dump();
          ASSERT_FALSE(screen["fields"].items.empty());
          for (const Json& f : screen["fields"].items) {
            std::string name = f["name"].s;
            if (name.rfind("SUBFLEET ", 0) == 0 && name.size() == 10) name = name.substr(9);
            EXPECT_TRUE(screen_shows(pc, name, f["value"].s))
                << "system " << n << " " << name << " = " << f["value"].s << "\n"
                << pc.dump();
          }
        });
        pc.keys.fn(10);
      }
      pc.run();
    }
  }
}

TEST(CliShow, TextReadsLikeThePrintout) {
  CliPc c;
  c.write("f.cpl", sim::default_codeplug(5));
  const Outcome r = c.run({"show", c.path("f.cpl")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"Model Number.................................. R40TSE2260_V\n",
        "Serial Number................................. 473CFR0815A001\n",
        "Number of Programmed Systems.................. system #1\n",
        "Invalid Systems............................... system #4\n",
        "TRUNKED SYSTEM #2\n-----------------\n\nGENERAL SYSTEM FEATURES\n", "EMERGENCY OPTIONS\n",
        "                                    CURRENT  ORIGINAL\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("TRUNKED SYSTEM #4"), std::string::npos);
}

// ---- diff ------------------------------------------------------------------

TEST(CliDiff, OneFieldChangedShowsThatFieldAlone) {
  CliPc c;
  const codeplug::Image a = sim::default_codeplug(5);
  codeplug::State cp;
  codeplug_fixture::load(cp, a);
  const int timer = cp.rdb[2].timeout_timer;
  c.write("a", a);
  c.write("b", edited(a, [](codeplug::State& s) { s.rdb[2].timeout_timer += 30; }));
  const Outcome r = c.run({"diff", c.path("a"), c.path("b")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "system 2  TIMEOUT TIMER  " + std::to_string(timer) + " -> " +
                       std::to_string(timer + 30) + "\n");

  const Outcome j = c.run({"diff", "--json", c.path("a"), c.path("b")});
  EXPECT_EQ(j.status, 1);
  const Json doc = JsonReader(j.out).document();
  EXPECT_FALSE(doc["equal"].b);
  ASSERT_EQ(doc["changes"].items.size(), 1u);
  const Json& change = doc["changes"].items[0];
  EXPECT_EQ(change["where"].s, "system 2");
  EXPECT_EQ(change["screen"].s, "GENERAL SYSTEM FEATURES");
  EXPECT_EQ(change["name"].s, "TIMEOUT TIMER");
  EXPECT_EQ(change["b"].s, std::to_string(timer + 30));
  EXPECT_TRUE(doc["bytes"].items.empty());
}

// The fleet in the screens' words; the call alert ID the screen shows
// follows it, as it does on the screen.
TEST(CliDiff, AFleetChangeShowsTheFleetAndWhatFollowsIt) {
  CliPc c;
  const codeplug::Image a = sim::default_codeplug(5);
  codeplug::State cp;
  codeplug_fixture::load(cp, a);
  c.write("a", a);
  // System 1 has a size code with fleet bits.
  c.write("b", edited(a, [](codeplug::State& s) { s.rdb[1].fleet_id += 1; }));
  char fleet[64];
  std::snprintf(fleet, sizeof fleet, "system 1  FLEET  %03X -> %03X\n", cp.rdb[1].fleet_id,
                cp.rdb[1].fleet_id + 1);
  const Outcome r = c.run({"diff", c.path("a"), c.path("b")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(fleet), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("system 1  CALL ALERT ID  "), std::string::npos) << r.out;
  EXPECT_EQ(lines(r.out), 2) << r.out;
}

TEST(CliDiff, SoftpotsAndBytesOutsideEveryField) {
  CliPc c;
  const codeplug::Image a = sim::default_codeplug(5);
  codeplug::State cp;
  codeplug_fixture::load(cp, a);
  const int vco3 = cp.cur_rab.vco[3];
  c.write("a", a);
  c.write("b", edited(a, [](codeplug::State& s) { s.cur_rab.vco[3] += 2; }));
  const Outcome r = c.run({"diff", c.path("a"), c.path("b")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "softpot VCO bandsplit 3  " + std::to_string(vco3) + " -> " +
                       std::to_string(vco3 + 2) + "\n");

  // Bytes of a system out of use, and one of the tracking text after the
  // part that is compared: no field holds them.
  codeplug::Image b = a;
  b[L::system_block_at(5) + 3] ^= 0x01;
  b[L::system_block_at(5) + 4] ^= 0x01;
  b[0x14] ^= 0x20;
  c.write("b", b);
  const Outcome bytes = c.run({"diff", c.path("a"), c.path("b")});
  EXPECT_EQ(bytes.status, 1);
  EXPECT_EQ(bytes.out, "byte 0x014\nbytes 0x143-0x144\n");

  const Outcome same = c.run({"diff", c.path("a"), c.path("a")});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
}

// Bytes no value holds, unused bits of value bytes and two codes of one text, each with its
// checksums made right, so that no check tells the difference either.
TEST(CliDiff, EveryDifferingByteIsNamed) {
  CliPc c;
  const codeplug::Image a = sim::default_codeplug(5);
  c.write("a", a);
  const int s1 = L::system_block_at(1);
  using Edit = std::function<void(codeplug::Image&)>;
  const auto size_code = [s1](int code) {
    return [s1, code](codeplug::Image& i) {
      i[s1 + 0x04] = static_cast<uint8_t>((i[s1 + 0x04] & 0xE0) | code);
    };
  };
  struct Case {
    const char* what;
    Edit from, to;
    std::string out;
  };
  const Edit as_made = [](codeplug::Image&) {};
  const std::vector<Case> cases = {
      {"the KORB mode table", as_made, [](codeplug::Image& b) { b[0x1D0] ^= 0x01; },
       "byte 0x1D0\n"},
      {"radio-wide bytes", as_made, [](codeplug::Image& b) { b[0x021] ^= 0x80, b[0x02D] ^= 0x01; },
       "byte 0x021\nbyte 0x02D\n"},
      {"the length byte and byte 0x07 of a system in use", as_made,
       [s1](codeplug::Image& b) { b[s1 + 0x01] ^= 0x04, b[s1 + 0x07] ^= 0x10; },
       "byte 0x041\nbyte 0x047\n"},
      {"kept bits beside values", as_made, [s1](codeplug::Image& b) { b[s1 + 0x09] ^= 0x06; },
       "byte 0x049 bits 2-1\n"},
      {"two size codes that read as ?", size_code(11), size_code(13),
       "system 1  SIZE CODE  ? (code 11) -> ? (code 13)\n"},
      {"two model codes the program does not know", [](codeplug::Image& i) { i[0x1CE] = 9; },
       [](codeplug::Image& i) { i[0x1CE] = 10; },
       "identity  model  ???????????? (code 9) -> ???????????? (code 10)\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    codeplug::Image from = a;
    k.from(from);
    codeplug::compute_checksums(from);
    codeplug::Image to = from;
    k.to(to);
    codeplug::compute_checksums(to);
    c.write("a", from);
    c.write("b", to);
    const Outcome r = c.run({"diff", c.path("a"), c.path("b")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, k.out);
    const Outcome j = c.run({"diff", "--json", c.path("a"), c.path("b")});
    EXPECT_EQ(j.status, 1);
    EXPECT_NE(j.out.find("\"equal\": false"), std::string::npos) << j.out;
  }
  // The bits of a value byte in the JSON form.
  codeplug::Image b = a;
  b[s1 + 0x09] ^= 0x04;
  c.write("a", a);
  c.write("b", b);
  const Json doc = JsonReader(c.run({"diff", "--json", c.path("a"), c.path("b")}).out).document();
  ASSERT_EQ(doc["bytes"].items.size(), 1u);
  EXPECT_EQ(doc["bytes"].items[0]["first"].n, s1 + 0x09);
  ASSERT_EQ(doc["bytes"].items[0]["bits"].items.size(), 1u);
  EXPECT_EQ(doc["bytes"].items[0]["bits"].items[0].n, 2);
}

// Every single bit changed in a factory codeplug with its checksums made right (so that no
// check fails): the two images are never equal, and a difference no value tells names the byte.
TEST(CliDiff, NoSingleBitChangeGoesUnseen) {
  VirtualPc pc;
  const codeplug::Image a = sim::default_codeplug(5);
  int unseen = 0;
  for (int at = 0; at < codeplug::image_size; ++at)
    for (int bit = 0; bit < 8; ++bit) {
      codeplug::Image b = a;
      b[static_cast<std::size_t>(at)] ^= static_cast<uint8_t>(1 << bit);
      codeplug::compute_checksums(b);
      if (b == a) continue;  // a checksum byte, made right again
      const cli::Difference d = cli::compare(pc.app->cp, a, b);
      const bool named = std::any_of(d.bytes.begin(), d.bytes.end(), [at](const cli::ByteRange& r) {
        return r.first <= at && at <= r.last;
      });
      if (d.equal() || (d.changes.empty() && !named)) {
        if (++unseen <= 5) ADD_FAILURE() << "byte " << at << " bit " << bit << " unseen";
      }
    }
  EXPECT_EQ(unseen, 0);
}

// ---- usage -----------------------------------------------------------------

TEST(CliUsage, ErrorsExitTwoWithOneLine) {
  const std::vector<std::vector<std::string>> cases = {
      {"frob"},
      {"show"},
      {"diff", "a"},
      {"check"},
      {"read"},
      {"read", "a", "b"},
      {"check", "--yes", "a"},
      {"read", "--yes", "a"},
      {"show", "-x", "a"},
      {"diff", "-", "-"},
      {"program", "-", "--yes"},
  };
  for (const auto& args : cases) {
    CliPc c;
    const Outcome r = c.run(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(lines(r.err), 2) << r.err;
    EXPECT_TRUE(r.err.ends_with("\nTry 'kvr350 --help'.\n")) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(CliUsage, OptionsGoBeforeOrAfterTheCommandAndHelpListsTheCommands) {
  app::Options o;
  std::string error;
  ASSERT_TRUE(app::parse_options(
      {"--sim", "show", "a", "--json", "--bus-latency", "5", "--", "--yes"}, o, error))
      << error;
  EXPECT_TRUE(o.sim);
  EXPECT_EQ(o.bus_latency_ms, 5);
  EXPECT_EQ(o.command, (std::vector<std::string>{"show", "a", "--json", "--", "--yes"}));
  app::Options fresh;
  EXPECT_FALSE(app::parse_options({"--json", "show", "a"}, fresh, error));
  for (const char* c : {"kvr350 read FILE", "kvr350 program FILE [--yes]", "kvr350 check FILE...",
                        "kvr350 show FILE... [--json]", "kvr350 diff A B [--json]"})
    EXPECT_NE(app::usage().find(c), std::string::npos) << c;
}

// ---- the commands' words ----------------------------------------------------------

// Every command's options are read by one reader from its rows: --option=VALUE as well as
// --option VALUE, "--" ends the options, and --help (or help COMMAND) is the command's own.
TEST(CliWords, EveryCommandReadsItsOptionsFromItsRows) {
  CliPc c;
  for (const cli::CommandDoc& d : cli::command_docs()) {
    SCOPED_TRACE(d.name);
    const Outcome own = c.run({d.name, "--help"});
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_TRUE(own.out.starts_with("Usage: kvr350 [options] " + d.synopsis + "\n")) << own.out;
    for (const platform::OptionDoc& o : d.options)
      EXPECT_NE(own.out.find("  " + o.name), std::string::npos) << o.name << "\n" << own.out;
    EXPECT_NE(own.out.find("Example:\n  kvr350 "), std::string::npos) << own.out;
    EXPECT_EQ(c.run({"help", d.name}).out, own.out);
    EXPECT_TRUE(c.pc.radio->commands().empty());  // help touches no radio
    // An option that is none of the command's is refused by name.
    const Outcome bogus = c.run({d.name, "--bogus=1"});
    EXPECT_EQ(bogus.status, 2);
    EXPECT_TRUE(bogus.err.starts_with("kvr350: " + d.name + ": unknown option '--bogus=1'"))
        << bogus.err;
  }
  EXPECT_EQ(c.run({"help", "frob"}).status, 2);

  // "=VALUE" and the next word are one; a flag takes no value, an option needs its own.
  c.write("a.cpl", sim::default_codeplug(5));
  ASSERT_EQ(c.run({"export", c.path("a.cpl"), "--output=" + c.path("o.yaml")}).status, 0);
  ASSERT_EQ(c.run({"export", c.path("a.cpl"), "-o", c.path("p.yaml")}).status, 0);
  EXPECT_EQ(c.pc.read_file(c.path("o.yaml")), c.pc.read_file(c.path("p.yaml")));
  const Outcome onto = c.run(
      {"import", c.path("o.yaml"), "--onto=" + c.path("a.cpl"), "--output=" + c.path("b.cpl")});
  EXPECT_EQ(onto.status, 0) << onto.err;
  EXPECT_EQ(c.read("b.cpl"), c.read("a.cpl"));
  const Outcome flag = c.run({"show", c.path("a.cpl"), "--json=yes"});
  EXPECT_EQ(flag.status, 2);
  EXPECT_NE(flag.err.find("show: --json takes no value"), std::string::npos) << flag.err;
  const Outcome bare = c.run({"export", c.path("a.cpl"), "-o"});
  EXPECT_EQ(bare.status, 2);
  EXPECT_NE(bare.err.find("export: -o needs OUT"), std::string::npos) << bare.err;

  // After "--" every word is an operand, even one that looks like an option.
  std::ofstream(c.path("--json"), std::ios::binary)
      .write(reinterpret_cast<const char*>(sim::default_codeplug(5).data()), 512);
  const Outcome ended = c.run({"check", "--", c.path("--json")});
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(ended.out, c.path("--json") + ": ok (R40TSE2260_V, serial 473CFR0815A001)\n");

  // The program's own reader hands a command its words as given, its --help included.
  app::Options o;
  std::string error;
  ASSERT_TRUE(app::parse_options({"export", "a.cpl", "--output=o.yaml", "--help"}, o, error))
      << error;
  EXPECT_FALSE(o.help);
  EXPECT_EQ(o.command, (std::vector<std::string>{"export", "a.cpl", "--output=o.yaml", "--help"}));
}

// ---- a lasting simulated radio -------------------------------------------------

// A radio kept in a state file: made at its start, written after every memory
// write, and the next run's radio starts from it, so program, then read in
// another run, then diff shows what was programmed.
TEST(CliSimState, ProgramThenReadInAnotherRunThenDiff) {
  testing_support::TempDir keep;
  sim::Setup setup;
  setup.state = (keep.path() / "radio.state").string();
  std::string error;
  codeplug::Image next{};
  {
    CliPc c;
    sim::StateFile state;
    ASSERT_TRUE(sim::apply(*c.pc.radio, setup, state, error)) << error;
    sim::keep_state(*c.pc.radio, state);
    ASSERT_EQ(fs::file_size(*setup.state), 512u);
    next = retimed(c.radio_memory());
    c.write("new.cpl", next);
    const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  CliPc c;
  {
    sim::StateFile state;
    ASSERT_TRUE(sim::apply(*c.pc.radio, setup, state, error)) << error;
  }
  c.write("new.cpl", next);
  ASSERT_EQ(c.run({"read", c.path("now.cpl")}).status, 0);
  const Outcome d = c.run({"diff", c.path("new.cpl"), c.path("now.cpl")});
  EXPECT_EQ(d.status, 0) << d.out;
  for (const std::string& f : files_in(keep.path())) EXPECT_EQ(f, "radio.state");

  // A state file that is no archive is refused, not replaced.
  std::ofstream(*setup.state, std::ios::trunc) << "short";
  sim::StateFile state;
  EXPECT_FALSE(sim::apply(*c.pc.radio, setup, state, error));
  EXPECT_EQ(error, "state file " + *setup.state + " holds 5 bytes, not 512");
  EXPECT_EQ(fs::file_size(*setup.state), 5u);
}
