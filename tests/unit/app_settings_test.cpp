// The settings files: what a file's lines give and refuse, the files, the environment and the
// command line over each other, each setting's origin, and what `config` shows of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/settings.hpp"
#include "harness.hpp"

namespace {

namespace fs = std::filesystem;
using app::Origin;

std::string lines_of(const app::SettingsText& t) {
  std::string s;
  for (const auto& l : t.lines)
    s += std::to_string(l.line) + (l.in_bench ? "[" + l.bench + "]" : "") + " " + l.key + "=" +
         l.value + "\n";
  return s;
}

std::string refusals_of(const app::SettingsText& t) {
  std::string s;
  for (const auto& r : t.refusals) s += std::to_string(r.line) + ": " + r.text + "\n";
  return s;
}

TEST(SettingsText, TakesKeysWithTheirLinesAndBenchSections) {
  const std::string text =
      "\xEF\xBB\xBF# the shop's settings\r\n"
      "db = postgresql://kvr@server/shop\r\n"
      "\n"
      "; a comment\n"
      "   port1 = /dev/ttyUSB0   ; the left bench\n"  // indented: a line of its own
      "port2=/dev/ttyUSB1\n"
      "printer = \"dir:/srv/print\"\n"
      "no-beep=yes\n"
      "name = front\n"
      "[bench \"east\"]   # its own ports\n"
      "port1 = /dev/ttyUSB2\n"
      "  [bench west]\n"
      "bus-latency = 30\n";
  const app::SettingsText t = app::read_settings_text(text);
  EXPECT_EQ(refusals_of(t), "");
  EXPECT_EQ(lines_of(t),
            "2 db=postgresql://kvr@server/shop\n"
            "5 port1=/dev/ttyUSB0\n"
            "6 port2=/dev/ttyUSB1\n"
            "7 printer=dir:/srv/print\n"
            "8 no-beep=yes\n"
            "9 name=front\n"
            "11[east] port1=/dev/ttyUSB2\n"
            "13[west] bus-latency=30\n");
}

TEST(SettingsText, RefusesEachBadLineWithItsLine) {
  const std::string long_value(300, 'x');
  struct Case {
    std::string text, refused;
  };
  const Case cases[] = {
      {"db sqlite:x.db\n",
       "1: not a setting (key = value), a [bench \"NAME\"] section or a "
       "comment\n"},
      {"mono = 1\nport3 = /dev/ttyS2\n", "2: unknown key 'port3'\n"},
      {"--db = sqlite:x\n", "1: unknown key '--db'\n"},
      {"sim = 1\n", "1: unknown key 'sim'\n"},  // an option, but no setting
      {"[core]\ndb = x\n", "1: unknown section [core] (the only one is [bench \"NAME\"])\n"},
      {"[bench \"east\"\nport1 = x\n", "1: a section is [bench \"NAME\"] on a line of its own\n"},
      {"[bench \"\"]\n", "1: unknown section [bench \"\"] (the only one is [bench \"NAME\"])\n"},
      {"[bench east] port1 = x\n", "1: a section is [bench \"NAME\"] on a line of its own\n"},
      {"[bench east]\nname = west\n",
       "2: a [bench \"NAME\"] section takes no name: its NAME is the bench's\n"},
      {"db = " + long_value + "\n", "1: line too long (at most 198 characters)\n"},
      {std::string("mono = 1\0\n", 10), "1: a NUL byte is no text\n"},
      {"= x\n", "1: not a setting (key = value), a [bench \"NAME\"] section or a comment\n"},
      {"port1: /dev/ttyS0\n",
       "1: not a setting (key = value), a [bench \"NAME\"] section or a comment\n"},
  };
  for (const Case& c : cases) {
    const app::SettingsText t = app::read_settings_text(c.text);
    EXPECT_EQ(refusals_of(t), c.refused) << c.text;
  }
  // Every bad line is told, not only the first; a refused section's keys are not taken, and
  // the lines after a good section are its own again.
  const app::SettingsText t =
      app::read_settings_text("a\nb = 1\n[x]\ndb = sqlite:y\n[bench e]\nmono = 1\n");
  EXPECT_EQ(refusals_of(t),
            "1: not a setting (key = value), a [bench \"NAME\"] section or a comment\n"
            "2: unknown key 'b'\n"
            "3: unknown section [x] (the only one is [bench \"NAME\"])\n");
  EXPECT_EQ(lines_of(t), "6[e] mono=1\n");
}

// Settings settled from files and variables given here (no file of the machine is read).
struct Settled {
  app::Options o;
  std::map<std::string, Origin> origins;
  std::vector<std::string> errors;
  bool ok = false;
  Settled(const std::vector<std::string>& args, const std::vector<app::SettingsFile>& files,
          const std::map<std::string, std::string>& env = {}) {
    ok = app::settle_options(
        args, files,
        [&env](const char* n) -> const char* {
          const auto it = env.find(n);
          return it == env.end() ? nullptr : it->second.c_str();
        },
        o, origins, errors);
  }
  std::string origin(const std::string& key) const {
    const auto it = origins.find(key);
    if (it == origins.end()) return "default";
    const Origin& f = it->second;
    return f.where + (f.line ? ":" + std::to_string(f.line) : "");
  }
};

const app::SettingsFile system_file{"/etc/kvr350/kvr350.conf",
                                    "db = sqlite:/srv/kvr/kvr350.db\n"
                                    "port1 = /dev/ttyUSB0\n"
                                    "port2 = /dev/ttyUSB1\n"
                                    "mono = true\n"
                                    "printer = lp\n"
                                    "[bench \"east\"]\n"
                                    "port1 = /dev/ttyUSB7\n"};
const app::SettingsFile user_file{"/home/tech/.config/kvr350/kvr350.conf",
                                  "port2 = /dev/ttyACM0\n"
                                  "mono = no\n"
                                  "bus-latency = 40\n"
                                  "home = shop\n"};

TEST(SettleOptions, EachFileOverTheOneBeforeTheEnvironmentOverThemTheOptionsOverAll) {
  const Settled s({"--port1", "/dev/ttyS3", "radios"}, {system_file, user_file},
                  {{"KVR350_BUS_LATENCY", "55"}, {"KVR350_PRINTER", ""}});
  ASSERT_TRUE(s.ok) << s.errors.front();
  EXPECT_EQ(*s.o.db, "sqlite:/srv/kvr/kvr350.db");
  EXPECT_EQ(s.origin("db"), "/etc/kvr350/kvr350.conf:1");
  EXPECT_EQ(s.o.port1, "/dev/ttyS3");
  EXPECT_EQ(s.origin("port1"), "--port1");
  EXPECT_EQ(s.o.port2, "/dev/ttyACM0");
  EXPECT_TRUE(s.o.port2_given);  // a port the settings name is served as one the options name
  EXPECT_EQ(s.origin("port2"), "/home/tech/.config/kvr350/kvr350.conf:1");
  EXPECT_FALSE(s.o.mono);  // the user's "no" undoes the shop's "true"
  EXPECT_EQ(s.origin("mono"), "/home/tech/.config/kvr350/kvr350.conf:2");
  EXPECT_EQ(*s.o.bus_latency_ms, 55);
  EXPECT_EQ(s.origin("bus-latency"), "KVR350_BUS_LATENCY");
  EXPECT_EQ(s.origin("printer"), "/etc/kvr350/kvr350.conf:5");  // an empty variable is unset
  EXPECT_EQ(s.o.printer.kind, platform::PrinterChoice::Kind::lp);
  // A file's relative path is taken from its directory.
  EXPECT_EQ(s.o.home, "/home/tech/.config/kvr350/shop");
  EXPECT_EQ(s.o.command, (std::vector<std::string>{"radios"}));
}

TEST(SettleOptions, ABenchsSectionCountsForTheBenchNamed) {
  // Named on the command line, by the name setting, or by its variable.
  for (const auto& [args, files, env] :
       std::vector<std::tuple<std::vector<std::string>, std::vector<app::SettingsFile>,
                              std::map<std::string, std::string>>>{
           {{"bench", "--yes", "--name", "east"}, {system_file}, {}},
           {{"bench", "--yes"}, {system_file, {"/u/kvr350.conf", "name = east\n"}}, {}},
           {{"config"}, {system_file}, {{"KVR350_NAME", "east"}}},
       }) {
    const Settled s(args, files, env);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.o.port1, "/dev/ttyUSB7");
    EXPECT_EQ(s.origin("port1"), "/etc/kvr350/kvr350.conf:7");
  }
  const Settled other({"bench", "--yes", "--name", "west"}, {system_file});
  EXPECT_EQ(other.o.port1, "/dev/ttyUSB0");
  EXPECT_FALSE(other.o.bench_name);  // a name on the command line is bench's own
  const Settled named({"bench"}, {{"/u/kvr350.conf", "name =  front \n"}});
  EXPECT_EQ(named.o.bench_name.value_or(""), "front");
}

