#pragma once
// One program on virtual backends for the file targets, made once per
// process: virtual clock, no screen or speaker, and a working directory of
// its own that goes when the process ends.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/disk.hpp"
#include "platform/machine.hpp"
#include "platform/memory.hpp"
#include "platform/virtual/script_keyboard.hpp"
#include "platform/virtual/virtual_clock.hpp"
#include "state/app.hpp"

struct FuzzPc {
  static std::filesystem::path make_dir() {
    auto p = std::filesystem::temp_directory_path() / ("kvr350-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p;
  }
  FuzzPc() : dir(make_dir()), disk(dir), m(display, keys, clock, speaker, disk, memory), app(m) {}
  ~FuzzPc() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void write_file(std::string_view name, const uint8_t* data, std::size_t size) {
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  std::filesystem::path dir;
  platform::VirtualClock clock;
  platform::ScriptKeyboard keys{clock};
  platform::NullDisplay display;
  platform::SilentSpeaker speaker;
  platform::Disk disk;
  platform::Memory memory;
  platform::Machine m;
  App app;
};
