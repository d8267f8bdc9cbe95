// The command line's usage: errors exit two with one line, options before or after the
// command, and every command's words read from its option rows.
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
#include "cli/cli.hpp"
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
