#pragma once
// store/engines.hpp: the two database engines behind sql::Connection.
#include <memory>
#include <string>

#include "store/sql.hpp"

namespace store::sql {

// A SQLite file in WAL mode with a busy timeout and foreign keys enforced.
Result<std::unique_ptr<Connection>> connect_sqlite(const std::string& path);
// A PostgreSQL server by its URI (libpq's own forms), with a connect timeout unless the URI
// gives one.
Result<std::unique_ptr<Connection>> connect_postgresql(const std::string& uri);

}  // namespace store::sql
