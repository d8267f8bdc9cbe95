// store/sql_store.cpp: the records on either engine: each statement run with its error naming the
// store, every change in one transaction, and opening a store.
#include "store/sql_store.hpp"

#include <functional>

#include "store/store.hpp"

namespace store {

using sql::Rows;
using sql::Value;

Result<Rows> SqlStore::run(std::string_view statement, const std::vector<Value>& params) {
  for (const Value& v : params)
    if (const auto* s = std::get_if<std::string>(&v); s && s->find('\0') != std::string::npos)
      return Result<Rows>::failure(place_ + ": a text with a NUL character cannot be stored");
  auto r = db_->run(statement, params);
  if (!r) return Result<Rows>::failure(place_ + ": " + r.error());
  return r;
}

Status SqlStore::change(const std::function<Status()>& body) {
  if (Status s = db_->begin(); !s) return {place_ + ": " + s.error};
  Status s = body();
  if (!s) {
    db_->rollback();
    return s;
  }
  if (Status c = db_->commit(); !c) return {place_ + ": " + c.error};
  return {};
}

std::string SqlStore::doing(const std::string& what, const std::string& error) const {
  const std::string head = place_ + ": ";
  if (!error.starts_with(head) || error.find(" is not", head.size()) != std::string::npos ||
      error.find(" already", head.size()) != std::string::npos)
    return error;
  return head + what + ": " + error.substr(head.size());
}

Status SqlStore::ping() {
  auto r = run("SELECT 1", {});
  return r ? Status{} : Status{r.error()};
}

Result<std::unique_ptr<Store>> open_store(std::string_view url) {
  using R = Result<std::unique_ptr<Store>>;
  auto db = sql::connect(url);
  if (!db) return R::failure(db.error());
  auto s = std::make_unique<SqlStore>(std::move(*db), sql::shown_url(url));
  if (Status ok = s->prepare(); !ok) return R::failure(ok.error);
  return R(std::move(s));
}

}  // namespace store
