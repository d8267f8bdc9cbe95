#pragma once
// The commands for scripts run on a whole program with a simulated radio on
// port 1: a command line in, its status and its two output streams out, and
// the files it reads and writes in the program's home.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/state.hpp"
#include "codeplug_fixture.hpp"
#include "harness.hpp"

namespace cli_fixture {

struct Outcome {
  int status;
  std::string out, err;
};

struct CommandPc {
  testing_support::VirtualPc pc;
  bool in_terminal = false;
  std::string input;  // standard input: a text, or what is typed at a confirmation

  Outcome run(std::vector<std::string> args) {
    std::ostringstream out, err;
    std::istringstream in(input);
    cli::Io io{out, err, &in, in_terminal, false};
    const int status = cli::run(*pc.app, args, io);
    return {status, out.str(), err.str()};
  }
  std::string path(const std::string& name) const { return (pc.home() / name).string(); }
  void write(const std::string& name, const codeplug::Image& img) const {
    std::ofstream(path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(img.data()), img.size());
  }
  void write_text(const std::string& name, const std::string& text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  codeplug::Image read(const std::string& name) const {
    codeplug::Image img{};
    std::ifstream(path(name), std::ios::binary)
        .read(reinterpret_cast<char*>(img.data()), img.size());
    return img;
  }
  codeplug::Image radio_memory() const {
    codeplug::Image img{};
    std::copy_n(pc.radio->memory().begin(), img.size(), img.begin());
    return img;
  }
};

// The codeplug of a file changed through the database, packed with fresh
// checksums: what saving after an edit on the screens writes.
inline codeplug::Image edited(const codeplug::Image& img,
                              const std::function<void(codeplug::State&)>& edit) {
  codeplug::State cp;
  codeplug_fixture::load(cp, img);
  edit(cp);
  codeplug::Image out;
  codeplug::pack(cp, out);
  codeplug::compute_checksums(out);
  return out;
}

// The programmed blocks (40 bytes each from 0x030) in which two images
// differ, by address: what programming from one to the other writes.
inline std::vector<int> changed_blocks(const codeplug::Image& a, const codeplug::Image& b) {
  std::vector<int> out;
  for (int at = 0x030; at < 0x1C0; at += 40)
    if (!std::equal(a.begin() + at, a.begin() + at + 40, b.begin() + at)) out.push_back(at);
  return out;
}

}  // namespace cli_fixture
