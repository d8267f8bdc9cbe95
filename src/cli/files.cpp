#include "cli/files.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <istream>
#include <ostream>

#include "platform/disk.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/safe_write.hpp"
#include "ui/warnings.hpp"

namespace cli {

namespace {

namespace fs = std::filesystem;
namespace io = platform::io;

// A file named on the command line, reached through the program's own disk
// code: its directory as the working directory, its name as written.
struct HostFile {
  explicit HostFile(const std::string& path)
      : dir(fs::absolute(fs::path(path)).parent_path()), disk(dir) {
    disk.set_names_as_written(true);
    // "./" keeps a name such as "a:b" from being read as a drive.
    name = "./" + fs::path(path).filename().string();
  }
  fs::path dir;
  platform::Disk disk;
  std::string name;
};

// A name the disk code would split: it treats "\" as a separator.
bool plain_name(const std::string& path) {
  const std::string leaf = fs::path(path).filename().string();
  return !leaf.empty() && leaf.find('\\') == std::string::npos;
}

// The size of what was read against an archive's; false with the reason.
bool archive_size(const std::string& path, std::size_t total, std::string& why) {
  if (total == codeplug::image_size) return true;
  why = path + ": not an archive file (" +
        (total > codeplug::image_size ? std::string("more than 512") : std::to_string(total)) +
        " bytes; an archive holds 512)";
  return false;
}

// The 512 bytes of an archive on standard input.
bool load_standard_input(Io& io, codeplug::Image& img, std::string& why) {
  const std::string name = "standard input";
  if (!io.in) {
    why = name + ": nothing to read";
    return false;
  }
  std::array<char, codeplug::image_size + 1> buf{};
  io.in->read(buf.data(), static_cast<std::streamsize>(buf.size()));
  // A signal that cut the read ends the program, not the command with a reason.
  platform::check_termination();
  if (io.in->bad()) {
    why = name + ": " + ui::io_error_text(io::hard_data);
    return false;
  }
  const auto total = static_cast<std::size_t>(io.in->gcount());
  if (!archive_size(name, total, why)) return false;
  std::copy_n(buf.begin(), img.size(), reinterpret_cast<char*>(img.data()));
  return true;
}

}  // namespace

// "-" for a file: standard input or output.
bool is_standard(const std::string& path) { return path == "-"; }
std::string shown_name(const std::string& path) {
  return is_standard(path) ? "standard input" : path;
}

// The 512 bytes of an archive file ("-": standard input); false with the
// reason.
bool load_archive(Io& io, const std::string& path, codeplug::Image& img, std::string& why) {
  if (is_standard(path)) return load_standard_input(io, img, why);
  if (!plain_name(path)) {
    why = path + ": not a file name the program can use";
    return false;
  }
  HostFile f(path);
  platform::Disk::File h;
  int code = f.disk.open_read(f.name, h);
  std::size_t total = 0;
  uint8_t extra = 0;
  if (code == io::ok) {
    std::size_t got = 0;
    code = f.disk.read(h, img.data(), img.size(), got);
    total = got;
    // One byte more tells a longer file from an archive.
    if (code == io::ok && got == img.size()) {
      code = f.disk.read(h, &extra, 1, got);
      total += got;
    }
    f.disk.close(h);
  }
  if (code != io::ok) {
    why = path + ": " + ui::io_error_text(code);
    return false;
  }
  return archive_size(path, total, why);
}

// Why a result file cannot be written, found before the radio is read: an
// existing name that is not a regular file (a directory, a FIFO, a device,
// a socket, a link to one of them) is refused as the screens' save refuses
// it, and so is a directory that is missing or cannot take the file.
// Empty when the file can be written.
std::string unusable_output(const std::string& path) {
  if (is_standard(path)) return {};
  if (!plain_name(path)) return "not a file name the program can use";
  std::error_code ec;
  const fs::file_status target = fs::status(path, ec);  // through a link
  if (fs::is_directory(target)) return "it is a directory";
  if (fs::exists(target) && !fs::is_regular_file(target)) return "it is not a regular file";
  HostFile f(path);
  if (!fs::is_directory(f.dir, ec)) return "no such directory " + f.dir.string();
  if (const int code = f.disk.can_create(f.name); code != io::ok) return ui::io_error_text(code);
  return {};
}

// The output of a command could not all be written (a full device, a
// closed pipe); the reason, or empty.
std::string output_failure(std::ostream& out) {
  if (out) {
    errno = 0;
    out.flush();
  }
  if (out) return {};
  return errno != 0 ? std::strerror(errno) : "write error";
}

// A result file ("-": standard output), replaced whole or not at all; the
// reason when it could not be written.
std::string write_output(Io& io, const std::string& path, std::span<const uint8_t> bytes) {
  if (is_standard(path)) {
    // Checked with the rest of the command's output when it ends.
    io.out.write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    return {};
  }
  HostFile f(path);
  if (const int w = platform::write_file_safely(f.disk, f.name, bytes.data(), bytes.size());
      w != io::ok)
    return "cannot write " + path + ": " + ui::io_error_text(w);
  return {};
}

}  // namespace cli
