// kvr350-radiosim's own output: the terminal's path, then one line per
// change of what the radio was told, or the path alone with --quiet.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.hpp"
#include "platform/serial_posix.hpp"
#include "radio/midlevel.hpp"
#include "radio/ribio.hpp"
#include "radio/uartcfg.hpp"

#ifdef KVR_RADIOSIM

namespace {

// Runs the program; stop() ends it and gives the lines it printed after
// the path.
class RadiosimOutput {
 public:
  explicit RadiosimOutput(std::vector<std::string> args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      std::vector<char*> argv = {const_cast<char*>(KVR_RADIOSIM)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(KVR_RADIOSIM, argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
    char c;
    while (::read(out_, &c, 1) == 1 && c != '\n') path_ += c;
  }
  ~RadiosimOutput() { stop(); }
  const std::string& path() const { return path_; }

  std::vector<std::string> stop() {
    std::vector<std::string> lines;
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int st;
      ::waitpid(pid_, &st, 0);
      pid_ = -1;
    }
    if (out_ >= 0) {
      std::string text;
      char buf[256];
      ssize_t n;
      while ((n = ::read(out_, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
      ::close(out_);
      out_ = -1;
      std::istringstream in(text);
      for (std::string l; std::getline(in, l);) lines.push_back(l);
    }
    return lines;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string path_;
};

struct RealPc {
  testing_support::TempDir dir;
  platform::RealClock clock;
  platform::VirtualClock unused;
  platform::ScriptKeyboard keys{unused};
  platform::NullDisplay display;
  platform::CountingSpeaker speaker;
  platform::Disk disk{dir.path()};
  platform::Memory memory;
  platform::Machine m{display, keys, clock, speaker, disk, memory};
  radio::Link link;
  radio::Radio r{link, m};
};

// Keys and dekeys the radio on 815.5125 MHz through the real serial code.
void key_and_dekey(const std::string& path) {
  RealPc pc;
  platform::PosixSerial port(pc.clock, path);
  pc.m.serial[0] = &port;
  pc.link.bus_latency_us = 20'000;  // scheduling on a busy test machine
  radio::uart_init(pc.r, 1, radio::rib_baud, radio::rib_lcr);
  EXPECT_EQ(radio::set_frequency(pc.r, 0xAF80), 0);
  EXPECT_EQ(radio::set_audio_path(pc.r, 0, 0, 0), 0);
  EXPECT_EQ(radio::set_mode(pc.r, 0x40), 0);
  EXPECT_EQ(radio::set_mode(pc.r, 0x20), 0);
  EXPECT_EQ(pc.link.radio_result, 0);
  radio::uart_restore(pc.r);
}

TEST(RadiosimOutput, PrintsEachChangeAfterThePath) {
  RadiosimOutput sim({});
  ASSERT_FALSE(sim.path().empty());
  key_and_dekey(sim.path());
  EXPECT_EQ(sim.stop(), (std::vector<std::string>{"FREQUENCY 815.5125 MHz (transmit)",
                                                  "AUDIO NORMAL (0, 0, 0x00)", "TX ON 815.5125 MHz",
                                                  "TX OFF"}));
}

TEST(RadiosimOutput, QuietPrintsOnlyThePath) {
  RadiosimOutput sim({"--quiet"});
  ASSERT_FALSE(sim.path().empty());
  key_and_dekey(sim.path());
  EXPECT_EQ(sim.stop(), std::vector<std::string>{});
}

}  // namespace

#endif
