#pragma once
// platform/posix/files.hpp: how every file of the program is made, beside the Disk's DOS names: new
// files made exclusively and never through a link, temporary files that other runs can tell
// from abandoned ones, renames that never replace, directories another run may have made
// first, and lines added to a log that several runs write at once.  Each returns 0 or an errno.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform::files {

// A file made new by this call (O_EXCL, never through a link, close-on-exec): *fd gets it.
// EEXIST when anything, a link included, has the name.  Its mode is 0666 less the umask, as
// every file the program makes (the program keeps other users' write bit in the umask).
int create_new(const std::filesystem::path& path, int& fd, mode_t mode = 0666);

// A temporary file in dir named stem + pid + "_" + a number, made new and locked (flock) for
// as long as it is open, so a run that cleans up after interrupted ones (remove_if_abandoned)
// leaves it alone.  path gets its name.  The lock goes with the file when it is renamed.
int create_temporary(const std::filesystem::path& dir, const std::string& stem, int& fd,
                     std::filesystem::path& path);

// The file open on fd is the one at path (not replaced nor removed since it was opened).
bool still_at(int fd, const std::filesystem::path& path);

// Removes a temporary file whose maker has gone (no run holds its lock); true when removed.
bool remove_if_abandoned(const std::filesystem::path& path);

// from renamed to to only when to does not exist yet (EEXIST otherwise), on file systems
// with or without a no-replace rename.
int rename_new(const std::filesystem::path& from, const std::filesystem::path& to);

// The directory entry of path synced to the medium.
int sync_dir(const std::filesystem::path& dir);

// Makes a directory that is not there yet (EEXIST when anything has the name).
int make_new_directory(const std::filesystem::path& path, mode_t mode = 0755);

// Makes a directory; one that is already there (made by another run meanwhile) is no error,
// anything else by that name is ENOTDIR.
int make_directory(const std::filesystem::path& path, mode_t mode = 0755);

// Adds data at the end of the file at path (made when missing, never through a link) in one
// write under an exclusive advisory lock, so lines that several runs add at once are neither
// lost nor mixed; a write that fails part-way is cut off again (a file it made is removed),
// and the file is synced.  ENXIO when path is no regular file.
int append(const std::filesystem::path& path, const void* data, std::size_t n);

}  // namespace platform::files
