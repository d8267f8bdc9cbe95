// A second process of the program: its status, a stop that lets a write pass finish, and its end
// when the parent goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/clock.hpp"
#include "platform/posix/child.hpp"
#include "platform/posix/shutdown.hpp"

namespace {

namespace fs = std::filesystem;

// A pipe the child says "ready" on, so a signal is sent only once its handlers are in place.
struct Ready {
  int fds[2] = {-1, -1};
  Ready() { EXPECT_EQ(::pipe(fds), 0); }
  ~Ready() {
    for (int fd : fds) ::close(fd);
  }
  void tell() const { [[maybe_unused]] auto n = ::write(fds[1], "r", 1); }
  bool wait() const {
    char c = 0;
    return ::read(fds[0], &c, 1) == 1;
  }
};

// The child's own start: handlers of its own, no test's way of ending.
void as_the_program() {
  platform::set_terminate_handler({});
  platform::clear_termination();
  platform::install_signal_handlers();
}

void write_file(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

std::string read_file(const fs::path& p) {
  std::ifstream in(p);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool appears(const fs::path& p, std::chrono::seconds within) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (!fs::exists(p) && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return fs::exists(p);
}

struct Scratch {
  fs::path dir;
  Scratch() {
    std::string t = (fs::temp_directory_path() / "kvr-child-XXXXXX").string();
    if (::mkdtemp(t.data())) dir = t;
  }
  ~Scratch() { fs::remove_all(dir); }
};

TEST(Child, EndsWithItsWorksStatusOrItsSignal) {
  std::string why;
  auto done = platform::Child::start([] { return 7; }, why);
  ASSERT_TRUE(done) << why;
  EXPECT_EQ(done->wait(), 7);
  EXPECT_EQ(done->ended(), 7);

  Ready ready;
  auto waiting = platform::Child::start(
      [&] {
        as_the_program();
        ready.tell();
        platform::RealClock clock;
        clock.sleep_us(30'000'000);
        return 0;
      },
      why);
  ASSERT_TRUE(waiting) << why;
  ASSERT_TRUE(ready.wait());
  EXPECT_FALSE(waiting->ended());
  EXPECT_EQ(waiting->stop(SIGINT), 130);
  EXPECT_EQ(waiting->ended(), 130);
}

// Asked to stop inside a write pass, the child finishes the pass, then ends with the signal.
TEST(Child, AStopInsideAWritePassLetsThePassFinish) {
  Scratch s;
  Ready ready;
  std::string why;
  auto child = platform::Child::start(
      [&] {
        as_the_program();
        platform::RealClock clock;
        {
          const platform::WritePass pass;
          ready.tell();
          clock.sleep_us(300'000);
          write_file(s.dir / "written", "all of it");
        }
        platform::check_termination();
        write_file(s.dir / "after", "not reached");
        return 0;
      },
      why);
  ASSERT_TRUE(child) << why;
  ASSERT_TRUE(ready.wait());
  EXPECT_EQ(child->stop(SIGTERM), 143);
  EXPECT_EQ(read_file(s.dir / "written"), "all of it");
  EXPECT_FALSE(fs::exists(s.dir / "after"));
}

// The parent gone, even killed, the child is asked to end as by SIGTERM: its restorers run.
TEST(Child, EndsWhenItsParentGoes) {
  Scratch s;
  Ready ready;
  std::string why;
  auto parent = platform::Child::start(
      [&] {
        auto child = platform::Child::start(
            [&] {
              as_the_program();
              platform::on_shutdown([&] {
                write_file(s.dir / "ended", std::to_string(platform::pending_signal_number()));
              });
              ready.tell();
              platform::RealClock clock;
              clock.sleep_us(30'000'000);
              return 0;
            },
            why);
        if (!child || !ready.wait()) return 1;
        ::kill(::getpid(), SIGKILL);
        return 0;
      },
      why);
  ASSERT_TRUE(parent) << why;
  EXPECT_EQ(parent->wait(), 128 + SIGKILL);
  ASSERT_TRUE(appears(s.dir / "ended", std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(read_file(s.dir / "ended"), std::to_string(SIGTERM));
}

}  // namespace
