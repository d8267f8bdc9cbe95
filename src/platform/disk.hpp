#pragma once
// platform/disk.hpp: DOS drives on a Linux file system.  Drive letters A to E are directories
// (default drives/X under the working directory); a name without a drive is
// in the working directory.  A missing drive directory is a drive that is not
// ready, a write-protected drive is read-only, a full file system is a full
// disk.  Hardware-like failures go through the critical-error hook, which
// answers retry, fail or abort as the DOS handler would.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Extended error codes that reach the critical-error handler.
namespace crit {
inline constexpr int write_protect = 19;
inline constexpr int not_ready = 21;
inline constexpr int seek = 25;
inline constexpr int unknown_media = 26;
inline constexpr int sector_not_found = 27;
inline constexpr int out_of_paper = 28;
inline constexpr int write_fault = 29;
inline constexpr int general_failure = 31;
}  // namespace crit

struct CriticalError {
  int code = 0;
  int error_class = 0;
  int action = 0;
  int locus = 0;
  char drive = 0;             // the drive letter, when a drive is concerned
  std::filesystem::path dir;  // the directory that stands for it
  bool dir_exists = false;    // there is something by that name (not a directory)
};
enum class CriticalAnswer { retry, fail, abort };
using CriticalHook = std::function<CriticalAnswer(const CriticalError&)>;

// Result codes of trapped file operations; their texts are the I/O error texts.
namespace io {
inline constexpr int ok = 0;
inline constexpr int hard_data = 1;
inline constexpr int invalid_device = 2;
inline constexpr int invalid_op = 3;
inline constexpr int internal = 4;
inline constexpr int offline = 5;
inline constexpr int invalid_name = 7;
inline constexpr int full = 8;
inline constexpr int unknown_device = 9;
inline constexpr int not_found = 10;
inline constexpr int protected_file = 11;
inline constexpr int in_use = 12;
inline constexpr int not_open = 13;
inline constexpr int data_format = 14;
}  // namespace io

class Disk {
 public:
  explicit Disk(std::filesystem::path current_dir);
  Disk(const Disk&) = delete;
  Disk& operator=(const Disk&) = delete;

  void map_drive(char letter, std::filesystem::path dir);
  std::filesystem::path drive_dir(char letter) const;
  const std::filesystem::path& current_dir() const { return current_; }
  void set_critical_hook(CriticalHook h) { hook_ = std::move(h); }
  const CriticalHook& critical_hook() const { return hook_; }
  // Read-only files the working directory has none of its own of (the
  // legend file, the help files) are read from dir: the shipped copies.
  void set_shared_dir(std::filesystem::path dir) { shared_ = std::move(dir); }
  // Names are used as written, in their own case, as the command line
  // names files (DOS names are found in any case and made in upper case).
  void set_names_as_written(bool on) { as_written_ = on; }

  // Drive of a DOS name: 1 = A ... 5 = E, 0 = the working directory, -1 for
  // a letter that is no drive of this machine.
  static int drive_of(std::string_view name);
  // Host path of a DOS name ("B:CODEPLUG", "HELP\MAIN.HLP"), found in any
  // case; a name that is not there yet is upper case.  io code.
  int resolve(std::string_view name, std::filesystem::path& out) const;

  class File {
   public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    File(File&& o) noexcept { *this = std::move(o); }
    File& operator=(File&& o) noexcept;
    ~File();
    bool is_open() const { return fd_ >= 0; }

   private:
    friend class Disk;
    int fd_ = -1;
    int drive_ = 0;
  };

  int open_read(std::string_view name, File& f);
  int create(std::string_view name, File& f);  // replaces an existing file
  // A file made new, never over anything there nor through a link: a
  // directory there is an invalid name, anything else a file in use.
  int create_new(std::string_view name, File& f);
  int read(File& f, void* buf, std::size_t n, std::size_t& got);
  int write(File& f, const void* buf, std::size_t n);
  int flush(File& f);  // to the medium
  int close(File& f);

  // Whole small text files (installation file, legend file, help files).
  int read_all(std::string_view name, std::string& out);

