// How files are made beside other runs: never through a planted link, temporary files that
// another run's clean-up leaves alone, names that are never taken twice, directories made
// by someone else meanwhile, and lines that many runs add to one log at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness.hpp"
#include "platform/disk.hpp"
#include "platform/posix/files.hpp"

namespace fs = std::filesystem;
namespace io = platform::io;
using testing_support::file_bytes;
using testing_support::TempDir;

// Whatever has the name, a link to a file of someone else's above all, is
// left as it is.
TEST(Files, ANewFileIsNeverMadeOverAnythingNorThroughALink) {
  TempDir t;
  const fs::path victim = t.path() / "victim";
  std::ofstream(victim) << "precious";
  fs::create_symlink(victim, t.path() / "link");
  fs::create_symlink(t.path() / "nowhere", t.path() / "dangling");
  std::ofstream(t.path() / "file") << "kept";
  for (const char* name : {"link", "dangling", "file"}) {
    SCOPED_TRACE(name);
    int fd = -1;
    EXPECT_EQ(platform::files::create_new(t.path() / name, fd), EEXIST);
    EXPECT_LT(fd, 0);
  }
  EXPECT_EQ(file_bytes(victim), "precious");
  EXPECT_FALSE(fs::exists(t.path() / "nowhere"));
  EXPECT_EQ(file_bytes(t.path() / "file"), "kept");
}

TEST(Files, ADirectoryAlreadyThereIsMadeButNothingElseIs) {
  TempDir t;
  fs::create_directory(t.path() / "there");
  std::ofstream(t.path() / "afile") << "x";
  EXPECT_EQ(platform::files::make_directory(t.path() / "new"), 0);
  EXPECT_TRUE(fs::is_directory(t.path() / "new"));
  EXPECT_EQ(platform::files::make_directory(t.path() / "there"), 0);
  EXPECT_EQ(platform::files::make_directory(t.path() / "afile"), ENOTDIR);
  EXPECT_EQ(platform::files::make_directory(t.path() / "no" / "parent"), ENOENT);
}

// Two runs saving one name at the same moment: the second's clean-up of
// abandoned temporary files leaves the first's alone, so both saves end
// well; one abandoned by a run that has gone is removed.
TEST(Files, ASaveUnderWayIsNoAbandonedTemporaryFile) {
  TempDir t;
  fs::create_directories(t.path() / "drives" / "B");
  platform::Disk a(t.path()), b(t.path());
  const fs::path left = t.path() / "drives" / "B" / "DATA.$KVR999999_1";
  std::ofstream(left) << "left by a run that was killed";

  platform::Disk::File fa, fb;
  std::string ta, tb;
  ASSERT_EQ(a.create_temporary("B:DATA", fa, ta), io::ok);
  ASSERT_EQ(b.create_temporary("B:DATA", fb, tb), io::ok);
  EXPECT_FALSE(fs::exists(left));
  ASSERT_EQ(a.write(fa, "first", 5), io::ok);
  EXPECT_EQ(a.rename(ta, "B:DATA"), io::ok);
  ASSERT_EQ(b.write(fb, "second", 6), io::ok);
  EXPECT_EQ(b.rename(tb, "B:DATA"), io::ok);
  EXPECT_EQ(file_bytes(t.path() / "drives" / "B" / "DATA"), "second");
}

// A file that must replace none takes the next free name even when the one
// it was to have was taken after it looked.
TEST(Files, ARenameThatMayNotReplaceTellsTheNameIsTaken) {
  TempDir t;
  std::ofstream(t.path() / "from") << "new";
  std::ofstream(t.path() / "to") << "old";
  EXPECT_EQ(platform::files::rename_new(t.path() / "from", t.path() / "to"), EEXIST);
  EXPECT_EQ(file_bytes(t.path() / "to"), "old");
  EXPECT_EQ(platform::files::rename_new(t.path() / "from", t.path() / "free"), 0);
  EXPECT_EQ(file_bytes(t.path() / "free"), "new");
  EXPECT_FALSE(fs::exists(t.path() / "from"));
}

// Runs testing whether a name can be made, all at once: each is told yes,
// none "File System internal error".
TEST(Files, RunsTestingOneNameAtOnceAreAllToldYes) {
  TempDir t;
  std::vector<std::thread> runs;
  std::vector<int> failures(8, 0);
  for (std::size_t i = 0; i < failures.size(); ++i)
    runs.emplace_back([&t, &failures, i] {
      platform::Disk disk(t.path());
      for (int k = 0; k < 300; ++k)
        if (disk.can_create("KVR350.TMP") != io::ok) ++failures[i];
    });
  for (auto& r : runs) r.join();
  for (std::size_t i = 0; i < failures.size(); ++i) EXPECT_EQ(failures[i], 0) << "run " << i;
}

// Twelve runs adding lines to one log at once, each with a disk of its own:
// every line is there once, whole.
TEST(Files, TwelveWritersAtOnceLoseNoLineAndMixNone) {
  TempDir t;
  constexpr int writers = 12, each = 40;
  std::vector<std::thread> runs;
  std::vector<int> failures(writers, 0);
  for (int w = 0; w < writers; ++w)
    runs.emplace_back([&t, &failures, w] {
      platform::Disk disk(t.path());
      for (int k = 0; k < each; ++k) {
        const std::string line = "writer " + std::to_string(w) + " line " + std::to_string(k) +
                                 " " + std::string(200, static_cast<char>('a' + w)) + "\r\n";
        if (disk.append("FLEET.LOG", line.data(), line.size()) != io::ok) ++failures[w];
      }
    });
  for (auto& r : runs) r.join();
  for (int w = 0; w < writers; ++w) EXPECT_EQ(failures[w], 0) << "writer " << w;
  std::istringstream log(file_bytes(t.path() / "FLEET.LOG"));
  std::set<std::string> seen;
  for (std::string line; std::getline(log, line);) {
    int w = -1, k = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "writer %d line %d", &w, &k), 2) << line;
    EXPECT_EQ(line, "writer " + std::to_string(w) + " line " + std::to_string(k) + " " +
                        std::string(200, static_cast<char>('a' + w)) + "\r");
    EXPECT_TRUE(seen.insert(line).second) << "twice: " << line;
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(writers * each));
}

// A line the disk cannot take leaves the log as it was, and a log it was to
// begin is not made at all; a link at the log's name is never written through.
TEST(Files, ALineThatFailsLeavesTheLogAsItWas) {
  TempDir t;
  platform::Disk disk(t.path());
  disk.set_space_left(0, 0);
  EXPECT_EQ(disk.append("FLEET.LOG", "a line\r\n", 8), io::full);
  EXPECT_FALSE(fs::exists(t.path() / "FLEET.LOG"));
  disk.set_space_left(0, std::nullopt);
  EXPECT_EQ(disk.append("FLEET.LOG", "a line\r\n", 8), io::ok);
  disk.set_space_left(0, 4);
  EXPECT_EQ(disk.append("FLEET.LOG", "another\r\n", 9), io::full);
  EXPECT_EQ(file_bytes(t.path() / "FLEET.LOG"), "a line\r\n");

  std::ofstream(t.path() / "victim") << "precious";
  fs::create_symlink(t.path() / "victim", t.path() / "ALIGN.LOG");
  disk.set_space_left(0, std::nullopt);
  EXPECT_NE(disk.append("ALIGN.LOG", "x\r\n", 3), io::ok);
  EXPECT_EQ(file_bytes(t.path() / "victim"), "precious");
}
