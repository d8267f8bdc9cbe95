#pragma once
// The store's tests' PostgreSQL server: one per test process, started on first use by
// pg_server.sh, stopped when the tests end (also on a crash: the script stops it when the
// process's end of its input closes).
#include <string>

namespace store_testing {

// A URL of a new, empty database on the server; on failure the reason, and `url` empty.
struct Database {
  std::string url;
  std::string error;
};
Database new_postgresql_database();

// The server's socket directory, "" before it started.
std::string postgresql_socket_dir();

}  // namespace store_testing
