// DOS names on the drive directories, and the disk faults.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "harness.hpp"
#include "platform/disk.hpp"
#include "platform/posix/shutdown.hpp"

using testing_support::VirtualPc;

TEST(Disk, NamesResolveToTheirDriveDirectories) {
  VirtualPc pc;
  std::filesystem::path p;
  EXPECT_EQ(pc.disk.resolve("B:TEST1", p), platform::io::ok);
  EXPECT_EQ(p, pc.drive('B') / "TEST1");
  EXPECT_EQ(pc.disk.resolve("b:TEST1", p), platform::io::ok);
  EXPECT_EQ(p, pc.drive('B') / "TEST1");
  EXPECT_EQ(pc.disk.resolve("HELP\\MAIN.HLP", p), platform::io::ok);
  EXPECT_EQ(p, pc.home() / "HELP" / "MAIN.HLP");
  EXPECT_EQ(pc.disk.resolve("F:X", p), platform::io::unknown_device);
  EXPECT_EQ(pc.disk.resolve("A:..\\B\\X", p),
            platform::io::invalid_name);  // never leaves its drive
  EXPECT_EQ(pc.disk.resolve("A:", p), platform::io::invalid_name);
}

TEST(Disk, ReadWriteAndInjectedFullDisk) {
  VirtualPc pc;
  platform::Disk::File f;
  ASSERT_EQ(pc.disk.create("B:DATA", f), platform::io::ok);
  EXPECT_EQ(pc.disk.write(f, "0123456789", 10), platform::io::ok);
  EXPECT_EQ(pc.disk.close(f), platform::io::ok);
  EXPECT_EQ(pc.disk.file_size("B:DATA"), 10);
  EXPECT_TRUE(pc.disk.exists("B:DATA"));
  int err = 0;
  EXPECT_FALSE(pc.disk.exists("B:NONE", err));
  EXPECT_EQ(err, platform::io::not_found);

  pc.disk.set_space_left('B', 4);
  EXPECT_TRUE(pc.disk.has_space(2));
  ASSERT_EQ(pc.disk.create("B:BIG", f), platform::io::ok);
  EXPECT_EQ(pc.disk.write(f, "0123", 4), platform::io::ok);
  EXPECT_EQ(pc.disk.write(f, "4", 1), platform::io::full);
  EXPECT_FALSE(pc.disk.has_space(2));
}

TEST(Disk, CanCreateLeavesAnExistingFileAlone) {
  VirtualPc pc;
  pc.write_file(pc.drive('B') / "OLD", "precious");
  EXPECT_EQ(pc.disk.can_create("B:OLD"), platform::io::ok);
  EXPECT_EQ(pc.read_file(pc.drive('B') / "OLD"), "precious");
  EXPECT_EQ(pc.disk.can_create("B:NEW"), platform::io::ok);
  EXPECT_FALSE(std::filesystem::exists(pc.drive('B') / "NEW"));
}

