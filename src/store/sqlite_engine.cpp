// store/sqlite_engine.cpp: a store in a SQLite file.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "store/engines.hpp"

namespace store::sql {
namespace {

// How long a writer waits for another's transaction before its statement fails.
constexpr int busy_timeout_ms = 15000;

class SqliteConnection final : public Connection {
 public:
  SqliteConnection(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  ~SqliteConnection() override { sqlite3_close_v2(db_); }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  Engine engine() const override { return Engine::sqlite; }

  // A file without a write bit is read-only for everyone, its owner and root included: whoever
  // took the bits away meant it.
  std::string read_only() override {
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && (st.st_mode & 0222) == 0)
      return "the file " + path_ + " is read-only";
    if (::access(path_.c_str(), W_OK) != 0)
      return "the file " + path_ + " cannot be written: " + std::strerror(errno);
    if (sqlite3_db_readonly(db_, "main") == 1) return "the file " + path_ + " is read-only";
    return {};
  }

  Result<Rows> run(std::string_view statement, const std::vector<Value>& params) override {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, statement.data(), static_cast<int>(statement.size()), &raw,
                           nullptr) != SQLITE_OK)
      return Result<Rows>::failure(sqlite3_errmsg(db_));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, sqlite3_finalize);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const std::string name = "$" + std::to_string(i + 1);
      const int at = sqlite3_bind_parameter_index(st.get(), name.c_str());
      if (at == 0) continue;
      if (bind(st.get(), at, params[i]) != SQLITE_OK)
        return Result<Rows>::failure(sqlite3_errmsg(db_));
    }
    Rows rows;
    for (;;) {
      const int rc = sqlite3_step(st.get());
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return Result<Rows>::failure(sqlite3_errmsg(db_));
      std::vector<Value> cells;
      const int n = sqlite3_column_count(st.get());
      for (int c = 0; c < n; ++c) cells.push_back(cell(st.get(), c));
      rows.emplace_back(std::move(cells));
    }
    return rows;
  }

 private:
  static int bind(sqlite3_stmt* st, int at, const Value& v) {
    if (const auto* n = std::get_if<int64_t>(&v)) return sqlite3_bind_int64(st, at, *n);
    if (const auto* s = std::get_if<std::string>(&v))
      return sqlite3_bind_text64(st, at, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (const auto* b = std::get_if<Blob>(&v)) {
      // A blob of no bytes is still a blob, not a null.
      if (b->empty()) return sqlite3_bind_zeroblob(st, at, 0);
      return sqlite3_bind_blob64(st, at, b->data(), b->size(), SQLITE_TRANSIENT);
    }
    return sqlite3_bind_null(st, at);
  }

  static Value cell(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
      case SQLITE_INTEGER:
        return static_cast<int64_t>(sqlite3_column_int64(st, c));
      case SQLITE_BLOB: {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, c));
        return Blob(p, p + sqlite3_column_bytes(st, c));
      }
      case SQLITE_NULL:
        return Null{};
      default: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
        return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
      }
    }
  }

  sqlite3* db_;
  std::string path_;
};

// A new store file as every file the program makes: its mode from the umask (0666 less it), so
// a home shared by a group (umask 002) shares its store; the library's own would be 0644.
void make_store_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd >= 0) ::close(fd);
}

}  // namespace

Result<std::unique_ptr<Connection>> connect_sqlite(const std::string& path) {
  using R = Result<std::unique_ptr<Connection>>;
  make_store_file(path);
  sqlite3* db = nullptr;
  const int rc =
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    std::string words = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return R::failure(words);
  }
  sqlite3_busy_timeout(db, busy_timeout_ms);
  auto c = std::make_unique<SqliteConnection>(db, path);
  // A file that is some other database, or none, is left as it is: nothing is switched or
  // created inside it.  An empty file is a new store.
  const std::string foreign = path + " is not a kvr350 store";
  auto tables = c->run("SELECT name FROM sqlite_master WHERE type = 'table'", {});
  if (!tables) {
    if (sqlite3_errcode(db) == SQLITE_NOTADB) return R::failure(foreign);
  } else if (!tables->empty() && std::none_of(tables->begin(), tables->end(), [](const Row& t) {
               return t.text(0) == "store_meta";
             })) {
    return R::failure(foreign);
  }
  // The file is read here first: a directory or a file that is no database fails now.  The
  // change to WAL takes the file for itself and does not wait for a program opening it at the
  // same moment, so a busy file is tried again for as long as a writer would wait.
  for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA foreign_keys = ON"}) {
    auto r = c->run(pragma, {});
    for (int waited = 0; !r && sqlite3_errcode(db) == SQLITE_BUSY && waited < busy_timeout_ms;
         waited += 20) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      r = c->run(pragma, {});
    }
    if (!r) return R::failure(r.error());
  }
  return R(std::move(c));
}

}  // namespace store::sql
