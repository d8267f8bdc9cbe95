#pragma once
// The store's tests on both engines: a new store for each test (a SQLite file in a directory of
// its own, or a new database on the private PostgreSQL server), and the records they fill it with.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "pg_server.hpp"
#include "store/sql.hpp"
#include "store/store.hpp"

namespace store::sql {
inline void PrintTo(Engine e, std::ostream* os) {
  *os << (e == Engine::sqlite ? "sqlite" : "postgresql");
}
}  // namespace store::sql

namespace store_testing {

inline codeplug::Image image_of(int seed) {
  codeplug::Image im{};
  // Every byte value, NUL and the backslash included, at places that depend on the seed; the
  // seed itself in the first two bytes.
  for (std::size_t i = 0; i < im.size(); ++i) im[i] = static_cast<uint8_t>(i * 7 + seed * 13);
  im[0] = static_cast<uint8_t>(seed);
  im[1] = static_cast<uint8_t>(seed >> 8);
  return im;
}

inline store::Event event_for(std::string serial, std::string time, store::EventKind kind) {
  store::Event e;
  e.serial = std::move(serial);
  e.model = "H47TKV";
  e.software = "R02.03.00";
  e.time = std::move(time);
  e.bench = "bench-1";
  e.user = "tech";
  e.program_version = "1.0.1";
  e.kind = kind;
  e.outcome = "ok";
  return e;
}

inline store::Job new_job(std::string serial, std::string plan_text,
                          std::optional<int64_t> roster_row = std::nullopt) {
  store::Job j;
  j.serial = std::move(serial);
  j.plan_name = "plan.yaml";
  j.plan_text = std::move(plan_text);
  j.roster_row = roster_row;
  return j;
}

// Its cases are instantiated once for both engines (Engines/StoreTest.*/sqlite, /postgresql).
class StoreTest : public ::testing::TestWithParam<store::sql::Engine> {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kvr-store-" + std::to_string(getpid()) + "-" + std::to_string(++count_));
    std::filesystem::create_directories(dir_);
    if (GetParam() == store::sql::Engine::sqlite) {
      url_ = "sqlite:" + (dir_ / "kvr350.db").string();
    } else {
      const auto db = new_postgresql_database();
      ASSERT_TRUE(db.error.empty()) << db.error;
      url_ = db.url;
    }
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::unique_ptr<store::Store> open() {
    auto s = store::open_store(url_);
    EXPECT_TRUE(s.ok()) << s.error();
    return s ? std::move(*s) : nullptr;
  }
  // The database itself, under the store, for what the store does not offer.
  std::unique_ptr<store::sql::Connection> raw() {
    auto c = store::sql::connect(url_);
    EXPECT_TRUE(c.ok()) << c.error();
    return c ? std::move(*c) : nullptr;
  }

  std::filesystem::path dir_;
  std::string url_;
  static inline int count_ = 0;
};

}  // namespace store_testing
