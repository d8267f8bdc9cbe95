#pragma once
// cli/files.hpp: the files named on a command line, reached through the program's own disk
// code: archives read whole or refused, results written whole or not at all, "-" for the
// standard streams, and output that could not be written told as a failure.
#include <iosfwd>
#include <span>
#include <string>

#include "cli/cli.hpp"
#include "codeplug/state.hpp"

namespace cli {

// "-" for a file: standard input or output.
bool is_standard(const std::string& path);
// The name a message gives the file ("standard input" for "-").
std::string shown_name(const std::string& path);

// The 512 bytes of an archive file ("-": standard input); false with the
// reason.
bool load_archive(Io& io, const std::string& path, codeplug::Image& img, std::string& why);

// Why a result file cannot be written, found before any work is done: an
// existing name that is not a regular file (a directory, a FIFO, a device,
// a socket, a link to one of them) is refused as the screens' save refuses
// it, and so is a directory that is missing or cannot take the file.
// Empty when the file can be written ("-" always can).
std::string unusable_output(const std::string& path);

// A result file ("-": standard output, checked with the rest of the
// command's output when it ends), replaced whole or not at all; the reason
// when it could not be written.
std::string write_output(Io& io, const std::string& path, std::span<const uint8_t> bytes);

// The output of a command could not all be written (a full device, a
// closed pipe); the reason, or empty.
std::string output_failure(std::ostream& out);

}  // namespace cli
