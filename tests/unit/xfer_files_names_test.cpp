// Archive file names: blanks, the drive a name goes to, the backup copy's
// name and the device names refused.
#include <gtest/gtest.h>

#include "transfer/archive.hpp"

using namespace transfer;

TEST(ArchiveNames, DataAndBackupNames) {
  struct Case {
    const char* typed;
    const char* data_drive;
    const char* backup_drive;
    const char* full;
    const char* backup;  // "" when there is no backup pass
  };
  const Case cases[] = {
      {"ARCH1", "B", "C", "B:ARCH1", "C:ARCH1"},
      {"B:ARCH1", "B", "C", "B:ARCH1", "C:ARCH1"},
      {"A:ARCH1", "B", "C", "A:ARCH1", ""},
      {"b:ARCH1", "B", "C", "b:ARCH1", "C:ARCH1"},  // the drive letter in either case
      {"SUB\\ARCH1", "D", "E", "D:SUB\\ARCH1", "E:SUB\\ARCH1"},
      {"B:SUB\\ARCH1", "b", "c", "B:SUB\\ARCH1", "C:SUB\\ARCH1"},
      {"ARCH1", "", "C", "ARCH1", "C:ARCH1"},  // no data drive: the working directory
      {"A:", "A", "B", "A:", "B:"},            // no name left: the drive refuses it later
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(full_archive_name(c.typed, c.data_drive), c.full);
    EXPECT_EQ(backup_archive_name(c.typed, c.data_drive, c.backup_drive), c.backup);
  }
}

TEST(ArchiveNames, TrimAndRefusals) {
  EXPECT_EQ(trim_name("   ARCH 1    "), "ARCH 1");
  EXPECT_EQ(trim_name(std::string(30, ' ')), "");
  EXPECT_EQ(trim_name(""), "");

  struct Case {
    const char* name;
    bool saving, reading;
  };
  const Case cases[] = {
      {"CON", true, true},    {"CON:", true, true},    {"PRN", false, true},
      {"PRN:", false, true},  {"B:CON", false, false}, {"CONFIG", false, false},
      {"PRN1", false, false}, {"AUX", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refused_for_saving(c.name), c.saving);
    EXPECT_EQ(refused_for_reading(c.name), c.reading);
  }
}
