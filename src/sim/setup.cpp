#include "sim/setup.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <vector>

#include "platform/posix/files.hpp"
#include "platform/text.hpp"

namespace sim {

int parse_model(const std::string& s) {
  // A code is its digits, without a leading zero.
  if (!s.empty() && s.size() <= 3 && s[0] != '0' &&
      std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return factory_model(std::stoi(s)) ? std::stoi(s) : 0;
  for (int code = 1; code <= model_count; ++code)
    if (s == factory_model(code)->number) return code;
  return 0;
}

bool parse_number(const std::string& s, double lo, double hi, double& out) {
  // Digits with at most one point: strtod alone would take "nan", "inf",
  // hexadecimal and leading blanks.
  if (s.empty() || s.size() > 32) return false;
  int points = 0, digits = 0;
  for (char c : s) {
    if (c == '.')
      ++points;
    else if (c >= '0' && c <= '9')
      ++digits;
    else
      return false;
  }
  // Accepts "5." and ".5" but not "." or "1.2.3". A sign has already failed in the loop, so
  // negative numbers do not get here.
  if (points > 1 || digits == 0) return false;
  const double v = std::strtod(s.c_str(), nullptr);
  if (!(v >= lo && v <= hi)) return false;
  // Written only on success, so a caller's default survives a refused value.
  out = v;
  return true;
}

namespace {
// Every character from first to '~': what a radio's identity texts hold.  A byte of another
// alphabet would be kept as bytes the radio never shows as that letter.
bool ascii_from(const std::string& s, char first) {
  return std::all_of(s.begin(), s.end(), [first](char c) { return c >= first && c <= '~'; });
}
}  // namespace

bool parse_sw_version(const std::string& s, std::string& out) {
  if (s.empty() || s.size() > 5 || !ascii_from(s, ' ')) return false;
  // The radio's texts are four characters, the number to the right, and a
  // blank: " 1.0 ", " 2.0 ", "P2.0 ".
  std::string v = s;
  if (v.size() < 4) v.insert(0, 4 - v.size(), ' ');
  v.resize(5, ' ');
  out = v;
  return true;
}

namespace {

// A 512-byte codeplug file open on fd: no more of it than tells whether it is too long.
bool read_image_fd(int fd, const std::string& path, const char* what, std::vector<uint8_t>& bytes,
                   std::string& error) {
  bytes.assign(513, 0);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t k = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) {
      error = std::string("cannot read ") + what + " " + path + ": " + std::strerror(errno);
      return false;
    }
    if (k == 0) break;
    got += static_cast<std::size_t>(k);
  }
  bytes.resize(got);
  if (bytes.size() != 512) {
    error = std::string(what) + " " + path + " holds " +
            (bytes.size() > 512 ? std::string("more than 512") : std::to_string(bytes.size())) +
            " bytes, not 512";
    return false;
  }
  return true;
}

// The same, from a file named: only a regular file (a directory, a FIFO or a device is none).
bool read_image(const std::string& path, const char* what, std::vector<uint8_t>& bytes,
                std::string& error) {
  std::error_code ec;
  const int fd = std::filesystem::is_regular_file(path, ec)
                     ? ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)
                     : -1;
  if (fd < 0) {
    error = std::string(what) + " " + path + " is not a file";
    return false;
  }
  const bool ok = read_image_fd(fd, path, what, bytes, error);
  ::close(fd);
  return ok;
}

std::string because(const std::string& what, int e) { return what + ": " + std::strerror(e); }

}  // namespace

StateFile::~StateFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool StateFile::open(const std::string& path, std::string& error) {
  path_ = path;
  for (int tries = 0; tries < 100; ++tries) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) return true;  // made at the first save
      error = because("cannot open the state file " + path, errno);
      return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      error = "state file " + path + " is not a file";
      return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int e = errno;
      ::close(fd);
      error = e == EWOULDBLOCK ? "the state file " + path + " is in use by another simulated radio"
                               : because("cannot lock the state file " + path, e);
      return false;
    }
    // Replaced by a save of the radio that held it a moment ago: the new one is the file.
    if (platform::files::still_at(fd, path)) {
      fd_ = fd;
      return true;
    }
    ::close(fd);
  }
  error = "the state file " + path + " keeps changing";
  return false;
}

bool StateFile::read(std::vector<uint8_t>& bytes, std::string& error) const {
  return fd_ >= 0 && read_image_fd(fd_, path_, "state file", bytes, error);
}

