#include "platform/posix/files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform::files {

namespace fs = std::filesystem;

namespace {

int write_all(int fd, const void* data, std::size_t n) {
  const auto* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (k == 0) return EIO;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return 0;
}

}  // namespace

bool still_at(int fd, const fs::path& path) {
  struct stat open {};
  struct stat named {};
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

int create_new(const fs::path& path, int& fd, mode_t mode) {
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  return fd >= 0 ? 0 : errno;
}

int create_temporary(const fs::path& dir, const std::string& stem, int& fd, fs::path& path) {
  static std::atomic<unsigned> serial{0};
  for (int tries = 0; tries < 100; ++tries) {
    const fs::path p = dir / (stem + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    if (const int e = create_new(p, fd); e != 0) {
      if (e == EEXIST) continue;
      return e;
    }
    // Locked before anyone may take it for abandoned; one that was removed in that moment
    // is given up for the next name.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && still_at(fd, p)) {
      path = p;
      return 0;
    }
    ::close(fd);
    fd = -1;
  }
  return EEXIST;
}

bool remove_if_abandoned(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool gone =
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && still_at(fd, path) && ::unlink(path.c_str()) == 0;
  ::close(fd);
  return gone;
}

int rename_new(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without it: a second name, then the first one removed.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

int sync_dir(const fs::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int e = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return e;
}

int make_new_directory(const fs::path& path, mode_t mode) {
  return ::mkdir(path.c_str(), mode) == 0 ? 0 : errno;
}

int make_directory(const fs::path& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) == 0) return 0;
  const int e = errno;
  if (e != EEXIST) return e;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

int append(const fs::path& path, const void* data, std::size_t n) {
  for (int tries = 0; tries < 10; ++tries) {
    // Never blocking on a FIFO, never through a link; made here when missing.
    constexpr int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    bool made = false;
    int fd = ::open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno == EEXIST) continue;
      made = fd >= 0;
    }
    if (fd < 0) return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return ENXIO;
    }
    while (::flock(fd, LOCK_EX) != 0)
      if (errno != EINTR) {
        const int e = errno;
        ::close(fd);
        return e;
      }
    int e = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (e == 0 && st.st_nlink == 0) {
      // Removed by a run whose first line failed, while this one waited: made again.
      ::close(fd);
      continue;
    }
    if (e == 0) {
      e = write_all(fd, data, n);
      // What a full disk let through is no line: the file is as it was, or gone when this
      // line was to be its first.
      if (e != 0 && made && st.st_size == 0)
        ::unlink(path.c_str());
      else if (e != 0 && ::ftruncate(fd, st.st_size) != 0) {
        // Not cut back: the part stays, and the write's own error is the one told.
      }
    }
    if (e == 0 && ::fsync(fd) != 0) e = errno;
    ::close(fd);  // the lock with it
    return e;
  }
  return EAGAIN;
}

}  // namespace platform::files
