// Replacing a file through a temporary one: the old file survives every failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.hpp"
#include "platform/safe_write.hpp"

using testing_support::VirtualPc;
namespace io = platform::io;

namespace {
const std::string fresh(512, 'N');
int write_fresh(VirtualPc& pc, std::string_view name) {
  return platform::write_file_safely(pc.disk, name, reinterpret_cast<const uint8_t*>(fresh.data()),
                                     fresh.size());
}
}  // namespace

TEST(SafeWrite, ReplacesTheOldFileAndLeavesNoTemporaryOne) {
  VirtualPc pc;
  pc.write_file(pc.drive('B') / "CP", "old contents");
  ASSERT_EQ(write_fresh(pc, "B:CP"), io::ok);
  EXPECT_EQ(pc.read_file(pc.drive('B') / "CP"), fresh);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pc.drive('B')), {}), 1);
}

TEST(SafeWrite, AFileBearingTheTemporarySuffixIsNotTouched) {
  VirtualPc pc;
  pc.write_file(pc.drive('B') / "CP.$$$", "the technician's own");
  ASSERT_EQ(write_fresh(pc, "B:CP"), io::ok);
  EXPECT_EQ(pc.read_file(pc.drive('B') / "CP"), fresh);
  EXPECT_EQ(pc.read_file(pc.drive('B') / "CP.$$$"), "the technician's own");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pc.drive('B')), {}), 2);
}

TEST(SafeWrite, AFailureLeavesTheOldFileByteForByte) {
  struct Case {
    const char* what;
    void (*fault)(VirtualPc&);
    int code;
  };
  const Case cases[] = {
      {"full mid-way", [](VirtualPc& pc) { pc.disk.set_space_left('B', 100); }, io::full},
      {"read-only directory", [](VirtualPc& pc) { pc.disk.set_read_only_dir(2, true); },
       io::protected_file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPc pc;
    pc.write_file(pc.drive('B') / "CP", "old contents");
    c.fault(pc);
    EXPECT_EQ(write_fresh(pc, "B:CP"), c.code);
    EXPECT_EQ(pc.read_file(pc.drive('B') / "CP"), "old contents");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(pc.drive('B')), {}), 1);
  }
}

TEST(SafeWrite, IntoASubdirectory) {
  VirtualPc pc;
  ASSERT_EQ(pc.disk.make_dir("B:BACKUP"), io::ok);
  ASSERT_EQ(write_fresh(pc, "B:BACKUP\\X_1"), io::ok);
  EXPECT_EQ(pc.read_file(pc.drive('B') / "BACKUP" / "X_1"), fresh);
  EXPECT_EQ(write_fresh(pc, "B:NODIR\\X_1"), io::not_found);
}

// Leftovers of interrupted saves of the name go at its next save, however
// many there are; other names' and the technician's files stay.
TEST(SafeWrite, LeftoversOfInterruptedSavesAreRemoved) {
  VirtualPc pc;
  for (int i = 0; i < 120; ++i)
    pc.write_file(pc.drive('B') / ("CP.$KVR" + std::to_string(4000 + i) + "_1"), "half");
  pc.write_file(pc.drive('B') / "CP2.$KVR17_1", "another name's");
  pc.write_file(pc.drive('B') / "CP.$KVR", "the technician's own");
  ASSERT_EQ(write_fresh(pc, "B:CP"), io::ok);
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(pc.drive('B')))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"CP", "CP.$KVR", "CP2.$KVR17_1"}));
}

// Saves never leave their drive: not through a directory link, not through
// a link at the temporary name; a link at the name itself is replaced.
TEST(SafeWrite, LinksNeverLeadOutOfTheDrive) {
  namespace fs = std::filesystem;
  VirtualPc pc;
  const fs::path outside = pc.home() / "outside";
  fs::create_directories(outside);
  fs::create_directory_symlink(outside, pc.drive('B') / "LINKD");
  EXPECT_EQ(write_fresh(pc, "B:LINKD\\ESCAPED"), io::invalid_name);
  EXPECT_FALSE(pc.disk.exists("B:LINKD\\ESCAPED"));
  EXPECT_EQ(pc.disk.can_create("B:LINKD\\ESCAPED"), io::invalid_name);

  // A dangling link where an old-style or guessed temporary name would be.
  fs::create_symlink(outside / "GOT", pc.drive('B') / "CP.$KVR1_1");
  fs::create_symlink(outside / "TARGET", pc.drive('B') / "CP");
  ASSERT_EQ(write_fresh(pc, "B:CP"), io::ok);
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_FALSE(fs::is_symlink(pc.drive('B') / "CP"));
  EXPECT_EQ(pc.read_file(pc.drive('B') / "CP"), fresh);
}
