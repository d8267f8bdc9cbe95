#pragma once
// store/sql.hpp: one small interface over the two database client libraries: statements whose
// values travel only as bound parameters ($1, $2, ... in the text), rows of typed values back.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/store.hpp"

namespace store::sql {

using Blob = std::vector<uint8_t>;
struct Null {
  bool operator==(const Null&) const = default;
};
using Value = std::variant<Null, int64_t, std::string, Blob>;

class Row {
 public:
  explicit Row(std::vector<Value> cells) : cells_(std::move(cells)) {}
  std::size_t size() const { return cells_.size(); }
  bool is_null(std::size_t i) const { return std::holds_alternative<Null>(cells_.at(i)); }
  // A null reads as 0, "" and no bytes; a text of digits as its number.
  int64_t integer(std::size_t i) const;
  std::string text(std::size_t i) const;
  Blob blob(std::size_t i) const;

 private:
  std::vector<Value> cells_;
};
using Rows = std::vector<Row>;

enum class Engine { sqlite, postgresql };

class Connection {
 public:
  virtual ~Connection() = default;
  virtual Engine engine() const = 0;
  // Runs one statement; its rows (those of RETURNING too).  The error is the library's words.
  virtual Result<Rows> run(std::string_view statement, const std::vector<Value>& params) = 0;
  // Why nothing can be written through this connection (a read-only file), or empty.
  virtual std::string read_only() { return {}; }
  // A transaction that takes the write lock at once (SQLite's BEGIN IMMEDIATE), so two writers
  // wait for each other instead of failing half-way.
  Status begin();
  Status commit();  // rolls back when the commit fails
  void rollback();

 protected:
  // A connection lost inside a transaction is not made again under it.
  bool in_transaction_ = false;
};

// Opens the database of a store URL: "sqlite:PATH" or a PostgreSQL URI.  The error names it.
Result<std::unique_ptr<Connection>> connect(std::string_view url);

// The URL as messages show it: a password in it replaced by "***" (in a URI's user part or
// query, or a keyword string's password=).
std::string shown_url(std::string_view url);

}  // namespace store::sql
