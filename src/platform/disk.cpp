#include "platform/disk.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/posix/files.hpp"

namespace platform {

namespace fs = std::filesystem;

// Closes the descriptor held so far and empties the source, so that each descriptor has one owner
// and is closed once. The open methods rely on this when they assign File() to drop a file the
// caller still had open.
Disk::File& Disk::File::operator=(File&& o) noexcept {
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    drive_ = o.drive_;
    o.fd_ = -1;
  }
  return *this;
}

Disk::File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

// Slot 0 is the current directory, for names without a drive; slots 1 to 5 are A to E. The drive
// directories need not exist yet: check_ready looks at each use.
Disk::Disk(fs::path current_dir) : current_(std::move(current_dir)) {
  dirs_[0] = current_;
  for (char c = 'A'; c <= 'E'; ++c) dirs_[c - 'A' + 1] = current_ / "drives" / std::string(1, c);
}

// A letter outside A to E is ignored.
void Disk::map_drive(char letter, fs::path dir) {
  int d = drive_of(std::string(1, letter) + ":");
  if (d > 0) dirs_[d] = std::move(dir);
}

fs::path Disk::drive_dir(char letter) const {
  int d = drive_of(std::string(1, letter) + ":");
  return d > 0 ? dirs_[d] : fs::path{};
}

// 0 means no drive given, 1 to 5 the drives A to E, -1 any other letter before a colon: "b:X"
// gives 2, "Z:X" gives -1. The result indexes the per-drive arrays, so -1 must be refused first,
// as resolve does.
int Disk::drive_of(std::string_view name) {
  if (name.size() < 2 || name[1] != ':') return 0;
  char c = name[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (c >= 'A' && c <= 'E') return c - 'A' + 1;
  return -1;
}

int Disk::resolve(std::string_view name, fs::path& out) const {
  const int d = drive_of(name);
  if (d < 0) return io::unknown_device;
  return resolve_under(dirs_[d], name, out);
}

// Takes the root from the caller, so open_read can look the same name up under shared_. Only the
// parent directory is checked against the root, because the last part may not exist yet; open_read
// checks the full path itself.
int Disk::resolve_under(const fs::path& root, std::string_view name, fs::path& out) const {
  const int d = drive_of(name);
  std::string rest(d > 0 ? name.substr(2) : name);
  // "A:\SUB\X" becomes "SUB/X". The leading slashes must go, since appending an absolute path to a
  // fs::path replaces what was there and would drop the root.
  for (char& c : rest)
    if (c == '\\') c = '/';
  while (!rest.empty() && rest.front() == '/') rest.erase(rest.begin());
  if (rest.empty()) return io::invalid_name;
  // A DOS name never leaves its drive; each part names whatever entry
  // matches it in any case.
  fs::path p = root;
  for (const auto& part : fs::path(rest)) {
    if (part == "..") return io::invalid_name;
    if (part.empty() || part == ".") continue;
    // One level at a time, because host_entry searches the directory found so far.
    p /= as_written_ ? part.string() : host_entry(p, part.string());
  }
  // A directory link inside the drive must not lead out of it.
  if (!inside(root, p.parent_path())) return io::invalid_name;
  out = std::move(p);
  return io::ok;
}

// Compares resolved paths element by element, so /d/AB does not count as lying inside /d/A, as it
// would by a plain text prefix. weakly_canonical also takes a path whose end does not exist yet. A
// path that cannot be resolved counts as outside.
bool Disk::inside(const fs::path& root, const fs::path& p) {
  std::error_code ec;
  const fs::path r = fs::weakly_canonical(root, ec);
  if (ec) return false;
  const fs::path q = fs::weakly_canonical(p, ec);
  if (ec) return false;
  auto [ri, qi] = std::mismatch(r.begin(), r.end(), q.begin(), q.end());
  // The second case is a root written with a trailing slash, whose last element is empty.
  return ri == r.end() || (std::next(ri) == r.end() && ri->empty());
}

namespace {
std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}
}  // namespace

