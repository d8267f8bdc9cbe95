// Where the program's files are: the user's home, the shipped data beside
// the program, and the shipped files read where the home has none.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/home.hpp"
#include "harness.hpp"
#include "platform/disk.hpp"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

TEST(UserHome, GivenThenEnvironmentThenTheDataDirectoryConvention) {
  struct Case {
    std::string given;
    std::map<std::string, std::string> env;
    std::string home;
  };
  const Case cases[] = {
      {"/srv/k", {{"KVR350_HOME", "/x"}, {"HOME", "/h"}}, "/srv/k"},
      {"rel/k", {}, "/start/rel/k"},  // a relative one from the start directory
      {"", {{"KVR350_HOME", "/x/y"}, {"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}}, "/x/y"},
      {"", {{"KVR350_HOME", "work"}}, "/start/work"},
      {"", {{"KVR350_HOME", ""}, {"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}}, "/d/kvr350"},
      {"", {{"XDG_DATA_HOME", ""}, {"HOME", "/h"}}, "/h/.local/share/kvr350"},
      {"", {{"HOME", "/h/"}}, "/h/.local/share/kvr350"},
      {"", {}, ""},  // nothing to go by
  };
  for (const Case& c : cases) {
    const auto env = [&c](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(app::user_home(c.given, "/start", env).string(), c.home)
        << "given '" << c.given << "'";
  }
}

TEST(UserHome, MadeWithItsDrivesOnFirstUseAndLeftAloneAfter) {
  TempDir t;
  const fs::path home = t.path() / "a" / "kvr350";
  std::string why;
  ASSERT_TRUE(app::make_home(home, why)) << why;
  for (const char* d : {"A", "B", "C", "D", "E"})
    EXPECT_TRUE(fs::is_directory(home / "drives" / d));

  // An existing home keeps what it has (a drive taken away stays away).
  fs::remove(home / "drives" / "E");
  ASSERT_TRUE(app::make_home(home, why));
  EXPECT_FALSE(fs::exists(home / "drives" / "E"));

  // A home that cannot be made says why.
  write(t.path() / "file", "x");
  EXPECT_FALSE(app::make_home(t.path() / "file" / "kvr350", why));
  EXPECT_FALSE(why.empty());
}

// Runs that start at once on a home nobody has made yet: each finds it with
// its drives, and nothing else is left beside it.
TEST(UserHome, FirstRunsAtOnceEachFindTheDrives) {
  TempDir t;
  for (int round = 0; round < 20; ++round) {
    const fs::path home = t.path() / std::to_string(round) / "kvr350";
    std::vector<std::thread> runs;
    std::vector<std::string> faults(8);
    for (std::size_t i = 0; i < faults.size(); ++i)
      runs.emplace_back([&home, &faults, i] {
        std::string why;
        if (!app::make_home(home, why))
          faults[i] = "not made: " + why;
        else if (!fs::is_directory(home / "drives" / "E"))
          faults[i] = "made without its drives";
      });
    for (auto& r : runs) r.join();
    for (std::size_t i = 0; i < faults.size(); ++i)
      EXPECT_EQ(faults[i], "") << "round " << round << ", run " << i;
    EXPECT_EQ(std::distance(fs::directory_iterator(home.parent_path()), fs::directory_iterator()),
              1);
  }
}

TEST(DataDir, BesideTheProgramElseTheSourceTreeFromTheBuildTree) {
  TempDir t;
  fs::create_directories(t.path() / "usr" / "bin");
  fs::create_directories(t.path() / "usr" / "share" / "kvr350");
  EXPECT_EQ(app::data_dir(t.path() / "usr" / "bin" / "kvr350"),
            t.path() / "usr" / "share" / "kvr350");
  // Moved elsewhere without its data: none (not the source tree's).
  EXPECT_EQ(app::data_dir(t.path() / "opt" / "kvr350"), fs::path());
#ifdef KVR_RADIOSIM
  // The programs of the build tree take the source tree's data.
  EXPECT_EQ(app::data_dir(KVR_RADIOSIM), fs::path(KVR_SOURCE_DIR) / "data");
#endif
}

TEST(SharedDir, TheHomesOwnFilesFirstThenTheShippedOnes) {
  TempDir home, shared;
  write(shared.path() / "flines.dta", "shipped legends");
  write(shared.path() / "HELP" / "MAIN.HLP", "shipped help");
  write(shared.path() / "HELP" / "SETUP.HLP", "shipped setup help");
  write(home.path() / "HELP" / "setup.hlp", "own setup help");
  write(shared.path() / "INSTALL.DTA", "not the user's");
  fs::create_directories(home.path() / "drives" / "A");
  platform::Disk disk(home.path());
  std::string text;
  EXPECT_NE(disk.read_all("flines.dta", text), platform::io::ok);  // none until it is set
  disk.set_shared_dir(shared.path());

  ASSERT_EQ(disk.read_all("flines.dta", text), platform::io::ok);
  EXPECT_EQ(text, "shipped legends");
  ASSERT_EQ(disk.read_all("HELP\\main.hlp", text), platform::io::ok);
  EXPECT_EQ(text, "shipped help");
  ASSERT_EQ(disk.read_all("HELP\\SETUP.HLP", text), platform::io::ok);
  EXPECT_EQ(text, "own setup help");
  // A drive's names are the drive's alone.
  write(shared.path() / "drives" / "A" / "flines.dta", "x");
  EXPECT_FALSE(disk.exists("A:flines.dta"));

  // What the program writes goes to the home, and is then read from there.
  platform::Disk::File f;
  ASSERT_EQ(disk.create("flines.dta", f), platform::io::ok);
  ASSERT_EQ(disk.write(f, "own", 3), platform::io::ok);
  ASSERT_EQ(disk.close(f), platform::io::ok);
  ASSERT_EQ(disk.read_all("flines.dta", text), platform::io::ok);
  EXPECT_EQ(text, "own");
  EXPECT_EQ(fs::file_size(shared.path() / "flines.dta"), 15u);
}

}  // namespace
