// `config`: the settings in force, each with its origin, as text lines and as JSON.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_fixture.hpp"

namespace {

struct Shown {
  cli_fixture::CommandPc c;
  std::vector<cli::SettingShown> settings = {
      {"db", "postgresql://kvr:***@server/shop", "file", "/etc/kvr350/kvr350.conf", 3},
      {"home", "/var/lib/kvr350/east", "variable", "KVR350_HOME", 0},
      {"port1", "/dev/ttyUSB0", "option", "--port1", 0},
      {"bus-latency", "", "default", "", 0},
      {"name", "east\x1b[2J", "file", "/u/kvr350.conf", 9},
  };
  cli_fixture::Outcome run(std::vector<std::string> args) {
    std::ostringstream out, err;
    cli::Io io{out, err, nullptr, false, false};
    io.settings = &settings;
    const int status = cli::run(*c.pc.app, args, io);
    return {status, out.str(), err.str()};
  }
};

TEST(ConfigCommand, EachSettingWithWhereItCameFrom) {
  Shown s;
  const auto text = s.run({"config"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "file:/etc/kvr350/kvr350.conf:3\tdb = postgresql://kvr:***@server/shop\n"
            "variable:KVR350_HOME\thome = /var/lib/kvr350/east\n"
            "option:--port1\tport1 = /dev/ttyUSB0\n"
            "default\tbus-latency = (20 on USB serial adapters and pseudo-terminals, else 0)\n"
            "file:/u/kvr350.conf:9\tname = east\\x1b[2J\n");

  const auto j = s.run({"config", "--json"});
  ASSERT_EQ(j.status, 0) << j.err;
  const auto all = nlohmann::json::parse(j.out);
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0], nlohmann::json::parse(R"({"key":"db","value":"postgresql://kvr:***@server/shop",
      "origin":"file","file":"/etc/kvr350/kvr350.conf","line":3})"));
  EXPECT_EQ(all[1]["variable"], "KVR350_HOME");
  EXPECT_EQ(all[2]["option"], "--port1");
  EXPECT_TRUE(all[3]["value"].is_null());
  EXPECT_EQ(all[3]["origin"], "default");
  EXPECT_EQ(all[4]["value"], "east\x1b[2J");  // JSON escapes it itself

  const auto bad = s.run({"config", "--all"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("config: unknown option '--all'"), std::string::npos) << bad.err;
}

}  // namespace
