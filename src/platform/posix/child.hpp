#pragma once
// platform/posix/child.hpp: a second process of the program doing part of its work at the same
// time (a bench's second port).  It is a copy of the program as it was when started: it shares
// no open connection the parent goes on using, its signals are its own, and it ends when the
// parent goes.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace platform {

class Child {
 public:
  // work run in a new process, which ends with work's status (after the shutdown restorers);
  // nothing, with the reason, when no process can be made.  Buffered output is written first,
  // so neither process writes the other's.
  static std::optional<Child> start(const std::function<int()>& work, std::string& why);

  // Its status once it has ended (128 + N for signal N), nothing while it runs.
  std::optional<int> ended();
  // Waited for: its status.
  int wait();
  // Asked to end with sig (a write it is in finishes first), then waited for: its status.
  int stop(int sig);

 private:
  explicit Child(pid_t pid) : pid_(pid) {}
  pid_t pid_;
  std::optional<int> status_;
};

}  // namespace platform
