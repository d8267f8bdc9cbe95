#pragma once
// platform/safe_write.hpp: replacing a file without ever destroying the old one: the data goes to a
// temporary file in the same directory, is flushed to the medium, and only
// then is renamed over the name.  On any failure the old file is untouched
// and the temporary one is gone.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/disk.hpp"

namespace platform {

// io code (platform::io::ok on success).  The data goes out in blocks of
// `block` bytes; after each block written, on_block gets its number from 1.
int write_file_safely(platform::Disk& disk, std::string_view dos_name, const uint8_t* data,
                      std::size_t n, std::size_t block = 0,
                      const std::function<void(int)>& on_block = {});

// A file that replaces none: written as above, then given the first of
// name_for(0), name_for(1), ... that nothing has yet, even when another run
// takes names in the same directory at the same moment (all in one
// directory; an empty name ends the list).  written gets the name, only
// when the file is there whole.
int write_new_file(platform::Disk& disk, const std::function<std::string(int)>& name_for,
                   const uint8_t* data, std::size_t n, std::string& written);

}  // namespace platform