// A name finds its file whatever the case of either; a new name is upper case.
TEST(Disk, NamesAreFoundInAnyCase) {
  VirtualPc pc;
  namespace fs = std::filesystem;
  pc.write_file(pc.drive('B') / "test1", "lower");
  pc.write_file(pc.home() / "notes.dta", "settings");
  fs::create_directories(pc.drive('B') / "backup");
  pc.write_file(pc.drive('B') / "backup" / "Old_1", "kept");

  EXPECT_TRUE(pc.disk.exists("B:TEST1"));
  EXPECT_TRUE(pc.disk.exists("b:Test1"));
  EXPECT_EQ(pc.disk.file_size("B:TEST1"), 5);
  std::string text;
  EXPECT_EQ(pc.disk.read_all("NOTES.DTA", text), platform::io::ok);
  EXPECT_EQ(text, "settings");
  EXPECT_EQ(pc.disk.read_all("B:BACKUP\\OLD_1", text), platform::io::ok);
  EXPECT_EQ(text, "kept");

  // Writing, the overwrite test and replacing go to the file that is there.
  platform::Disk::File f;
  ASSERT_EQ(pc.disk.create("B:TEST1", f), platform::io::ok);
  EXPECT_EQ(pc.disk.write(f, "new", 3), platform::io::ok);
  EXPECT_EQ(pc.disk.close(f), platform::io::ok);
  EXPECT_EQ(pc.read_file(pc.drive('B') / "test1"), "new");
  EXPECT_FALSE(fs::exists(pc.drive('B') / "TEST1"));
  EXPECT_EQ(pc.disk.can_create("B:TEST1"), platform::io::ok);
  EXPECT_EQ(pc.read_file(pc.drive('B') / "test1"), "new");
  ASSERT_EQ(pc.disk.create("B:TEST1.TMP", f), platform::io::ok);
  EXPECT_EQ(pc.disk.close(f), platform::io::ok);
  EXPECT_TRUE(fs::exists(pc.drive('B') / "TEST1.TMP"));  // new names in upper case
  EXPECT_EQ(pc.disk.rename("B:TEST1.TMP", "B:TEST1"), platform::io::ok);
  EXPECT_EQ(pc.read_file(pc.drive('B') / "test1"), "");
  EXPECT_EQ(pc.disk.remove("B:Test1"), platform::io::ok);
  EXPECT_FALSE(fs::exists(pc.drive('B') / "test1"));

  // A new file in an existing directory of another case.
  ASSERT_EQ(pc.disk.create("B:BACKUP\\NEW_2", f), platform::io::ok);
  EXPECT_EQ(pc.disk.close(f), platform::io::ok);
  EXPECT_TRUE(fs::exists(pc.drive('B') / "backup" / "NEW_2"));
  EXPECT_EQ(pc.disk.make_dir("B:Backup"), platform::io::ok);
  EXPECT_FALSE(fs::exists(pc.drive('B') / "BACKUP"));
}

TEST(Disk, TheUpperCaseEntryWinsOverOtherSpellings) {
  VirtualPc pc;
  pc.write_file(pc.drive('C') / "Test1", "mixed");
  pc.write_file(pc.drive('C') / "test1", "lower");
  std::string text;
  EXPECT_EQ(pc.disk.read_all("c:tEST1", text), platform::io::ok);
  EXPECT_EQ(text, "mixed");  // no upper-case entry: the least spelling, whatever the order
  pc.write_file(pc.drive('C') / "TEST1", "upper");
  EXPECT_EQ(pc.disk.read_all("C:test1", text), platform::io::ok);
  EXPECT_EQ(text, "upper");
}

TEST(Memory, BudgetRefusesBlocks) {
  platform::Memory mem(1024);
  void* a = mem.dosalloc(512);  // 33 paragraphs
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(mem.in_use(), 528u);
  EXPECT_EQ(mem.dosalloc(600), nullptr);
  EXPECT_TRUE(mem.dosfree(a));
  EXPECT_FALSE(mem.dosfree(a));
  {
    auto b = mem.block(900);
    EXPECT_TRUE(b);
    EXPECT_FALSE(mem.block(900));
  }
  EXPECT_EQ(mem.in_use(), 0u);
}

// Only regular files are opened for reading, at once and never blocking: a
// FIFO (no writer) or a device is not a file.
TEST(Disk, FifosAndDevicesAreNotFiles) {
  namespace fs = std::filesystem;
  VirtualPc pc;
  ASSERT_EQ(::mkfifo((pc.drive('B') / "PIPE").c_str(), 0644), 0);
  pc.disk.map_drive('D', "/dev");
  for (const char* name : {"B:PIPE", "D:ZERO"}) {
    SCOPED_TRACE(name);
    platform::Disk::File f;
    EXPECT_EQ(pc.disk.open_read(name, f), platform::io::invalid_device);
    std::string text;
    EXPECT_EQ(pc.disk.read_all(name, text), platform::io::invalid_device);
  }
  EXPECT_EQ(pc.disk.can_create("B:PIPE"), platform::io::invalid_device);  // would block
}

// Past a file-size limit a write fails with the full-disk error instead of
// the signal killing the program (checked in a child, which takes the
// program's signal handling and the limit).
TEST(Disk, AFileSizeLimitIsAFullDiskNotADeath) {
  VirtualPc pc;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::install_signal_handlers();
    rlimit lim{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    platform::Disk::File f;
    if (pc.disk.create("B:BIG", f) != platform::io::ok) ::_exit(10);
    const std::string bytes(512, 'x');
    ::_exit(pc.disk.write(f, bytes.data(), bytes.size()));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), platform::io::full);
}