bool StateFile::save(const Memory& memory, std::string& error) {
  // A temporary file of its own beside it, synced, then renamed over it: a run that ends
  // half-way never leaves a broken state, and the lock goes with the new file.
  namespace fs = std::filesystem;
  const fs::path target(path_);
  int fd = -1;
  fs::path temp;
  int e = platform::files::create_temporary(target.parent_path(),
                                            target.filename().string() + ".tmp", fd, temp);
  if (e == 0) {
    struct stat old {};
    if (fd_ >= 0 && ::fstat(fd_, &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) e = errno;
    errno = 0;
    if (e == 0 && ::write(fd, memory.data(), memory.size()) != static_cast<ssize_t>(memory.size()))
      e = errno ? errno : ENOSPC;
    if (e == 0 && ::fsync(fd) != 0) e = errno;
    // The first one never replaces a file another radio made meanwhile.
    if (e == 0 && fd_ < 0) {
      e = platform::files::rename_new(temp, target);
      if (e == EEXIST) {
        ::unlink(temp.c_str());
        ::close(fd);
        error = "the state file " + path_ + " is in use by another simulated radio";
        return false;
      }
    } else if (e == 0 && ::rename(temp.c_str(), path_.c_str()) != 0) {
      e = errno;
    }
    if (e == 0) e = platform::files::sync_dir(target.parent_path());
    if (e != 0) {
      ::unlink(temp.c_str());
      ::close(fd);
    } else {
      if (fd_ >= 0) ::close(fd_);
      fd_ = fd;
    }
  }
  if (e == 0) return true;
  error = because("cannot write the state file " + path_, e);
  return false;
}

bool parse_fault(const std::string& s, FaultPlan& out, std::string& error) {
  const auto refused = [&] {
    error =
        "--fault wants CODE (1 to 11), CODE:OPCODE or CODE:OPCODE@N (OPCODE in hex, N from "
        "1: 2:0x5E, 2:0x59@2), not '" +
        s + "'";
    return false;
  };
  const std::size_t colon = s.find(':');
  double code = 0;
  if (!parse_number(s.substr(0, colon), 1, 11, code) || code != static_cast<int>(code))
    return refused();
  FaultPlan p{.fault = static_cast<Fault>(static_cast<int>(code))};
  if (colon != std::string::npos) {
    const std::string rest = s.substr(colon + 1);
    const std::size_t at = rest.find('@');
    std::string op = rest.substr(0, at);
    if (op.size() > 2 && op[0] == '0' && (op[1] == 'x' || op[1] == 'X')) op = op.substr(2);
    if (op.empty() || op.size() > 2 ||
        op.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
      return refused();
    p.opcode = static_cast<uint8_t>(std::stoi(op, nullptr, 16));
    if (at != std::string::npos) {
      double nth = 0;
      if (!parse_number(rest.substr(at + 1), 1, 100000, nth) || nth != static_cast<int>(nth))
        return refused();
      p.after = static_cast<int>(nth) - 1;
      p.times = 1;
      p.whole_command = true;
    }
  }
  out = p;
  return true;
}

bool apply(Radio& radio, const Setup& s, StateFile& state, std::string& error) {
  radio.memory() =
      default_codeplug(s.model_code, s.serial ? *s.serial : std::string(default_serial));
  if (s.state && !state.open(*s.state, error)) return false;
  const bool from_state = s.state && state.held();
  if (from_state || s.codeplug) {
    std::vector<uint8_t> bytes;
    if (!(from_state ? state.read(bytes, error)
                     : read_image(*s.codeplug, "codeplug file", bytes, error)))
      return false;
    radio.load(bytes);
    if (s.serial) radio.set_serial(*s.serial);
  }
  radio.set_sw_version(s.sw_version);
  if (s.fault) {
    const int code = static_cast<int>(s.fault->fault);
    if (code < 1 || code > 11) {
      error = "fault " + std::to_string(code) + " is not one of 1 to 11";
      return false;
    }
    radio.inject(*s.fault);
  }
  // A missing state file is made at once, so the radio can be read from it; one that is
  // there is written only when the radio's memory changes.
  return !s.state || state.held() || state.save(radio.memory(), error);
}

void keep_state(Radio& radio, StateFile& state, std::function<void(const Event&)> also,
                std::function<void(const std::string&)> on_error) {
  if (!state.named()) {
    radio.on_event(std::move(also));
    return;
  }
  radio.on_event(
      [&radio, &state, also = std::move(also), on_error = std::move(on_error)](const Event& e) {
        std::string error;
        if (e.kind == Event::Kind::write && !state.save(radio.memory(), error) && on_error)
          on_error(error);
        if (also) also(e);
      });
}

bool set_radio_value(Setup& s, RadioValue what, const std::string& name, const std::string& v,
                     std::string& error) {
  auto refuse = [&](const std::string& wants) {
    error = name + " wants " + wants + ", not '" + v + "'";
    return false;
  };
  switch (what) {
    case RadioValue::model:
      s.model_code = parse_model(v);
      return s.model_code || refuse("a model code " + model_code_range() + " or a model number");
    case RadioValue::sw_version:
      return parse_sw_version(v, s.sw_version) ||
             refuse("1 to 5 characters, letters, digits, blanks or ASCII signs");
    case RadioValue::serial:
      if (!v.empty() && !platform::is_serial_number(v))
        return refuse("at most 14 letters, digits or ASCII signs, no blank");
      s.serial = v;
      return true;
    case RadioValue::codeplug:
    case RadioValue::state:
      if (v.empty()) return refuse("a file name");
      (what == RadioValue::codeplug ? s.codeplug : s.state) = v;
      return true;
  }
  return false;
}

}  // namespace sim
