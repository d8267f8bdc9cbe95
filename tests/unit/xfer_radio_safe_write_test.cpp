// Replacing a file through a temporary one: the old file survives every failure.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"
#include "transfer/safe_write.hpp"

using testing_support::VirtualPc;
namespace io = platform::io;

namespace {
const std::string fresh(512, 'N');
int write_fresh(VirtualPc& pc, std::string_view name) {
  return transfer::write_file_safely(pc.disk, name, reinterpret_cast<const uint8_t*>(fresh.data()),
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