TEST(SettleOptions, AValueTheOptionRefusesIsRefusedWithItsFileAndLineOrVariable) {
  struct Case {
    std::string text;
    std::map<std::string, std::string> env;
    std::string error;
  };
  const Case cases[] = {
      {"bus-latency = 5000\n",
       {},
       "/k.conf:1: bus-latency: --bus-latency wants milliseconds from 0 to 1000, not '5000'"},
      {"mono = 1\nport1 =\n", {}, "/k.conf:2: port1: port1 wants a serial device"},
      {"no-beep = maybe\n", {}, "/k.conf:1: no-beep: true or false, not 'maybe'"},
      {"printer = fax:x\n", {}, "/k.conf:1: printer: "},
      {"name = \" \"\n", {}, "/k.conf:1: name: a bench's name is not blank"},
      {"",
       {{"KVR350_DB", "sqlite:a"}, {"KVR350_MONO", "2"}},
       "KVR350_MONO: mono: true or false, not '2'"},
  };
  for (const Case& c : cases) {
    const Settled s({}, {{"/k.conf", c.text}}, c.env);
    EXPECT_FALSE(s.ok) << c.text;
    ASSERT_EQ(s.errors.size(), 1u) << c.text;
    EXPECT_EQ(s.errors[0].substr(0, c.error.size()), c.error);
  }
  // Refusals of the text are told for every file before any value is taken.
  const Settled two({}, {{"/a.conf", "x = 1\n"}, {"/b.conf", "\n\n[y]\n"}});
  EXPECT_EQ(two.errors, (std::vector<std::string>{
                            "/a.conf:1: unknown key 'x'",
                            "/b.conf:3: unknown section [y] (the only one is [bench \"NAME\"])"}));
}

