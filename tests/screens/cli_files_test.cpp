// The files the commands and the simulated radio keep beside the radio: the
// radio's state file (one radio at a time, never through a planted link,
// written only when the memory changes, in its own mode) and the backup of
// program, told as kept only when it is there whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli_fixture.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "codeplug_fixture.hpp"
#include "harness.hpp"
#include "sim/setup.hpp"

namespace fs = std::filesystem;
using cli_fixture::Outcome;
using CliPc = cli_fixture::CommandPc;
using testing_support::file_bytes;

namespace {

struct stat stat_of(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st;
}

// The radio's codeplug with another timeout timer, as the screens save it.
codeplug::Image changed(CliPc& c) {
  codeplug::State cp;
  codeplug_fixture::load(cp, c.radio_memory());
  cp.rdb[1].timeout_timer = 90;
  codeplug::Image out;
  codeplug::pack(cp, out);
  codeplug::compute_checksums(out);
  return out;
}

// The program's radio started on the state file at path, its memory writes kept there.
void start_on(CliPc& c, sim::StateFile& file, const fs::path& path) {
  sim::Setup setup;
  setup.state = path.string();
  std::string error;
  ASSERT_TRUE(sim::apply(*c.pc.radio, setup, file, error)) << error;
  sim::keep_state(*c.pc.radio, file);
}

}  // namespace

// A link planted where a temporary state file might be made is never
// written through, and the state file stays a file.
TEST(SimStateFile, APlantedLinkIsNeverFollowed) {
  testing_support::TempDir t;
  const fs::path state = t.path() / "radio.state";
  std::ofstream(t.path() / "victim") << "precious";
  // The name a temporary file of this process once had.
  fs::create_symlink(t.path() / "victim",
                     t.path() / ("radio.state.tmp" + std::to_string(getpid())));
  CliPc c;
  sim::StateFile file;
  start_on(c, file, state);
  c.write("new.cpl", changed(c));
  ASSERT_EQ(c.run({"program", c.path("new.cpl"), "--yes"}).status, 0);
  EXPECT_EQ(file_bytes(t.path() / "victim"), "precious");
  EXPECT_TRUE(S_ISREG(stat_of(state).st_mode));
  const codeplug::Image now = c.radio_memory();
  EXPECT_EQ(file_bytes(state), std::string(now.begin(), now.end()));
}

// A second radio on a state file another one runs on is refused, also once
// the first has saved its memory; when the first is gone it may start.
TEST(SimStateFile, TwoRadiosOnOneFileTheSecondIsRefused) {
  testing_support::TempDir t;
  sim::Setup setup;
  setup.state = (t.path() / "radio.state").string();
  CliPc first, second;
  std::string error;
  {
    sim::StateFile a;
    start_on(first, a, *setup.state);
    for (const bool saved : {false, true}) {
      SCOPED_TRACE(saved ? "after a save" : "at start");
      if (saved) {
        first.write("new.cpl", changed(first));
        ASSERT_EQ(first.run({"program", first.path("new.cpl"), "--yes"}).status, 0);
      }
      sim::StateFile b;
      EXPECT_FALSE(sim::apply(*second.pc.radio, setup, b, error));
      EXPECT_EQ(error, "the state file " + *setup.state + " is in use by another simulated radio");
    }
    first.pc.radio->on_event({});
  }
  sim::StateFile b;
  EXPECT_TRUE(sim::apply(*second.pc.radio, setup, b, error)) << error;
  EXPECT_EQ(second.radio_memory(), first.radio_memory());
}

// A state file that is there is not rewritten at start, nor by a command
// that writes nothing into the radio; a memory write replaces it in its own
// mode.
TEST(SimStateFile, WrittenOnlyWhenTheMemoryChangesAndInItsMode) {
  testing_support::TempDir t;
  const fs::path state = t.path() / "radio.state";
  CliPc c;
  const codeplug::Image factory = c.radio_memory();
  std::ofstream(state, std::ios::binary)
      .write(reinterpret_cast<const char*>(factory.data()), factory.size());
  fs::permissions(state, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const struct stat before = stat_of(state);

  sim::StateFile file;
  start_on(c, file, state);
  ASSERT_EQ(c.run({"read", c.path("now.cpl")}).status, 0);
  ASSERT_EQ(c.run({"check", c.path("now.cpl")}).status, 0);
  const struct stat after_read = stat_of(state);
  EXPECT_EQ(after_read.st_ino, before.st_ino);
  EXPECT_EQ(after_read.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after_read.st_mtim.tv_sec, before.st_mtim.tv_sec);

  c.write("new.cpl", changed(c));
  ASSERT_EQ(c.run({"program", c.path("new.cpl"), "--yes"}).status, 0);
  const codeplug::Image now = c.radio_memory();
  EXPECT_NE(now, factory);
  EXPECT_EQ(file_bytes(state), std::string(now.begin(), now.end()));
  EXPECT_EQ(stat_of(state).st_mode & 07777, 0444u);
}

// program on a full home: no backup is told as kept, the radio is not
// written, and nothing of the backup is left.
TEST(CliProgramBackup, ABackupTheDiskCannotTakeIsNotToldAsKept) {
  CliPc c;
  const codeplug::Image old = c.radio_memory();
  c.write("new.cpl", changed(c));
  c.pc.disk.set_space_left(0, 100);  // the home fills up
  const Outcome r = c.run({"program", c.path("new.cpl"), "--yes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.find("was kept in"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("No Backup Saved: Radio Not Programmed: Device Full."), std::string::npos)
      << r.err;
  EXPECT_EQ(c.radio_memory(), old);
  EXPECT_TRUE(fs::is_empty(c.pc.home() / "BACKUP"));
}