std::string Disk::host_entry(const fs::path& dir, const std::string& part) {
  // DOS names have one case: the upper-case entry first, then the name as
  // written, then any other spelling (the least in byte order, so the choice
  // does not depend on the directory's order).  A new name is upper case.
  const std::string want = upper(part);
  std::error_code ec;
  if (fs::exists(dir / want, ec)) return want;
  if (part != want && fs::exists(dir / part, ec)) return part;
  std::string best;
  // With the error code given, a directory that is missing or unreadable ends the search without
  // an exception, and the name counts as new. With "Read.me" and "READ.me" present, "read.me"
  // finds "READ.me", as 'E' sorts before 'e'.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (upper(n) == want && (best.empty() || n < best)) best = std::move(n);
  }
  return best.empty() ? want : best;
}

// Returns -1 for a retry and otherwise the io code to hand on, so callers loop while the result is
// negative. Without a hook the operation fails at once.
int Disk::critical(int code, int drive) {
  if (!hook_) return code == crit::write_protect ? io::protected_file : io::offline;
  CriticalError e;
  e.code = code;
  e.error_class = code == crit::write_protect ? 3 : 2;
  e.action = code == crit::write_protect ? 4 : 5;
  e.locus = 2;
  if (drive > 0) {
    std::error_code ec;
    e.drive = static_cast<char>('A' + drive - 1);
    e.dir = dirs_[drive];
    e.dir_exists = fs::exists(e.dir, ec);
  }
  switch (hook_(e)) {
    case CriticalAnswer::retry:
      return -1;
    case CriticalAnswer::fail:
    case CriticalAnswer::abort:  // abort ends the program inside the hook
      break;
  }
  return code == crit::write_protect ? io::protected_file : io::offline;
}

// The current directory, slot 0, is taken as ready without a look. For a drive the directory is
// tested again after each retry, so the answer follows what the user changed meanwhile.
int Disk::check_ready(int drive) {
  if (drive <= 0) return io::ok;
  for (;;) {
    std::error_code ec;
    if (fs::is_directory(dirs_[drive], ec)) return io::ok;
    int r = critical(crit::not_ready, drive);
    if (r >= 0) return r;
  }
}

// Needs a drive from a name that resolve accepted, since it indexes the arrays.
int Disk::check_writable(int drive) {
  for (;;) {
    // Inside the loop because the drive may have changed by the time a retry is asked for.
    if (int r = check_ready(drive); r != io::ok) return r;
    // A write-protected drive goes to the hook and can be retried; a read-only directory is
    // refused without asking.
    if (!write_protected_[drive]) return read_only_dir_[drive] ? io::protected_file : io::ok;
    int r = critical(crit::write_protect, drive);
    if (r >= 0) return r;
  }
}

int Disk::from_errno(int e) {
  switch (e) {
    case 0:
      return io::ok;
    case ENOENT:
    case ENOTDIR:
      return io::not_found;
    case EACCES:
    case EPERM:
    case EROFS:
      return io::protected_file;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return io::full;  // EFBIG: past the file-size limit
    case ENAMETOOLONG:
    case EINVAL:
    case EISDIR:
      return io::invalid_name;
    case ELOOP:  // a link where a file is made: never written through
    case ENXIO:  // no regular file
      return io::invalid_device;
    case EBUSY:
    case ETXTBSY:
      return io::in_use;
    case EIO:
      return io::hard_data;
    case EBADF:
      return io::not_open;
    default:
      return io::internal;
  }
}

