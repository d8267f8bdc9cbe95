// The radio link's part of the command line.
#include <gtest/gtest.h>

#include "app/options.hpp"
#include "codeplug/models.hpp"

namespace {

// Feeds argument lists to app::parse_options and checks the app::Options it fills, or the refusal
// and message it gives. Lists expected to pass go through parse_ok, which records a failure but
// still returns the options, so the checks after it run too. Parsing leaves paths as typed;
// app::resolve_paths is a second step that joins relative ones to the start directory.
app::Options parse_ok(std::vector<std::string> args) {
  app::Options o;
  std::string error;
  EXPECT_TRUE(app::parse_options(args, o, error)) << error;
  return o;
}

TEST(RadioOptions, Defaults) {
  auto o = parse_ok({});
  EXPECT_EQ(o.port1, "/dev/ttyS0");
  EXPECT_EQ(o.port2, "/dev/ttyS1");
  EXPECT_FALSE(o.sim);
  EXPECT_FALSE(o.bus_latency_ms);  // each line its own
  EXPECT_EQ(o.trace, "");
}

TEST(RadioOptions, PortsTraceLatencyAndTheSimulatedRadio) {
  auto o = parse_ok({"--port1", "/dev/ttyUSB0", "--port2", "/dev/ttyUSB1", "--trace", "t.log",
                     "--bus-latency", "16.5"});
  EXPECT_EQ(o.port1, "/dev/ttyUSB0");
  EXPECT_EQ(o.port2, "/dev/ttyUSB1");
  EXPECT_EQ(o.trace, "t.log");
  // A missing latency becomes -1 here, a value the parser refuses, so it cannot pass for a real
  // one.
  EXPECT_DOUBLE_EQ(o.bus_latency_ms.value_or(-1), 16.5);
  auto s = parse_ok({"--sim-model", "R40TNR2260_V", "--sim-version", "P2.0 ", "--sim-serial",
                     "AB-123", "--sim-codeplug", "x.cp"});
  // No plain --sim was given: the options describing the simulated radio switch it on by
  // themselves.
  EXPECT_TRUE(s.sim);
  // The model is taken by its name or, as in the check with "3" below, by its number.
  EXPECT_EQ(s.sim_radio.model_code, 7);
  EXPECT_EQ(s.sim_radio.sw_version, "P2.0 ");
  EXPECT_EQ(s.sim_radio.serial, "AB-123");
  EXPECT_EQ(s.sim_radio.codeplug, "x.cp");
  EXPECT_EQ(parse_ok({"--sim-model", "3"}).sim_radio.model_code, 3);
  // Fourteen characters is the longest serial accepted; the table of bad values has one of
  // fifteen.
  EXPECT_EQ(parse_ok({"--sim-serial", "12345678901234"}).sim_radio.serial, "12345678901234");
}

TEST(RadioOptions, BadValuesAreRefused) {
  // A latency must be plain decimal digits from 0 to 1000, so forms that strtod would take, such
  // as "1e2", "0x10", "nan" and " 5", are refused. The model number is built from model_count so
  // that it stays just past the end when models are added. The non-ASCII serial is only six bytes
  // long, so its length cannot be the reason for refusing it.
  const std::vector<std::vector<std::string>> bad = {
      {"--bus-latency", "fast"},
      {"--bus-latency", "-1"},
      {"--bus-latency", "12ms"},
      {"--bus-latency", "nan"},
      {"--bus-latency", "inf"},
      {"--bus-latency", "1e2"},
      {"--bus-latency", "0x10"},
      {"--bus-latency", " 5"},
      {"--bus-latency", "1000.5"},
      {"--bus-latency", "."},
      {"--bus-latency=nan"},
      {"--mono=yes"},
      {"--trace="},
      {"--bus-latency"},
      {"--sim-model", std::to_string(codeplug::model_count + 1)},
      {"--sim-model", "R40"},
      {"--port1"},
      {"--port1", ""},
      {"--port2="},
      {"--sim-sw-version", ""},
      {"--sim-sw-version", "2.0.10"},
      {"--sim-serial", "123456789012345"},
      // Serials and versions are ASCII.
      {"--sim-serial",
       "\xc3\x84\xc3\x96"
       "12"},
      {"--sim-serial", "AB 12"},
      {"--sim-serial", "AB\x1b[2J"},
      {"--sim-sw-version", "2.\xc3\xa4"},
      {"--sim-sw-version", "2\t0"},
      {"--sim-state="},
      {"--sim-codeplug", ""},
      {"--trace"}};
  for (const auto& args : bad) {
    // Fresh options and an empty error for each case, so a message left by an earlier case cannot
    // satisfy the check below.
    app::Options o;
    std::string error;
    EXPECT_FALSE(app::parse_options(args, o, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

// A software version is padded as the radio's own texts are.
TEST(RadioOptions, SoftwareVersionsArePaddedAsTheRadiosAre) {
  // The held text is five characters: a blank goes at the end if there is none, then blanks fill
  // the front. "1" becomes "1 " and then "   1 "; "P2.0 " is full already and stays.
  const std::pair<const char*, const char*> cases[] = {
      {"2.0", " 2.0 "}, {" 2.0 ", " 2.0 "}, {"P2.0", "P2.0 "}, {"1", "   1 "}, {"P2.0 ", "P2.0 "}};
  for (const auto& [given, held] : cases) {
    EXPECT_EQ(parse_ok({"--sim-sw-version", given}).sim_radio.sw_version, held) << given;
    // --sim-version and --sim-sw-version set the same field and pad alike.
    EXPECT_EQ(parse_ok({"--sim-version=" + std::string(given)}).sim_radio.sw_version, held);
  }
}

// --option=VALUE is --option VALUE; a value may itself hold "=".
TEST(RadioOptions, ValuesAfterAnEqualsSign) {
  auto o = parse_ok({"--port1=/dev/ttyUSB0", "--trace=t.log", "--bus-latency=20", "--drive=B=x=y",
                     "--sim-sw-version=P2.0 ", "--home=h", "-V"});
  EXPECT_EQ(o.port1, "/dev/ttyUSB0");
  EXPECT_TRUE(o.port1_given);
  EXPECT_FALSE(o.port2_given);
  EXPECT_EQ(o.trace, "t.log");
  EXPECT_DOUBLE_EQ(o.bus_latency_ms.value_or(-1), 20);
  // The argument is split at its first "=", leaving "B=x=y"; the drive letter then picks the slot
  // (A is 0, B is 1) and the rest is the path.
  EXPECT_EQ(o.drives[1], "x=y");
  EXPECT_EQ(o.sim_radio.sw_version, "P2.0 ");
  EXPECT_TRUE(o.sim);
  EXPECT_EQ(o.home, "h");
  EXPECT_TRUE(o.version);
  // Both ends of the range are allowed, and an explicit 0 is held as a value, distinct from no
  // latency given.
  EXPECT_DOUBLE_EQ(parse_ok({"--bus-latency", "0"}).bus_latency_ms.value_or(-1), 0);
  EXPECT_DOUBLE_EQ(parse_ok({"--bus-latency", "1000"}).bus_latency_ms.value_or(-1), 1000);
}

// Home, drives, trace and codeplug file alike are taken from where the
// program was started; absolute paths stay as they are.
TEST(RadioOptions, RelativePathsAreTheCallersAllAlike) {
  auto o = parse_ok({"--home", "h", "--drive", "A=../a", "--drive", "C=/abs/c", "--trace", "t.log",
                     "--sim-codeplug", "cp/x.cp", "--sim-state", "s.cpl", "--printer",
                     "dir:out/prints"});
  app::resolve_paths(o, "/start/dir");
  // The "dir:" prefix is no longer part of the path, so only out/prints is joined to the start
  // directory.
  EXPECT_EQ(o.printer.where, "/start/dir/out/prints");
  EXPECT_EQ(o.home, "/start/dir/h");
  // "../a" is folded into the start directory: /start/dir/../a becomes /start/a.
  EXPECT_EQ(o.drives[0], "/start/a");
  EXPECT_EQ(o.drives[2], "/abs/c");
  EXPECT_EQ(o.trace, "/start/dir/t.log");
  EXPECT_EQ(o.sim_radio.codeplug, "/start/dir/cp/x.cp");
  EXPECT_EQ(o.sim_radio.state, "/start/dir/s.cpl");
  app::Options none;
  app::resolve_paths(none, "/start");
  EXPECT_EQ(none.home, "");                // the start directory itself
  EXPECT_EQ(none.printer.where, "PRINT");  // the default stays in the home
  // An empty trace name is not joined to the start directory; it would otherwise turn into a path.
  EXPECT_EQ(none.trace, "");
}

}  // namespace
