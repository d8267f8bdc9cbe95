#include "platform/posix/printer_posix.hpp"

#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/posix/files.hpp"
#include "platform/posix/shutdown.hpp"

extern char** environ;

namespace platform {

namespace {
constexpr uint8_t offline = lpt::io_error | lpt::not_busy;  // switched off: not selected

std::string err_text(int err) { return std::strerror(err); }

bool write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Waits for fd to become ready for events until the Clock's deadline; a
// termination request ends the program from here as from every other wait.
// 1 ready, 0 deadline passed, -1 error (errno).
int wait_fd(Clock& clock, int fd, short events, int64_t deadline_us, short* revents) {
  for (;;) {
    int64_t left = deadline_us - clock.now_us();
    if (left <= 0) return 0;
    pollfd fds[2];
    nfds_t n = 0;
    fds[n++] = {fd, events, 0};
    if (signal_fd() >= 0) fds[n++] = {signal_fd(), POLLIN, 0};
    timespec ts{static_cast<time_t>(left / 1'000'000),
                static_cast<long>((left % 1'000'000) * 1000)};
    int r = ::ppoll(fds, n, &ts, nullptr);
    if (termination_requested()) terminate_now();
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (fds[0].revents) {
      if (revents) *revents = fds[0].revents;
      return 1;
    }
  }
}

std::string two_digits(int v) {
  std::string s = std::to_string(v % 100);
  return s.size() < 2 ? "0" + s : s;
}
}  // namespace

bool valid_lp_destination(const std::string& dest) {
  if (dest.empty() || dest.size() > 127 || dest[0] == '-') return false;
  for (char c : dest) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool parse_printer_choice(const std::string& text, PrinterChoice& choice, std::string& error) {
  auto rest = [&](std::string_view prefix) { return text.substr(prefix.size()); };
  if (text.rfind("dir:", 0) == 0 && text.size() > 4) {
    choice = {PrinterChoice::Kind::dir, rest("dir:")};
    return true;
  }
  if (text == "lp") {
    choice = {PrinterChoice::Kind::lp, ""};
    return true;
  }
  if (text.rfind("lp:", 0) == 0) {
    if (!valid_lp_destination(rest("lp:"))) {
      error = "--printer lp:DEST wants a plain destination name (letters, digits, _ - .), not '" +
              rest("lp:") + "'";
      return false;
    }
    choice = {PrinterChoice::Kind::lp, rest("lp:")};
    return true;
  }
  if (text.rfind("dev:", 0) == 0 && text.size() > 4) {
    choice = {PrinterChoice::Kind::dev, rest("dev:")};
    return true;
  }
  error = "--printer wants dir:DIR, lp, lp:DEST or dev:PATH, not '" + text + "'";
  return false;
}

// ---------------------------------------------------------------- dir:

DirPrinter::DirPrinter(Clock& clock, std::string dir) : clock_(clock) {
  std::error_code ec;
  auto abs = std::filesystem::absolute(dir, ec);
  dir_ = ec ? dir : abs.lexically_normal().string();
  while (dir_.size() > 1 && dir_.back() == '/') dir_.pop_back();
}

DirPrinter::~DirPrinter() { close_job(true); }

bool DirPrinter::usable() {
  struct stat st {};
  if (::stat(dir_.c_str(), &st) != 0) {
    if (const int e = errno != ENOENT ? errno : files::make_directory(dir_, 0777); e != 0) {
      reason_ = dir_ + ": " + err_text(e);
      return false;
    }
  } else if (!S_ISDIR(st.st_mode)) {
    reason_ = dir_ + ": " + err_text(ENOTDIR);
    return false;
  }
  if (::access(dir_.c_str(), W_OK | X_OK) != 0) {
    reason_ = dir_ + ": " + err_text(errno);
    return false;
  }
  reason_.clear();
  return true;
}

uint8_t DirPrinter::status() {
  if (failed_) return offline;
  if (fd_ >= 0) return lpt::ready;
  return usable() ? lpt::ready : offline;
}

uint8_t DirPrinter::fail(const std::string& what, int err) {
  failed_ = true;
  reason_ = what + ": " + err_text(err);
  return offline;
}

bool DirPrinter::open_job() {
  if (!usable()) {
    failed_ = true;
    return false;
  }
  DateTime t = clock_.wall();
  stamp_ = std::to_string(t.year) + two_digits(t.month) + two_digits(t.day) + "-" +
           two_digits(t.hour) + two_digits(t.minute) + two_digits(t.second);
  std::filesystem::path tmp;
  if (const int e = files::create_temporary(dir_, ".job-", fd_, tmp); e != 0) {
    fd_ = -1;
    fail(dir_, e);
    return false;
  }
  tmp_ = tmp.string();
  // A program ended by a signal in the middle of a job leaves what was
  // printed, as paper would.
  shutdown_slot_ = on_shutdown([this] { close_job(true); });
  return true;
}

bool DirPrinter::flush() {
  if (buf_.empty()) return true;
  bool ok = write_all(fd_, buf_.data(), buf_.size());
  buf_.clear();
  if (!ok) fail(tmp_, errno);
  return ok;
}

uint8_t DirPrinter::send(uint8_t ch) {
  if (failed_) return offline;
  if (fd_ < 0 && !open_job()) return offline;
  buf_.push_back(static_cast<char>(ch));
  if (buf_.size() >= 4096 && !flush()) return offline;
  return lpt::ready;
}

void DirPrinter::close_job(bool keep) {
  if (shutdown_slot_ >= 0) cancel_shutdown(shutdown_slot_);
  shutdown_slot_ = -1;
  if (fd_ < 0) return;
  // A job that failed on the way is no printout: nothing of it is left.
  bool ok = keep && !failed_ && flush() && ::fsync(fd_) == 0;
  if (keep && !ok && !failed_) fail(tmp_, errno);
  const int fd = std::exchange(fd_, -1);
  if (!ok) {
    ::unlink(tmp_.c_str());
    ::close(fd);
    return;
  }
  // The finished job takes its name without ever replacing an earlier one.
  int e = EEXIST;
  for (int n = 1; n < 1000 && e == EEXIST; ++n) {
    std::string name = dir_ + "/" + stamp_ + (n == 1 ? "" : "-" + std::to_string(n)) + ".prn";
    e = files::rename_new(tmp_, name);
    if (e == 0) last_file_ = name;
  }
  if (e != 0) {
    fail(dir_, e);
    ::unlink(tmp_.c_str());
  }
  ::close(fd);
}

uint8_t DirPrinter::end_job(bool) {
  close_job(true);
  buf_.clear();
  bool failed = failed_;
  failed_ = false;
  return failed ? offline : lpt::ready;
}

// ---------------------------------------------------------------- lp

namespace {
// A helper program run to its end (or its deadline).
struct Ran {
  int spawn_error = 0;  // it could not be started
  bool timed_out = false;
  bool exited = false;  // it ended by itself, with status
  int status = 0;
  std::string output;  // its standard output and error together
};

// Runs args[0] (found on PATH) with in_fd as its standard input (/dev/null
// when negative), waiting with a pidfd until the Clock's deadline.  Its
// messages come in the C locale: the program reads them (the request id,
// the queue's state) and shows them among its own English texts.
Ran run_helper(Clock& clock, const std::vector<std::string>& args, int in_fd, int64_t limit_us) {
  Ran ran;
  int out = ::memfd_create("kvr350-helper-output", MFD_CLOEXEC);
  if (out < 0) {
    ran.spawn_error = errno;
    return ran;
  }
  std::vector<std::string> a = args;
  std::vector<char*> argv;
  for (auto& x : a) argv.push_back(x.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "LC_ALL=", 7) != 0) env_text.emplace_back(*e);
  env_text.emplace_back("LC_ALL=C");
  std::vector<char*> env;
  for (auto& x : env_text) env.push_back(x.data());
  env.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (in_fd >= 0)
    posix_spawn_file_actions_adddup2(&fa, in_fd, 0);
  else
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, out, 1);
  posix_spawn_file_actions_adddup2(&fa, out, 2);
  pid_t pid = -1;
  int r = ::posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&fa);
  if (r != 0) {
    ran.spawn_error = r;
    ::close(out);
    return ran;
  }
  int status = 0;
  int pfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pfd >= 0) {
    short ev = 0;
    int w = wait_fd(clock, pfd, POLLIN, clock.now_us() + limit_us, &ev);
    ::close(pfd);
    if (w == 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, &status, 0);
      ran.timed_out = true;
      ::close(out);
      return ran;
    }
  }
  for (;;) {
    pid_t w = ::waitpid(pid, &status, 0);
    if (w == pid) {
      ran.exited = WIFEXITED(status);
      ran.status = ran.exited ? WEXITSTATUS(status) : 0;
      break;
    }
    if (w < 0 && errno != EINTR) break;
  }
  ::lseek(out, 0, SEEK_SET);
  char chunk[512];
  ssize_t n;
  while ((n = ::read(out, chunk, sizeof chunk)) > 0 && ran.output.size() < 8192)
    ran.output.append(chunk, static_cast<std::size_t>(n));
  ::close(out);
  return ran;
}