// On failure f keeps the file it had; it is replaced only once the new descriptor has passed every
// check.
int Disk::open_read(std::string_view name, File& f) {
  fs::path p;
  if (int r = resolve(name, p); r != io::ok) return r;
  int d = drive_of(name);
  if (int r = check_ready(d); r != io::ok) return r;
  fs::path root = dirs_[d];
  std::error_code ec;
  // Only names without a drive fall back to shared_. symlink_status looks at the link itself, so a
  // link in the current directory that leads nowhere still hides the shared file.
  if (d == 0 && !shared_.empty() && !fs::exists(fs::symlink_status(p, ec))) {
    fs::path q;
    if (resolve_under(shared_, name, q) == io::ok && fs::exists(q, ec)) {
      p = std::move(q);
      root = shared_;
    }
  }
  // resolve checked only the parent, so this catches a last part that is itself a link out of the
  // root.
  if (!inside(root, p)) return io::invalid_name;
  // Never blocking: a FIFO or a device opens at once and is then refused.
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return from_errno(errno);
  // Zeroed so that after a failed fstat the directory test below is false and the answer is
  // invalid_device.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool dir = S_ISDIR(st.st_mode);
    ::close(fd);
    return dir ? io::invalid_name : io::invalid_device;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  f = File();
  f.fd_ = fd;
  f.drive_ = d;
  return io::ok;
}

int Disk::create(std::string_view name, File& f) { return create_file(name, f, false); }

int Disk::create_new(std::string_view name, File& f) { return create_file(name, f, true); }

int Disk::create_file(std::string_view name, File& f, bool must_be_new) {
  fs::path p;
  if (int r = resolve(name, p); r != io::ok) return r;
  const int d = drive_of(name);
  for (;;) {
    if (int r = check_writable(d); r != io::ok) return r;
    int fd = -1;
    int e = 0;
    if (must_be_new) {
      e = files::create_new(p, fd);
    } else {
      fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) e = errno;
    }
    if (e == EROFS) {
      int r = critical(crit::write_protect, d);
      if (r < 0) continue;
      return r;
    }
    if (e == EEXIST && must_be_new) {
      std::error_code ec;
      return fs::is_directory(fs::symlink_status(p, ec)) ? io::invalid_name : io::in_use;
    }
    if (e != 0) return from_errno(e);
    f = File();
    f.fd_ = fd;
    f.drive_ = d;
    return io::ok;
  }
}

// One read may bring less than asked, so this goes on until n bytes or the end of the file. A
// short count with io::ok therefore means the end: 512 asked of a 300-byte file gives got = 300.
// After an error got still tells how much arrived.
int Disk::read(File& f, void* buf, std::size_t n, std::size_t& got) {
  got = 0;
  if (f.fd_ < 0) return io::not_open;
  auto* b = static_cast<uint8_t*>(buf);
  while (got < n) {
    ssize_t k = ::read(f.fd_, b + got, n - got);
    if (k < 0) {
      if (errno == EINTR) continue;
      return from_errno(errno);
    }
    if (k == 0) break;
    got += static_cast<std::size_t>(k);
  }
  return io::ok;
}

int Disk::write(File& f, const void* buf, std::size_t n) {
  if (f.fd_ < 0) return io::not_open;
  // An optional limit on the drive's remaining bytes; without a value only the host's own space
  // counts.
  auto& left = space_left_[f.drive_];
  if (left) {
    // All or nothing: with 100 bytes left, a write of 60 leaves 40, and a following write of 50
    // sets the rest to 0 and puts nothing in the file.
    if (*left < n) {
      *left = 0;
      return io::full;
    }
    *left -= n;
  }
  const auto* b = static_cast<const uint8_t*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t k = ::write(f.fd_, b + done, n - done);
    if (k < 0) {
      if (errno == EINTR) continue;
      return from_errno(errno);
    }
    done += static_cast<std::size_t>(k);
  }
  return io::ok;
}

// Waits until the host has the data on the medium, which write alone does not promise.
int Disk::flush(File& f) {
  if (f.fd_ < 0) return io::not_open;
  return ::fsync(f.fd_) == 0 ? io::ok : from_errno(errno);
}

