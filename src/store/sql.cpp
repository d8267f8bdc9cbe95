// store/sql.cpp: what both engines share: reading cells, ending transactions, store URLs.
#include "store/sql.hpp"

#include <cctype>
#include <charconv>

#include "store/engines.hpp"

namespace store::sql {

int64_t Row::integer(std::size_t i) const {
  const Value& v = cells_.at(i);
  if (const auto* n = std::get_if<int64_t>(&v)) return *n;
  if (const auto* s = std::get_if<std::string>(&v)) {
    int64_t n = 0;
    std::from_chars(s->data(), s->data() + s->size(), n);
    return n;
  }
  return 0;
}

std::string Row::text(std::size_t i) const {
  const Value& v = cells_.at(i);
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* n = std::get_if<int64_t>(&v)) return std::to_string(*n);
  if (const auto* b = std::get_if<Blob>(&v)) return {b->begin(), b->end()};
  return {};
}

Blob Row::blob(std::size_t i) const {
  const Value& v = cells_.at(i);
  if (const auto* b = std::get_if<Blob>(&v)) return *b;
  if (const auto* s = std::get_if<std::string>(&v)) return {s->begin(), s->end()};
  return {};
}

Status Connection::commit() {
  auto r = run("COMMIT", {});
  if (!r) {
    rollback();
    return {r.error()};
  }
  in_transaction_ = false;
  return {};
}

void Connection::rollback() {
  (void)run("ROLLBACK", {});
  in_transaction_ = false;
}

Status Connection::begin() {
  auto r = run(engine() == Engine::sqlite ? "BEGIN IMMEDIATE" : "BEGIN", {});
  if (!r) return {r.error()};
  in_transaction_ = true;
  return {};
}

namespace {

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool is_postgresql(std::string_view url) {
  return starts_with(url, "postgresql://") || starts_with(url, "postgres://");
}

// libpq's other form: "host=/run/pg dbname=shop user=kvr password='a b'".
bool is_keywords(std::string_view url) {
  const std::size_t eq = url.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  std::size_t i = 0;
  while (i < url.size() && url[i] == ' ') ++i;
  const std::size_t word = i;
  while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '_')) ++i;
  if (i == word) return false;
  while (i < url.size() && url[i] == ' ') ++i;
  return i < url.size() && url[i] == '=';
}

// A keyword string with the password's value replaced by "***" (quoted or not, with its
// backslash escapes).
std::string shown_keywords(std::string_view s) {
  std::string out;
  std::size_t i = 0;
  const auto blanks = [&] {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) out += s[i++];
  };
  while (i < s.size()) {
    blanks();
    std::string word;
    while (i < s.size() && s[i] != '=' && !std::isspace(static_cast<unsigned char>(s[i])))
      word += s[i++];
    out += word;
    blanks();
    if (i < s.size() && s[i] == '=') out += s[i++];
    blanks();
    std::string value;
    if (i < s.size() && s[i] == '\'') {
      value += s[i++];
      while (i < s.size() && s[i] != '\'') {
        if (s[i] == '\\' && i + 1 < s.size()) value += s[i++];
        value += s[i++];
      }
      if (i < s.size()) value += s[i++];
    } else {
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) {
        if (s[i] == '\\' && i + 1 < s.size()) value += s[i++];
        value += s[i++];
      }
    }
    out += word == "password" ? "***" : value;
  }
  return out;
}

}  // namespace

std::string shown_url(std::string_view url) {
  if (is_keywords(url) && !is_postgresql(url) && !starts_with(url, "sqlite:"))
    return shown_keywords(url);
  if (!is_postgresql(url)) return std::string(url);
  std::string s(url);
  // postgresql://user:password@host/...
  const std::size_t authority = s.find("://") + 3;
  const std::size_t end = s.find_first_of("/?", authority);
  const std::size_t at = s.rfind('@', end == std::string::npos ? s.size() : end);
  if (at != std::string::npos && at >= authority) {
    const std::size_t colon = s.find(':', authority);
    if (colon != std::string::npos && colon < at) s.replace(colon + 1, at - colon - 1, "***");
  }
  // ...?password=secret&...
  const std::size_t query = s.find('?');
  for (std::size_t p = query; p != std::string::npos; p = s.find('&', p + 1)) {
    if (s.compare(p + 1, 9, "password=") != 0) continue;
    const std::size_t from = p + 10;
    const std::size_t to = s.find('&', from);
    s.replace(from, (to == std::string::npos ? s.size() : to) - from, "***");
  }
  return s;
}

}  // namespace store::sql

namespace store {
bool has_password(std::string_view url) { return sql::shown_url(url) != url; }
}  // namespace store

namespace store::sql {

Result<std::unique_ptr<Connection>> connect(std::string_view url) {
  using R = Result<std::unique_ptr<Connection>>;
  if (starts_with(url, "sqlite:")) {
    const std::string path(url.substr(7));
    if (path.empty()) return R::failure(std::string(url) + ": no file named after \"sqlite:\"");
    auto c = connect_sqlite(path);
    if (!c && c.error() == path + " is not a kvr350 store") return c;
    if (!c) return R::failure(std::string(url) + ": cannot open the store: " + c.error());
    return c;
  }
  if (is_postgresql(url) || is_keywords(url)) {
    auto c = connect_postgresql(std::string(url));
    if (!c) return R::failure(shown_url(url) + ": cannot open the store: " + c.error());
    return c;
  }
  return R::failure(shown_url(url) +
                    ": not a store URL (sqlite:PATH or postgresql://user@host:port/db)");
}

}  // namespace store::sql