std::string trimmed(std::string s) {
  const char* blank = " \t\r\n";
  s.erase(0, std::min(s.size(), s.find_first_not_of(blank)));
  s.erase(s.find_last_not_of(blank) + 1);
  return s;
}

// "request id is office-7 (1 file(s))": office-7.
std::string request_of(const std::string& said) {
  const std::string mark = "request id is ";
  std::size_t at = said.find(mark);
  if (at == std::string::npos) return {};
  at += mark.size();
  std::size_t end = said.find_first_of(" \t\r\n", at);
  return said.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// What lpstat -p says of a queue that does not print ("printer office
// disabled since DATE -" and the reason on the next line), shortened to
// "printer office disabled - Paused"; empty for a queue that prints.
std::string stopped_words(const std::string& said) {
  std::size_t nl = said.find('\n');
  std::string first = trimmed(said.substr(0, nl));
  if (first.find(" disabled") == std::string::npos) return {};
  if (std::size_t since = first.find(" since "); since != std::string::npos) first.resize(since);
  std::string why = nl == std::string::npos ? "" : trimmed(said.substr(nl + 1));
  if (std::size_t nl2 = why.find('\n'); nl2 != std::string::npos) why = trimmed(why.substr(0, nl2));
  return why.empty() ? first : first + " - " + why;
}
}  // namespace

