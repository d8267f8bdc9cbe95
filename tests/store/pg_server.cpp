#include "pg_server.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "store/sql.hpp"

extern char** environ;

namespace store_testing {
namespace {

class Server {
 public:
  // Starts the server once; the reason when it cannot.
  std::string start() {
    if (started_) return error_;
    started_ = true;
    char tmpl[] = "/tmp/kvr-pg-XXXXXX";  // short: the socket's path has a length limit
    if (!mkdtemp(tmpl)) return error_ = "cannot make a directory for the server";
    dir_ = tmpl;
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
      return error_ = "cannot make pipes for the server";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    const std::string script = KVR_SOURCE_DIR "/tests/store/pg_server.sh";
    char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>(script.c_str()), dir_.data(),
                    nullptr};
    const int rc = posix_spawn(&pid_, "/bin/sh", &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    if (rc != 0) {
      close(out[0]);
      pid_ = -1;
      return error_ = "cannot run " + script;
    }
    // Wait for "ready" (or the script's end) for at most a minute.
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (said.find('\n') == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{out[0], POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[64];
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      said.append(buf, static_cast<std::size_t>(n));
    }
    close(out[0]);
    if (said != "ready\n") {
      stop();
      return error_ = "the PostgreSQL server did not start (pg_server.sh's words are above)";
    }
    return {};
  }

  void stop() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

  const std::string& dir() const { return dir_; }

 private:
  bool started_ = false;
  std::string error_;
  std::string dir_;
  pid_t pid_ = -1;
  int stdin_ = -1;
};

Server& server() {
  static Server s;
  return s;
}

// The server is stopped when the tests end.
class StopServer : public ::testing::Environment {
 public:
  void TearDown() override { server().stop(); }
};
[[maybe_unused]] const auto* const stop_server =
    ::testing::AddGlobalTestEnvironment(new StopServer);

}  // namespace

std::string postgresql_socket_dir() { return server().dir(); }

Database new_postgresql_database() {
  if (std::string e = server().start(); !e.empty()) return {"", e};
  static int count = 0;
  const std::string name = "t" + std::to_string(++count);
  const std::string query = "?host=" + server().dir() + "&user=kvr";
  auto admin = store::sql::connect("postgresql:///postgres" + query);
  if (!admin) return {"", admin.error()};
  // A name of our own making, not a value: it cannot be a bound parameter.
  if (auto r = (*admin)->run("CREATE DATABASE " + name, {}); !r) return {"", r.error()};
  return {"postgresql:///" + name + query, ""};
}

}  // namespace store_testing
