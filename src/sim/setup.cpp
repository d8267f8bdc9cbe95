#include "sim/setup.hpp"

#include <cstdlib>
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

bool apply(Radio& radio, const Setup& s, std::string& error) {
  radio.memory() =
      default_codeplug(s.model_code, s.serial ? *s.serial : std::string(default_serial));
  if (s.codeplug) {
    // Only a regular file, and no more of it than tells whether it is too
    // long: a directory, a FIFO or a device is no codeplug file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*s.codeplug, ec)) {
      error = "codeplug file " + *s.codeplug + " is not a file";
      return false;
    }
    std::ifstream in(*s.codeplug, std::ios::binary);
    std::vector<uint8_t> bytes(513);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.bad() || !in.is_open()) {
      error = "cannot read codeplug file " + *s.codeplug;
      return false;
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() != 512) {
      error = "codeplug file " + *s.codeplug + " holds " +
              (bytes.size() > 512 ? std::string("more than 512") : std::to_string(bytes.size())) +
              " bytes, not 512";
      return false;
    }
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
  return true;
}

}  // namespace sim