LpPrinter::LpPrinter(Clock& clock, std::string dest, std::string program,
                     std::string status_program)
    : clock_(clock),
      dest_(std::move(dest)),
      program_(std::move(program)),
      status_program_(std::move(status_program)) {}

std::vector<std::string> LpPrinter::arguments() const {
  std::vector<std::string> a{program_};
  if (!dest_.empty()) {
    a.push_back("-d");
    a.push_back(dest_);
  }
  if (!title_.empty()) {
    a.push_back("-t");
    a.push_back(title_);
  }
  return a;
}

uint8_t LpPrinter::send(uint8_t ch) {
  // A form feed before anything else would be a blank first page on a
  // queue that starts every job on a fresh sheet.
  const bool first = !started_;
  started_ = true;
  if (first && ch == '\f') return lpt::ready;
  job_.push_back(static_cast<char>(ch));
  return lpt::ready;
}

void LpPrinter::check_queue() {
  std::string queue = request_;
  if (std::size_t dash = queue.rfind('-'); dash != std::string::npos && dash > 0)
    queue.resize(dash);
  else
    queue = dest_;
  if (queue.empty() || !valid_lp_destination(queue)) return;
  // lpstat that cannot say leaves the job as lp took it.
  const Ran asked = run_helper(clock_, {status_program_, "-p", queue}, -1, status_limit_us);
  if (!asked.exited || asked.status != 0) return;
  const std::string words = stopped_words(asked.output);
  if (words.empty()) return;
  reason_ = (request_.empty() ? "Held: " : "Held as " + request_ + ": ") + words;
}

uint8_t LpPrinter::end_job(bool user_abort) {
  std::string job = std::move(job_);
  job_.clear();
  started_ = false;
  // Nothing has reached paper yet: a job stopped with F10 is not handed over.
  if (job.empty() || user_abort) return lpt::ready;
  reason_.clear();
  request_.clear();

  int in = ::memfd_create("kvr350-print-job", MFD_CLOEXEC);
  if (in < 0 || !write_all(in, job.data(), job.size()) || ::lseek(in, 0, SEEK_SET) != 0) {
    reason_ = "Cannot hand the job to lp: " + err_text(errno);
    if (in >= 0) ::close(in);
    return offline;
  }
  const Ran ran = run_helper(clock_, arguments(), in, limit_us);
  ::close(in);
  if (ran.spawn_error != 0) {
    reason_ = ran.spawn_error == ENOENT ? "lp: command not found"
                                        : "Cannot run lp: " + err_text(ran.spawn_error);
    return offline;
  }
  if (ran.timed_out) {
    reason_ = "lp did not finish within " + std::to_string(limit_us / 1'000'000) + " s";
    return lpt::timeout | lpt::not_busy;
  }
  if (ran.exited && ran.status == 0) {
    request_ = request_of(ran.output);
    check_queue();
    return reason_.empty() ? lpt::ready : offline;
  }
  // lp's own words say best what went wrong: its last line.
  std::string said = trimmed(ran.output);
  std::size_t nl = said.find_last_of('\n');
  if (nl != std::string::npos) said = trimmed(said.substr(nl + 1));
  if (!said.empty()) {
    reason_ = said;
  } else if (ran.exited) {
    reason_ = "lp failed with exit status " + std::to_string(ran.status);
  } else {
    reason_ = "lp was stopped";
  }
  return offline;
}