int Disk::close(File& f) {
  if (f.fd_ < 0) return io::not_open;
  int r = ::close(f.fd_) == 0 ? io::ok : from_errno(errno);
  // Given up even when close reports an error: the number may already belong to another file, so
  // it must not be closed again by the destructor.
  f.fd_ = -1;
  return r;
}

// After an error out may hold the part read so far; the early returns leave the closing to File's
// destructor.
int Disk::read_all(std::string_view name, std::string& out) {
  out.clear();
  File f;
  if (int r = open_read(name, f); r != io::ok) return r;
  char buf[4096];
  for (;;) {
    std::size_t got = 0;
    if (int r = read(f, buf, sizeof buf, got); r != io::ok) return r;
    if (got == 0) break;
    out.append(buf, got);
  }
  return close(f);
}

// Tries a real open, so a file that is there but cannot be read counts as absent, with the reason
// in err.
bool Disk::exists(std::string_view name, int& err) {
  File f;
  err = open_read(name, f);
  return err == io::ok;
}

// Every failure gives -1, so 0 means a file that is really empty.
int64_t Disk::file_size(std::string_view name) {
  fs::path p;
  if (resolve(name, p) != io::ok) return -1;
  if (check_ready(drive_of(name)) != io::ok) return -1;
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return -1;
  auto n = fs::file_size(p, ec);
  return ec ? -1 : static_cast<int64_t>(n);
}

int Disk::can_create(std::string_view name) {
  fs::path p;
  if (int r = resolve(name, p); r != io::ok) return r;
  int d = drive_of(name);
  if (int r = check_writable(d); r != io::ok) return r;
  // Another run testing the same name at the same moment makes it come and go.
  for (int tries = 0;; ++tries) {
    const int r = can_create_at(p);
    if (tries < 10 && (r == -EEXIST || r == -ENOENT)) continue;
    return r < 0 ? from_errno(-r) : r;
  }
}

int Disk::can_create_at(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return io::invalid_name;
    // A link at the name is replaced by the save, never written through;
    // what is left is whether the directory takes a new entry.
    if (S_ISREG(st.st_mode)) {
      int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);  // no truncation
      if (fd < 0) return errno == ENOENT ? -ENOENT : from_errno(errno);
      ::close(fd);
      return io::ok;
    }
    if (!S_ISLNK(st.st_mode)) return io::invalid_device;
    return ::access(p.parent_path().c_str(), W_OK) == 0 ? io::ok : from_errno(errno);
  }
  int fd = -1;
  if (const int e = files::create_new(p, fd); e != 0) return e == EEXIST ? -EEXIST : from_errno(e);
  ::close(fd);
  ::unlink(p.c_str());
  return io::ok;
}

int Disk::rename(std::string_view from, std::string_view to) {
  fs::path a, b;
  if (int r = resolve(from, a); r != io::ok) return r;
  if (int r = resolve(to, b); r != io::ok) return r;
  if (int r = check_writable(drive_of(to)); r != io::ok) return r;
  if (::rename(a.c_str(), b.c_str()) != 0) return from_errno(errno);
  // The new entry is on the medium too, not only the file's bytes.
  return from_errno(files::sync_dir(b.parent_path()));
}

int Disk::rename_new(std::string_view from, std::string_view to, bool& taken) {
  taken = false;
  fs::path a, b;
  if (int r = resolve(from, a); r != io::ok) return r;
  if (int r = resolve(to, b); r != io::ok) return r;
  if (int r = check_writable(drive_of(to)); r != io::ok) return r;
  if (const int e = files::rename_new(a, b); e != 0) {
    taken = e == EEXIST;
    return from_errno(e);
  }
  return from_errno(files::sync_dir(b.parent_path()));
}

int Disk::append(std::string_view name, const void* data, std::size_t n) {
  fs::path p;
  if (int r = resolve(name, p); r != io::ok) return r;
  const int d = drive_of(name);
  for (;;) {
    if (int r = check_writable(d); r != io::ok) return r;
    auto& left = space_left_[d];
    if (left && *left < n) {
      *left = 0;
      return io::full;
    }
    const int e = files::append(p, data, n);
    if (e == EROFS) {
      int r = critical(crit::write_protect, d);
      if (r < 0) continue;
      return r;
    }
    if (e == 0 && left) *left -= n;
    return from_errno(e);
  }
}

