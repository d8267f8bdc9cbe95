#include "platform/posix/serial_posix.hpp"

// termios2 lives in the kernel's headers; <termios.h> must stay out.
#include <asm/termbits.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/posix/shutdown.hpp"

namespace platform {

struct PosixSerial::Saved {
  termios2 tio{};
};

// The driver's error counters; a pseudo-terminal has none, then every marked
// character counts as a parity error.
struct PosixSerial::Counters {
  bool available = false;
  serial_icounter_struct last{};
};

std::string serial_error_text(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "Permission denied";
    case EBUSY:
    case EWOULDBLOCK:
      return "Busy: another program holds it";
    case ENOENT:
      return "No such device";
    case ENXIO:
    case ENODEV:
      return "Device not present";
    case EIO:
      return "Device disconnected";
    case ENOTTY:
    case EISDIR:
      return "Not a serial port";
    default:
      return std::strerror(err);
  }
}

std::string serial_error_text(int err, const std::string& device) {
  if (err != EACCES && err != EPERM) return serial_error_text(err);
  return permission_advice(device).reason;
}

PermissionAdvice permission_advice(const DeviceAccess& a) {
  const std::string denied = "Permission denied";
  const bool group_may = (a.mode & 060) == 060, owner_may = (a.mode & 0600) == 0600;
  // Open to everyone: the mode is not what keeps us out.
  if ((a.mode & 06) == 06) return {denied, ""};
  if (group_may && !a.group_root) {
    if (a.in_group_now) return {denied, ""};  // the group is not what keeps us out
    if (a.listed_in_group)
      return {denied + ": log in again",
              "this login began before joining group " + a.group + "; log in again"};
    return {denied + ": join group " + a.group, "only group " + a.group +
                                                    " may open it: sudo usermod -aG " + a.group +
                                                    " $USER, then log in again"};
  }
  if (owner_may) {
    // Who may is all there is to say: no group of ours would help.
    return {denied + ": for " + (a.owner_root ? "root" : "user " + a.owner) + " only", ""};
  }
  return {denied, ""};
}

PermissionAdvice permission_advice(const std::string& device) {
  // Joining a group is a cure only for a device node.
  struct stat st {};
  if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return {"Permission denied", ""};
  DeviceAccess a;
  a.mode = st.st_mode & 07777;
  a.owner_root = st.st_uid == 0;
  a.group_root = st.st_gid == 0;
  const struct passwd* owner = ::getpwuid(st.st_uid);
  a.owner = owner ? owner->pw_name : std::to_string(st.st_uid);
  const struct group* g = ::getgrgid(st.st_gid);
  a.group = g ? g->gr_name : std::to_string(st.st_gid);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<std::size_t>(std::max(n, 0)));
  a.in_group_now = ::getegid() == st.st_gid ||
                   std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
  if (const struct passwd* me = ::getpwuid(::getuid())) {
    a.listed_in_group = me->pw_gid == st.st_gid;
    for (char** m = g ? g->gr_mem : nullptr; m && *m; ++m)
      if (std::string(*m) == me->pw_name) a.listed_in_group = true;
  }
  return permission_advice(a);
}

namespace {
// A character device that is our own terminal: /dev/tty itself or what our
// standard streams are.
bool own_terminal_rdev(dev_t rdev) {
  if (rdev == makedev(5, 0)) return true;
  // Only a stream that is a terminal: one on /dev/null makes /dev/null no
  // terminal of ours.
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    struct stat st {};
    if (::isatty(fd) && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == rdev)
      return true;
  }
  return false;
}
constexpr const char* own_terminal_text = "The program's own terminal";
}  // namespace