  // The file can be opened for reading; err gets the io code.
  bool exists(std::string_view name, int& err);
  bool exists(std::string_view name) {
    int e;
    return exists(name, e);
  }
  // Size in bytes, or -1 when it cannot be found.
  int64_t file_size(std::string_view name);
  // Name can be created, tested without touching an existing file.
  int can_create(std::string_view name);
  // A temporary file for replacing target, in its directory: a new name of
  // this save's own (tmp_name gets its DOS name), never opened through a
  // link.  Temporary files that earlier, interrupted saves of the same name
  // left are removed first.
  int create_temporary(std::string_view target, File& f, std::string& tmp_name);
  // Replaces to (a link there is replaced, not followed) and syncs the
  // directory.
  int rename(std::string_view from, std::string_view to);
  // The same, but only onto a name nothing has yet: taken tells that one
  // was there (made by another run meanwhile, perhaps).
  int rename_new(std::string_view from, std::string_view to, bool& taken);
  // Adds data at the end of the file (made when missing, never through a
  // link) in one write under an advisory lock, so that runs adding lines at
  // once, on this computer or another sharing the drive, lose none; a write
  // that fails leaves the file as it was.
  int append(std::string_view name, const void* data, std::size_t n);
  int remove(std::string_view name);
  int make_dir(std::string_view name);  // no error when it is there as a directory

  // At least one free cluster on the drive (0 = working directory).
  bool has_space(int drive);

  // Fault injection for tests (and a safety net nothing else uses).
  void set_write_protected(char letter, bool on);
  // A directory the program may not write into (drive 0 = working
  // directory), as an ordinary user meets it; the super-user never does.
  void set_read_only_dir(int drive, bool on);
  // Bytes that may still be written on the drive (letter 0: the working
  // directory); nullopt = the real space.
  void set_space_left(char letter, std::optional<uint64_t> bytes);

 private:
  // resolve() under root, the directory that stands for the name's drive.
  int resolve_under(const std::filesystem::path& root, std::string_view name,
                    std::filesystem::path& out) const;
  int index_of(int drive) const { return drive; }  // 0 = working dir, 1..5
  // can_create of a resolved name; -EEXIST or -ENOENT when another run's
  // file came or went while it was looked at.
  static int can_create_at(const std::filesystem::path& p);
  int check_ready(int drive);     // not-ready loop
  int check_writable(int drive);  // write-protect loop, then access
  // create and create_new: the write-protect loop around opening the file for writing, only
  // a new one when must_be_new.
  int create_file(std::string_view name, File& f, bool must_be_new);
  int critical(int code, int drive = 0);  // io code after the answer
  static int from_errno(int e);
  // p, links resolved, lies in root.
  static bool inside(const std::filesystem::path& root, const std::filesystem::path& p);
  static constexpr const char* temp_mark = ".$KVR";
  static bool is_own_temporary(const std::string& entry, const std::string& base);
  // The entry of dir that the DOS name part stands for.
  static std::string host_entry(const std::filesystem::path& dir, const std::string& part);

  std::filesystem::path current_;
  std::array<std::filesystem::path, 6> dirs_;
  std::filesystem::path shared_;
  std::array<bool, 6> write_protected_{};
  std::array<bool, 6> read_only_dir_{};
  std::array<std::optional<uint64_t>, 6> space_left_{};
  CriticalHook hook_;
  bool as_written_ = false;
};

// While one of these stands, a disk operation that fails simply fails: no critical-error window
// (the alignment's files, perhaps with the transmitter on).
class QuietDisk {
 public:
  explicit QuietDisk(platform::Disk& d) : disk_(d), kept_(d.critical_hook()) {
    disk_.set_critical_hook(
        [](const platform::CriticalError&) { return platform::CriticalAnswer::fail; });
  }
  ~QuietDisk() { disk_.set_critical_hook(kept_); }
  QuietDisk(const QuietDisk&) = delete;
  QuietDisk& operator=(const QuietDisk&) = delete;

 private:
  platform::Disk& disk_;
  platform::CriticalHook kept_;
};

}  // namespace platform