int Disk::create_temporary(std::string_view target, File& f, std::string& tmp_name) {
  fs::path p;
  if (int r = resolve(target, p); r != io::ok) return r;
  int d = drive_of(target);
  if (int r = check_writable(d); r != io::ok) return r;
  const fs::path dir = p.parent_path();
  const std::string base = upper(p.filename().string()) + temp_mark;
  // What interrupted saves of this name left behind, and only that: a save that is still
  // running holds its temporary file locked.
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (is_own_temporary(upper(n), base)) files::remove_if_abandoned(it->path());
  }
  // The name as it will be found again: in upper case, unless names are used as written.
  const std::string stem =
      (as_written_ ? p.filename().string() : upper(p.filename().string())) + temp_mark;
  for (;;) {
    int fd = -1;
    fs::path tp;
    const int e = files::create_temporary(dir, stem, fd, tp);
    if (e == 0) {
      f = File();
      f.fd_ = fd;
      f.drive_ = d;
      tmp_name = std::string(target) +
                 tp.filename().string().substr(stem.size() - std::string_view(temp_mark).size());
      return io::ok;
    }
    if (e == EEXIST) return io::in_use;
    if (e == EROFS) {
      int r = critical(crit::write_protect);
      if (r < 0) continue;
      return r;
    }
    return from_errno(e);
  }
}

// Strict, because a match is deleted. After the base "12_3" passes, while "12_", "_3" and "1_2_3"
// do not; the last fails because its second "_" is not a digit.
bool Disk::is_own_temporary(const std::string& entry, const std::string& base) {
  // base, digits, "_", digits
  if (entry.size() <= base.size() || entry.compare(0, base.size(), base) != 0) return false;
  const std::string rest = entry.substr(base.size());
  const auto us = rest.find('_');
  if (us == std::string::npos || us == 0 || us + 1 == rest.size()) return false;
  for (std::size_t i = 0; i < rest.size(); ++i)
    if (i != us && (rest[i] < '0' || rest[i] > '9')) return false;
  return true;
}

int Disk::remove(std::string_view name) {
  fs::path p;
  if (int r = resolve(name, p); r != io::ok) return r;
  // Removes a link itself, not the file it points to.
  if (::unlink(p.c_str()) != 0) return from_errno(errno);
  return io::ok;
}

int Disk::make_dir(std::string_view name) {
  fs::path p;
  if (int r = resolve(name, p); r != io::ok) return r;
  if (int r = check_writable(drive_of(name)); r != io::ok) return r;
  return from_errno(files::make_directory(p));
}

// Tells only whether anything is left, not whether a given file fits. A limit that was set goes
// before the host's figure; f_bavail counts the blocks open to ordinary users, without those
// reserved for root.
bool Disk::has_space(int drive) {
  if (drive < 0 || drive > 5) return false;
  if (space_left_[drive]) return *space_left_[drive] > 0;
  struct statvfs st {};
  if (::statvfs(dirs_[drive].c_str(), &st) != 0) return false;
  return st.f_bavail > 0;
}

void Disk::set_write_protected(char letter, bool on) {
  int d = drive_of(std::string(1, letter) + ":");
  if (d > 0) write_protected_[d] = on;
}

// Takes the slot number, not a letter, so the current directory, 0, can be set too.
void Disk::set_read_only_dir(int drive, bool on) {
  if (drive >= 0 && drive <= 5) read_only_dir_[drive] = on;
}

void Disk::set_space_left(char letter, std::optional<uint64_t> bytes) {
  const int d = letter == 0 ? 0 : drive_of(std::string(1, letter) + ":");
  if (d >= 0) space_left_[d] = bytes;
}

}  // namespace platform
