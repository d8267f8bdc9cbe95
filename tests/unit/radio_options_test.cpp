// The radio link's part of the command line.
#include <gtest/gtest.h>

#include "app/options.hpp"

namespace {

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
  EXPECT_EQ(o.bus_latency_ms, 0);
  EXPECT_EQ(o.trace, "");
}

TEST(RadioOptions, PortsTraceLatencyAndTheSimulatedRadio) {
  auto o = parse_ok({"--port1", "/dev/ttyUSB0", "--port2", "/dev/ttyUSB1", "--trace", "t.log",
                     "--bus-latency", "16.5"});
  EXPECT_EQ(o.port1, "/dev/ttyUSB0");
  EXPECT_EQ(o.port2, "/dev/ttyUSB1");
  EXPECT_EQ(o.trace, "t.log");
  EXPECT_DOUBLE_EQ(o.bus_latency_ms, 16.5);
  auto s = parse_ok({"--sim-model", "R40TNR2260_V", "--sim-version", "P2.0 ", "--sim-serial",
                     "AB-123", "--sim-codeplug", "x.cp"});
  EXPECT_TRUE(s.sim);
  EXPECT_EQ(s.sim_model, 7);
  EXPECT_EQ(s.sim_version, "P2.0 ");
  EXPECT_EQ(s.sim_serial, "AB-123");
  EXPECT_EQ(s.sim_codeplug, "x.cp");
  EXPECT_EQ(parse_ok({"--sim-model", "3"}).sim_model, 3);
}

TEST(RadioOptions, BadValuesAreRefused) {
  const std::vector<std::vector<std::string>> bad = {{"--bus-latency", "fast"},
                                                     {"--bus-latency", "-1"},
                                                     {"--bus-latency", "12ms"},
                                                     {"--bus-latency"},
                                                     {"--sim-model", "8"},
                                                     {"--sim-model", "R40"},
                                                     {"--port1"},
                                                     {"--trace"}};
  for (const auto& args : bad) {
    app::Options o;
    std::string error;
    EXPECT_FALSE(app::parse_options(args, o, error)) << args[0];
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