bool is_own_terminal(const std::string& device) {
  struct stat st {};
  return ::stat(device.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && own_terminal_rdev(st.st_rdev);
}

LineKind detect_line_kind(const std::string& device, const std::filesystem::path& sys) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path dev = fs::canonical(device, ec);
  if (ec) dev = device;
  struct stat st {};
  if (::stat(dev.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
    // Unix 98 pseudo-terminal slaves have majors 136 to 143.
    const unsigned major_no = major(st.st_rdev);
    if (major_no >= 136 && major_no <= 143) return LineKind::pty;
  }
  const fs::path entry = sys / "class" / "tty" / dev.filename() / "device";
  const fs::path real = fs::canonical(entry, ec);
  if (ec) return LineKind::unknown;
  for (const auto& part : real)
    if (part.string().rfind("usb", 0) == 0) return LineKind::usb;
  return LineKind::uart;
}

int64_t default_latency_us(LineKind k) {
  return k == LineKind::usb || k == LineKind::pty ? adapter_latency_us : 0;
}

PosixSerial::PosixSerial(Clock& clock, std::string device)
    : clock_(clock),
      dev_(std::move(device)),
      kind_(static_cast<int>(detect_line_kind(dev_))),
      counters_(std::make_unique<Counters>()) {}

int64_t PosixSerial::latency_allowance_us() const {
  return default_latency_us(static_cast<LineKind>(kind_));
}

std::string PosixSerial::line_kind() const {
  switch (static_cast<LineKind>(kind_)) {
    case LineKind::uart:
      return "serial port";
    case LineKind::usb:
      return "USB serial adapter";
    case LineKind::pty:
      return "pseudo-terminal";
    default:
      return {};
  }
}

PosixSerial::~PosixSerial() { restore_settings(); }

bool PosixSerial::open_device() {
  if (fd_ >= 0) return true;
  int fd = ::open(dev_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  hint_.clear();
  if (fd < 0) {
    const int e = errno;
    error_ = serial_error_text(e, dev_);
    if (e == EACCES || e == EPERM) hint_ = permission_advice(dev_).how;
    return false;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    error_ = serial_error_text(ENOTTY);
    return false;
  }
  // Talking to our own terminal would garble the screen and read the keys.
  struct stat st {};
  pid_t sid = 0;
  if ((::fstat(fd, &st) == 0 && own_terminal_rdev(st.st_rdev)) ||
      ::ioctl(fd, TIOCGSID, &sid) == 0) {
    ::close(fd);
    error_ = own_terminal_text;
    return false;
  }
  // The lock keeps out programs that honour it even when they run as root,
  // which TIOCEXCL does not.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(fd);
    error_ = serial_error_text(e == EWOULDBLOCK ? EBUSY : e);
    return false;
  }
  ::ioctl(fd, TIOCEXCL);
  fd_ = fd;
  error_.clear();
  counters_->available = ::ioctl(fd_, TIOCGICOUNT, &counters_->last) == 0;
  return true;
}

void PosixSerial::close_device() {
  if (fd_ < 0) return;
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // drops the lock too
  fd_ = -1;
  raw_.clear();
  rx_.clear();
}

void PosixSerial::lost(int err) {
  close_device();
  saved_.reset();
  error_ = serial_error_text(err);
}

void PosixSerial::save_settings() {
  if (!open_device()) return;
  auto s = std::make_unique<Saved>();
  if (::ioctl(fd_, TCGETS2, &s->tio) == 0) saved_ = std::move(s);
}

void PosixSerial::restore_settings() {
  if (fd_ < 0) return;
  if (saved_) {
    ::ioctl(fd_, TCSBRK, 1);  // let the last characters go out first
    ::ioctl(fd_, TCSETS2, &saved_->tio);
  }
  saved_.reset();
  close_device();
}

void PosixSerial::program(uint16_t baud, uint8_t lcr) {
  if (!open_device()) return;
  termios2 t{};
  if (::ioctl(fd_, TCGETS2, &t) != 0) {
    lost(errno);
    return;
  }
  uint32_t div = divisor_of(baud);
  uint32_t rate = div ? 115200u / div : 9600u;
  static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  tcflag_t hupcl = t.c_cflag & HUPCL;  // the modem lines are left as found
  t.c_cflag = CREAD | CLOCAL | hupcl | sizes[lcr & 3] | BOTHER | (BOTHER << IBSHIFT);
  if (lcr & 0x04) t.c_cflag |= CSTOPB;
  if (lcr & 0x08) t.c_cflag |= PARENB;
  if ((lcr & 0x08) && !(lcr & 0x10)) t.c_cflag |= PARODD;
  t.c_iflag = INPCK | PARMRK;  // no IGNPAR, no ISTRIP: errors come marked
  t.c_oflag = 0;
  t.c_lflag = 0;
  for (auto& c : t.c_cc) c = 0;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  t.c_ispeed = rate;
  t.c_ospeed = rate;
  if (::ioctl(fd_, TCSETSF2, &t) != 0) {
    error_ = std::string("Cannot set 952 baud: ") + std::strerror(errno);
    return;
  }
  raw_.clear();
  rx_.clear();
  if (counters_->available) ::ioctl(fd_, TIOCGICOUNT, &counters_->last);
}

void PosixSerial::write_char(uint8_t ch) {
  if (fd_ < 0) return;
  for (;;) {
    ssize_t n = ::write(fd_, &ch, 1);
    if (n == 1) return;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV)) lost(errno);
    return;  // a full output queue loses the character: the echo check sees it
  }
}

