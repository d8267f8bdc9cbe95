#include "sim/setup.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace sim {

int parse_model(const std::string& s) {
  if (s.size() == 1 && s[0] >= '1' && s[0] <= '7') return s[0] - '0';
  for (int i = 0; i < 7; ++i)
    if (s == model_numbers[static_cast<std::size_t>(i)]) return i + 1;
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
  if (points > 1 || digits == 0) return false;
  const double v = std::strtod(s.c_str(), nullptr);
  if (!(v >= lo && v <= hi)) return false;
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

// A 512-byte codeplug file: only a regular file, and no more of it than
// tells whether it is too long (a directory, a FIFO or a device is none).
bool read_image(const std::string& path, const char* what, std::vector<uint8_t>& bytes,
                std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = std::string(what) + " " + path + " is not a file";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  bytes.assign(513, 0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad() || !in.is_open()) {
    error = std::string("cannot read ") + what + " " + path;
    return false;
  }
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() != 512) {
    error = std::string(what) + " " + path + " holds " +
            (bytes.size() > 512 ? std::string("more than 512") : std::to_string(bytes.size())) +
            " bytes, not 512";
    return false;
  }
  return true;
}

}  // namespace

bool save_state(const Radio& radio, const std::string& path, std::string& error) {
  // A temporary file beside it, synced, then renamed over it: a run that
  // ends half-way never leaves a broken state.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  if (ok) {
    const auto& mem = radio.memory();
    ok =
        ::write(fd, mem.data(), mem.size()) == static_cast<ssize_t>(mem.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  }
  if (ok) return true;
  error = "cannot write the state file " + path + ": " + std::strerror(errno);
  if (fd >= 0) ::unlink(temp.c_str());
  return false;
}

bool apply(Radio& radio, const Setup& s, std::string& error) {
  radio.memory() =
      default_codeplug(s.model_code, s.serial ? *s.serial : std::string(default_serial));
  std::error_code ec;
  const bool from_state = s.state && std::filesystem::exists(*s.state, ec);
  if (from_state || s.codeplug) {
    std::vector<uint8_t> bytes;
    if (!(from_state ? read_image(*s.state, "state file", bytes, error)
                     : read_image(*s.codeplug, "codeplug file", bytes, error)))
      return false;
    radio.load(bytes);
    if (s.serial) radio.set_serial(*s.serial);
  }
  radio.set_sw_version(s.sw_version);
  if (s.fault) {
    if (*s.fault < 1 || *s.fault > 11) {
      error = "fault " + std::to_string(*s.fault) + " is not one of 1 to 11";
      return false;
    }
    radio.inject({.fault = static_cast<Fault>(*s.fault)});
  }
  // The state file holds the radio from the start, so it can be read at once.
  return !s.state || save_state(radio, *s.state, error);
}

void keep_state(Radio& radio, const Setup& s, std::function<void(const Event&)> also,
                std::function<void(const std::string&)> on_error) {
  if (!s.state) {
    radio.on_event(std::move(also));
    return;
  }
  radio.on_event([&radio, path = *s.state, also = std::move(also),
                  on_error = std::move(on_error)](const Event& e) {
    std::string error;
    if (e.kind == Event::Kind::write && !save_state(radio, path, error) && on_error)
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
      return s.model_code || refuse("a model code 1 to 7 or a model number");
    case RadioValue::sw_version:
      return parse_sw_version(v, s.sw_version) ||
             refuse("1 to 5 characters, letters, digits, blanks or ASCII signs");
    case RadioValue::serial:
      if (v.size() > 14 || !ascii_from(v, '!'))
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
