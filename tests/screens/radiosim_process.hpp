#pragma once
// The kvr350-radiosim program for tests of the real serial code: started on
// a pseudo-terminal, its path read from its first line, ended with the
// lines it printed after it; and a machine on the real clock to talk to it.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.hpp"
#include "platform/machine.hpp"
#include "platform/virtual/script_keyboard.hpp"
#include "platform/virtual/virtual_clock.hpp"
#include "radio/link.hpp"

#ifdef KVR_RADIOSIM

namespace testing_support {

class RadiosimProcess {
 public:
  explicit RadiosimProcess(std::vector<std::string> args) {
    int fds[2], errs[2];
    if (::pipe(fds) != 0) return;
    if (::pipe(errs) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::dup2(errs[1], STDERR_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      ::close(errs[0]);
      ::close(errs[1]);
      std::vector<char*> argv = {const_cast<char*>(KVR_RADIOSIM)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(KVR_RADIOSIM, argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    ::close(errs[1]);
    out_ = fds[0];
    err_ = errs[0];
    char c;
    while (::read(out_, &c, 1) == 1 && c != '\n') path_ += c;
  }
  RadiosimProcess(const RadiosimProcess&) = delete;
  RadiosimProcess& operator=(const RadiosimProcess&) = delete;
  ~RadiosimProcess() { stop(); }

  const std::string& path() const { return path_; }
  pid_t pid() const { return pid_; }

  // Ends the program with sig; the lines it printed after the path.
  std::vector<std::string> stop(int sig = SIGTERM) {
    if (pid_ > 0) {
      ::kill(pid_, sig);
      ::waitpid(pid_, &status_, 0);
      pid_ = -1;
    }
    errors_ = drain(err_);
    return drain(out_);
  }
  // After stop: how it ended (a wait status), and what it wrote on its error stream.
  int status() const { return status_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  static std::vector<std::string> drain(int& fd) {
    std::vector<std::string> lines;
    if (fd < 0) return lines;
    std::string text;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    fd = -1;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  int status_ = 0;
  std::vector<std::string> errors_;
  std::string path_;
};

// A machine on the real clock, as the program runs.
struct RealPc {
  TempDir dir;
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

}  // namespace testing_support

#endif
