// store/postgresql_engine.cpp: a store on a PostgreSQL server, through libpq.
#include <libpq-fe.h>

#include <charconv>

#include "store/engines.hpp"

namespace store::sql {
namespace {

// The type numbers of the server's catalogue that the parameters and columns use.
constexpr Oid bytea_oid = 17;
constexpr Oid int8_oid = 20;
constexpr Oid int2_oid = 21;
constexpr Oid int4_oid = 23;
constexpr Oid text_oid = 25;

// libpq's messages end in a newline and may run over lines: one line for ours.
std::string one_line(const char* message) {
  std::string s = message ? message : "";
  std::string out;
  for (char ch : s) {
    if (ch == '\n' || ch == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += ch;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

class PgConnection final : public Connection {
 public:
  explicit PgConnection(PGconn* conn) : conn_(conn) {}
  ~PgConnection() override { PQfinish(conn_); }
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  Engine engine() const override { return Engine::postgresql; }

  Result<Rows> run(std::string_view statement, const std::vector<Value>& params) override {
    // A server that went away is reached again, but never under an open transaction.
    if (PQstatus(conn_) == CONNECTION_BAD && !in_transaction_) PQreset(conn_);
    const std::size_t n = params.size();
    std::vector<std::string> texts(n);
    std::vector<const char*> values(n, nullptr);
    std::vector<int> lengths(n, 0);
    std::vector<int> formats(n, 0);
    std::vector<Oid> types(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
      const Value& v = params[i];
      if (const auto* k = std::get_if<int64_t>(&v)) {
        texts[i] = std::to_string(*k);
        values[i] = texts[i].c_str();
        types[i] = int8_oid;
      } else if (const auto* s = std::get_if<std::string>(&v)) {
        values[i] = s->c_str();
        types[i] = text_oid;
      } else if (const auto* b = std::get_if<Blob>(&v)) {
        values[i] = reinterpret_cast<const char*>(b->data());
        if (b->empty()) values[i] = "";  // no bytes, yet not a null
        lengths[i] = static_cast<int>(b->size());
        formats[i] = 1;
        types[i] = bytea_oid;
      }
    }
    const std::string text(statement);
    std::unique_ptr<PGresult, void (*)(PGresult*)> res(
        PQexecParams(conn_, text.c_str(), static_cast<int>(n), types.data(), values.data(),
                     lengths.data(), formats.data(), 0),
        PQclear);
    if (!res) return Result<Rows>::failure(one_line(PQerrorMessage(conn_)));
    const ExecStatusType st = PQresultStatus(res.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
      return Result<Rows>::failure(server_words(res.get()));
    Rows rows;
    const int columns = PQnfields(res.get());
    for (int r = 0; r < PQntuples(res.get()); ++r) {
      std::vector<Value> cells;
      for (int c = 0; c < columns; ++c) cells.push_back(cell(res.get(), r, c));
      rows.emplace_back(std::move(cells));
    }
    return rows;
  }

 private:
  // The server's refusal as one line of its own words, never the statement it refused (the
  // full message may quote it); a refused right names the role that lacks it.
  std::string server_words(const PGresult* res) const {
    const char* primary = PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY);
    if (!primary) return one_line(PQresultErrorMessage(res));
    std::string words = one_line(primary);
    const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
    if (state && std::string_view(state) == "42501")
      words += " (the role " + std::string(PQuser(conn_)) + " has no right to it)";
    return words;
  }

  static Value cell(const PGresult* res, int r, int c) {
    if (PQgetisnull(res, r, c)) return Null{};
    const char* p = PQgetvalue(res, r, c);
    const auto len = static_cast<std::size_t>(PQgetlength(res, r, c));
    switch (PQftype(res, c)) {
      case bytea_oid: {
        std::size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &size);
        if (!bytes) return Null{};
        Blob b(bytes, bytes + size);
        PQfreemem(bytes);
        return b;
      }
      case int2_oid:
      case int4_oid:
      case int8_oid: {
        int64_t k = 0;
        std::from_chars(p, p + len, k);
        return k;
      }
      default:
        return std::string(p, len);
    }
  }

  PGconn* conn_;
};

void ignore_notice(void*, const char*) {}

}  // namespace

Result<std::unique_ptr<Connection>> connect_postgresql(const std::string& uri) {
  using R = Result<std::unique_ptr<Connection>>;
  // Later entries win, so the URI's own connect_timeout overrides ours.
  const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
  const char* values[] = {"10", "kvr350", uri.c_str(), nullptr};
  PGconn* conn = PQconnectdbParams(keys, values, 1);
  if (!conn) return R::failure("out of memory");
  if (PQstatus(conn) != CONNECTION_OK) {
    std::string words = one_line(PQerrorMessage(conn));
    PQfinish(conn);
    return R::failure(words);
  }
  // CREATE ... IF NOT EXISTS tells its notices; the store says what matters itself.
  PQsetNoticeProcessor(conn, ignore_notice, nullptr);
  return R(std::make_unique<PgConnection>(conn));
}

}  // namespace store::sql