void PosixSerial::fill() {
  if (fd_ < 0) return;
  uint8_t buf[256];
  bool got = false;
  for (;;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      raw_.insert(raw_.end(), buf, buf + n);
      got = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EIO || errno == ENXIO || errno == ENODEV)) {
      lost(errno);
      return;
    }
    break;  // EAGAIN: nothing more now
  }
  if (got && counters_->available) {
    serial_icounter_struct now{};
    if (::ioctl(fd_, TIOCGICOUNT, &now) == 0 &&
        now.overrun + now.buf_overrun > counters_->last.overrun + counters_->last.buf_overrun) {
      overrun_pending_ = true;
      counters_->last.overrun = now.overrun;
      counters_->last.buf_overrun = now.buf_overrun;
    }
  }
  parse();
}

void PosixSerial::parse() {
  while (!raw_.empty()) {
    RxChar c;
    if (raw_[0] != 0xFF) {
      c.ch = raw_[0];
      raw_.pop_front();
    } else if (raw_.size() >= 2 && raw_[1] == 0xFF) {
      c.ch = 0xFF;
      raw_.erase(raw_.begin(), raw_.begin() + 2);
    } else if (raw_.size() >= 3 && raw_[1] == 0x00) {
      c.ch = raw_[2];
      raw_.erase(raw_.begin(), raw_.begin() + 3);
      // Which error it was: the driver's counters tell, where it has them.
      serial_icounter_struct now{};
      bool counted = counters_->available && ::ioctl(fd_, TIOCGICOUNT, &now) == 0;
      if (counted && now.frame > counters_->last.frame) {
        c.framing = true;
        ++counters_->last.frame;
      } else if (counted && now.brk > counters_->last.brk) {
        c.framing = true;
        ++counters_->last.brk;
      } else {
        c.parity = true;
        if (counted && now.parity > counters_->last.parity) ++counters_->last.parity;
      }
    } else {
      return;  // the rest of a mark is still on its way
    }
    if (overrun_pending_) {
      c.overrun = true;
      overrun_pending_ = false;
    }
    rx_.push_back(c);
  }
}

bool PosixSerial::char_waiting() {
  fill();
  return !rx_.empty();
}

RxChar PosixSerial::read_char() {
  fill();
  if (rx_.empty()) return {};
  RxChar c = rx_.front();
  rx_.pop_front();
  return c;
}

void PosixSerial::discard_input() {
  fill();
  rx_.clear();
}

bool PosixSerial::wait_input(int64_t deadline_us) {
  for (;;) {
    if (char_waiting()) return true;
    int64_t left = deadline_us - clock_.now_us();
    if (left <= 0) return false;
    if (fd_ < 0) {
      // Nothing can come: the limit simply runs out.
      clock_.sleep_until_us(deadline_us);
      check_termination();
      return false;
    }
    pollfd fds[2];
    nfds_t n = 0;
    fds[n++] = {fd_, POLLIN, 0};
    if (signal_fd() >= 0) fds[n++] = {signal_fd(), POLLIN, 0};
    timespec ts{static_cast<time_t>(left / 1'000'000),
                static_cast<long>((left % 1'000'000) * 1000)};
    int r = ::ppoll(fds, n, &ts, nullptr);
    check_termination();
    if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[0].revents & POLLIN)) {
      lost(EIO);  // the far end hung up: nothing will come any more
    }
  }
}

}  // namespace platform
