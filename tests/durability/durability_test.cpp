// A saved file survives a power cut once the program says it is saved: its
// bytes reach the medium before the rename, and the rename itself (the
// directory) after it.  fsync and rename are watched here from below, as
// the C library is asked for them, and a failing directory sync can be
// played.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harness.hpp"
#include "platform/safe_write.hpp"
#include "state/installation_file.hpp"

namespace {

struct Watch {
  bool on = false;
  bool fail_dir_sync = false;
  std::filesystem::path root;  // paths are shown below this
  std::vector<std::string> calls;
};
Watch watch;

std::string shown(const std::filesystem::path& p) {
  const std::string s = std::filesystem::relative(p, watch.root).string();
  return s == "." ? "/" : s;
}

std::string path_of_fd(int fd) {
  char link[64], target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n < 0 ? "?" : std::string(target, static_cast<std::size_t>(n));
}

}  // namespace

extern "C" int fsync(int fd) {
  static auto real = reinterpret_cast<int (*)(int)>(::dlsym(RTLD_NEXT, "fsync"));
  if (watch.on) {
    struct stat st {};
    const bool dir = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    watch.calls.push_back("fsync " + shown(path_of_fd(fd)));
    if (dir && watch.fail_dir_sync) {
      errno = EIO;
      return -1;
    }
  }
  return real(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static auto real =
      reinterpret_cast<int (*)(const char*, const char*)>(::dlsym(RTLD_NEXT, "rename"));
  const int r = real(from, to);
  if (watch.on && r == 0) {
    namespace fs = std::filesystem;
    watch.calls.push_back("rename " + shown(fs::absolute(from).lexically_normal()) + " " +
                          shown(fs::weakly_canonical(to)));
  }
  return r;
}

namespace {

using testing_support::VirtualPc;
namespace io = platform::io;

struct Save {
  const char* what;
  std::function<int(VirtualPc&)> run;
  std::string file, dir;  // as shown
};

std::vector<Save> saves() {
  return {
      {"archive on drive B",
       [](VirtualPc& pc) {
         const std::string bytes(512, 'N');
         return platform::write_file_safely(
             pc.disk, "B:CP", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
       },
       "drives/B/CP", "drives/B"},
      {"installation file",
       [](VirtualPc& pc) {
         shell::save_install(*pc.app);
         return pc.app->ui.io_error;
       },
       "INSTALL.DTA", "/"},
  };
}

void start_watching(const VirtualPc& pc, bool fail_dir_sync) {
  watch = Watch{};
  watch.root = std::filesystem::weakly_canonical(pc.home());
  watch.fail_dir_sync = fail_dir_sync;
  watch.on = true;
}

}  // namespace

TEST(Durability, TheFileIsSyncedThenRenamedThenItsDirectorySynced) {
  for (const Save& s : saves()) {
    SCOPED_TRACE(s.what);
    VirtualPc pc;
    start_watching(pc, false);
    const int r = s.run(pc);
    watch.on = false;
    ASSERT_EQ(r, io::ok);
    ASSERT_EQ(watch.calls.size(), 3u) << ::testing::PrintToString(watch.calls);
    const std::string& file_sync = watch.calls[0];
    const std::string temporary = file_sync.substr(std::string("fsync ").size());
    EXPECT_NE(temporary, s.file);  // the bytes go to a temporary file first
    EXPECT_EQ(watch.calls[1], "rename " + temporary + " " + s.file);
    EXPECT_EQ(watch.calls[2], "fsync " + s.dir);
  }
}

// The rename went through but may not survive a power cut: the save is not
// reported as done.
TEST(Durability, AFailingDirectorySyncIsAnError) {
  for (const Save& s : saves()) {
    SCOPED_TRACE(s.what);
    VirtualPc pc;
    start_watching(pc, true);
    const int r = s.run(pc);
    watch.on = false;
    EXPECT_NE(r, io::ok);
  }
}