// ---------------------------------------------------------------- dev:

struct DevPrinter::Saved {
  termios tio{};
};

DevPrinter::DevPrinter(Clock& clock, std::string path) : clock_(clock), path_(std::move(path)) {}

DevPrinter::~DevPrinter() { close_device(); }

bool DevPrinter::open_device() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    reason_ = path_ + ": " + err_text(errno);
    return false;
  }
  reason_.clear();
  int st = 0;
  has_port_status_ = ::ioctl(fd_, LPGETSTATUS, &st) == 0;
  // A printer on a serial line gets the bytes as they are, not a terminal's
  // output translation.
  tty_ = ::isatty(fd_) == 1;
  if (tty_) {
    saved_ = std::make_unique<Saved>();
    if (::tcgetattr(fd_, &saved_->tio) == 0) {
      termios raw = saved_->tio;
      raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      ::tcsetattr(fd_, TCSANOW, &raw);
    } else {
      tty_ = false;
    }
  }
  return true;
}

void DevPrinter::close_device() {
  if (fd_ < 0) return;
  if (tty_ && saved_) {
    ::tcdrain(fd_);
    ::tcsetattr(fd_, TCSANOW, &saved_->tio);
  }
  ::close(fd_);
  fd_ = -1;
  tty_ = false;
}

uint8_t DevPrinter::port_status() {
  if (!has_port_status_) return lpt::ready;
  int st = 0;
  if (::ioctl(fd_, LPGETSTATUS, &st) != 0) return lpt::ready;
  // The port's error line is active low and busy comes inverted, as the BIOS
  // byte has them the other way round; a printer that is not selected is
  // off line, which the BIOS reports as an I/O error.
  uint8_t s = static_cast<uint8_t>((st ^ LP_PERRORP ^ LP_PACK) & 0xF8);
  if (!(st & LP_PSELECD)) s |= lpt::io_error;
  if (s & lpt::fault_mask) {
    reason_ = path_ + ": " +
              ((s & lpt::paper_out) ? "out of paper"
               : !(st & LP_PSELECD) ? "off line"
                                    : "printer error");
  }
  return s;
}

uint8_t DevPrinter::status() {
  if (fault_) return fault_;
  if (fd_ < 0 && !open_device()) return offline;
  return port_status();
}

bool DevPrinter::flush() {
  int64_t deadline = clock_.now_us() + limit_us;
  while (!buf_.empty()) {
    ssize_t w = ::write(fd_, buf_.data(), buf_.size());
    if (w > 0) {
      buf_.erase(0, static_cast<std::size_t>(w));
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) {
      fault_ = offline;
      reason_ = path_ + ": " + err_text(errno);
      break;
    }
    short ev = 0;
    int r = wait_fd(clock_, fd_, POLLOUT, deadline, &ev);
    if (r == 0) {
      fault_ = lpt::timeout | lpt::not_busy;
      reason_ = path_ + ": took nothing for " + std::to_string(limit_us / 1'000'000) + " s";
      break;
    }
    if (r < 0 || ((ev & (POLLERR | POLLHUP | POLLNVAL)) && !(ev & POLLOUT))) {
      fault_ = offline;
      reason_ = path_ + ": " + (r < 0 ? err_text(errno) : std::string("the device went away"));
      break;
    }
  }
  buf_.clear();
  return fault_ == 0;
}

uint8_t DevPrinter::send(uint8_t ch) {
  if (fault_) return fault_;
  if (fd_ < 0 && !open_device()) {
    fault_ = offline;
    return fault_;
  }
  buf_.push_back(static_cast<char>(ch));
  // Whole lines go out at once: a printer port takes a write per transfer.
  if (ch == '\n' || ch == '\f' || buf_.size() >= 512) {
    if (!flush()) return fault_;
    return port_status();
  }
  return lpt::ready;
}

uint8_t DevPrinter::end_job(bool) {
  if (fd_ >= 0 && !fault_) flush();
  close_device();
  uint8_t s = fault_ ? fault_ : lpt::ready;
  fault_ = 0;
  buf_.clear();
  return s;
}

std::unique_ptr<Printer> make_printer(Clock& clock, const PrinterChoice& choice) {
  switch (choice.kind) {
    case PrinterChoice::Kind::lp:
      return std::make_unique<LpPrinter>(clock, choice.where);
    case PrinterChoice::Kind::dev:
      return std::make_unique<DevPrinter>(clock, choice.where);
    case PrinterChoice::Kind::dir:
      break;
  }
  return std::make_unique<DirPrinter>(clock, choice.where);
}

}  // namespace platform
