#pragma once
// What the benchmarks share: a keyboard nobody types on and a scratch
// directory for the files a pass keeps.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/clock.hpp"
#include "platform/keyboard.hpp"

namespace bench {

// Nobody types: a wait for a key means the exchange stopped at a window.
class NoKeys : public platform::Keyboard {
 public:
  explicit NoKeys(platform::Clock& c) : clock_(c) {}

 protected:
  void poll_input() override {}
  void wait_input(std::optional<int64_t> deadline_us) override {
    if (!deadline_us) throw std::runtime_error("the exchange waits for a key");
    clock_.sleep_until_us(*deadline_us);
  }
  int64_t now_us() override { return clock_.now_us(); }

 private:
  platform::Clock& clock_;
};

// A working directory of its own for the backup files, removed afterwards.
struct ScratchDir {
  std::filesystem::path path;
  ScratchDir() {
    std::string t = (std::filesystem::temp_directory_path() / "kvr350-bench-XXXXXX").string();
    if (::mkdtemp(t.data())) path = t;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace bench