TEST(SettingsPaths, TheSystemFileThenTheUsersOwn) {
  const auto paths = [](std::map<std::string, std::string> env) {
    return app::settings_paths([&env](const char* n) -> const char* {
      const auto it = env.find(n);
      return it == env.end() ? nullptr : it->second.c_str();
    });
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(paths({{"XDG_CONFIG_HOME", "/x"}, {"HOME", "/h"}}),
            (V{"/etc/kvr350/kvr350.conf", "/x/kvr350/kvr350.conf"}));
  EXPECT_EQ(paths({{"XDG_CONFIG_HOME", "rel"}, {"HOME", "/h"}}),
            (V{"/etc/kvr350/kvr350.conf", "/h/.config/kvr350/kvr350.conf"}));
  EXPECT_EQ(paths({}), (V{"/etc/kvr350/kvr350.conf"}));
}

TEST(SettingsFiles, OnesNotThereAreSkippedOneUnreadableIsRefused) {
  testing_support::TempDir dir;
  const fs::path there = dir.path() / "kvr350.conf";
  std::ofstream(there) << "mono = 1\n";
  std::vector<app::SettingsFile> files;
  std::string error;
  ASSERT_TRUE(app::read_settings_files({(dir.path() / "none.conf").string(), there.string()}, files,
                                       error));
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].text, "mono = 1\n");
  files.clear();
  EXPECT_FALSE(app::read_settings_files({dir.path().string()}, files, error));
  EXPECT_EQ(error, "cannot read the settings file " + dir.path().string() + ": a directory");
}

TEST(SettingsShown, EachKeyItsValueInForceAndOrigin) {
  const Settled s(
      {"--no-beep", "config"},
      {{"/etc/kvr350/kvr350.conf", "db = postgresql://kvr:s3cret@server/shop?password=other\n"}},
      {{"KVR350_HOME", "/srv/home"}});
  ASSERT_TRUE(s.ok);
  const auto shown = app::settings_shown(s.o, s.origins, "/srv/home", *s.o.db, "host-1");
  std::string text;
  for (const cli::SettingShown& v : shown)
    text += v.key + "=" + v.value + " " + v.origin + " " + v.where +
            (v.line ? ":" + std::to_string(v.line) : "") + "\n";
  EXPECT_EQ(text,
            "home=/srv/home variable KVR350_HOME\n"
            "no-beep=true option --no-beep\n"
            "mono=false default \n"
            "port1=/dev/ttyS0 default \n"
            "port2=/dev/ttyS1 default \n"
            "bus-latency= default \n"
            "printer=dir:PRINT default \n"
            "db=postgresql://kvr:***@server/shop?password=*** file /etc/kvr350/kvr350.conf:1\n"
            "name=host-1 default \n");
}

}  // namespace
