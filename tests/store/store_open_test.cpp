// Opening a store: the URL chosen, a SQLite file in WAL mode, places that cannot be opened and
// files that are no store refused untouched, passwords never shown, a store that cannot be
// written found first, a PostgreSQL connection by keywords and one lost and made again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pg_server.hpp"
#include "store/sql.hpp"
#include "store/store.hpp"
#include "store_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using store::Event;
using store::EventKind;
using store::sql::Engine;
using store_testing::event_for;
using store_testing::StoreTest;

TEST(StoreOpen, ASqliteFileIsKeptInWalMode) {
  const fs::path dir = fs::temp_directory_path() / ("kvr-store-wal-" + std::to_string(getpid()));
  fs::create_directories(dir);
  {
    auto s = store::open_store("sqlite:" + (dir / "kvr350.db").string());
    ASSERT_TRUE(s) << s.error();
    ASSERT_TRUE((*s)->record(event_for("1", "2026-12-22T09:30:00Z", EventKind::read)));
    EXPECT_TRUE(fs::exists(dir / "kvr350.db-wal"));
  }
  fs::remove_all(dir);
}

// Places that cannot be opened: refused, naming the place (never its password).
TEST(StoreOpen, AStoreThatCannotBeOpenedIsRefusedNamingIt) {
  const fs::path dir = fs::temp_directory_path() / ("kvr-store-open-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "this is not a database, only some notes long enough\n";
  const std::string no_socket = (dir / "no-server").string();
  struct Case {
    std::string url;
    std::string shown;  // how the message names it
    std::string words;  // what it says after
  };
  const Case cases[] = {
      {"sqlite:/nonexistent-kvr-dir/kvr350.db", "", ": cannot open the store: "},
      {"sqlite:" + dir.string(), "", ": cannot open the store: "},
      {"sqlite:", "", ": no file named after \"sqlite:\""},
      {"postgresql:///kvr?host=" + no_socket + "&user=kvr", "", ": cannot open the store: "},
      {"postgresql://kvr@127.0.0.1:1/kvr", "", ": cannot open the store: "},
      {"postgresql://kvr:secret@127.0.0.1:1/kvr?password=other",
       "postgresql://kvr:***@127.0.0.1:1/kvr?password=***", ": cannot open the store: "},
      {"host=" + no_socket + " dbname=kvr user=kvr password=secret",
       "host=" + no_socket + " dbname=kvr user=kvr password=***", ": cannot open the store: "},
      {"password = 'my secret \\' too' host=" + no_socket, "password = *** host=" + no_socket,
       ": cannot open the store: "},
      {"mysql://kvr@localhost/kvr", "", ": not a store URL"},
      {"kvr350.db", "", ": not a store URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto s = store::open_store(c.url);
    ASSERT_FALSE(s);
    const std::string& shown = c.shown.empty() ? c.url : c.shown;
    EXPECT_EQ(s.error().rfind(shown + ": ", 0), 0u) << s.error();
    EXPECT_NE(s.error().find(c.words), std::string::npos) << s.error();
    EXPECT_EQ(s.error().find("secret"), std::string::npos) << s.error();
    EXPECT_EQ(s.error().find('\n'), std::string::npos) << s.error();
  }
  EXPECT_FALSE(fs::exists("/nonexistent-kvr-dir"));
  fs::remove_all(dir);
}

// The server ends the store's connection: the next change is refused with a message, and the
// one after it is made on a new connection.
TEST(StorePostgresql, ALostConnectionIsToldAndMadeAgain) {
  const auto db = store_testing::new_postgresql_database();
  ASSERT_TRUE(db.error.empty()) << db.error;
  auto s = store::open_store(db.url);
  ASSERT_TRUE(s) << s.error();
  auto admin = store::sql::connect(db.url);
  ASSERT_TRUE(admin) << admin.error();
  auto ended = (*admin)->run(
      "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
      " WHERE datname = current_database() AND pid <> pg_backend_pid()",
      {});
  ASSERT_TRUE(ended) << ended.error();
  ASSERT_EQ(ended->size(), 1u);

  const Event e = event_for("1", "2026-12-22T09:30:00Z", EventKind::read);
  auto lost = (*s)->record(e);
  ASSERT_FALSE(lost);
  EXPECT_EQ(lost.error().rfind(db.url + ": ", 0), 0u) << lost.error();
  auto again = (*s)->record(e);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ((*s)->events("1")->size(), 1u);  // the lost change left nothing
}

TEST(StoreOpen, TheUrlGivenWinsThenTheEnvironmentThenTheHome) {
  EXPECT_EQ(store::store_url("sqlite:/a.db", "postgresql:///kvr", "/home/t"), "sqlite:/a.db");
  EXPECT_EQ(store::store_url(std::nullopt, "postgresql:///kvr", "/home/t"), "postgresql:///kvr");
  EXPECT_EQ(store::store_url(std::nullopt, "", "/home/t"), "sqlite:/home/t/kvr350.db");
  EXPECT_EQ(store::store_url(std::nullopt, nullptr, "/home/t/"), "sqlite:/home/t/kvr350.db");
}

// A store the command could only read is found before anything is done: a file without write
// bits, a role with no more than SELECT.
TEST_P(StoreTest, AStoreThatCannotBeWrittenIsFoundBeforeAnything) {
  {
    auto s = open();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->writable(true).error, "");
  }
  std::string url = url_;
  std::string refusal;
  if (GetParam() == Engine::sqlite) {
    const fs::path file = dir_ / "kvr350.db";
    fs::permissions(file, fs::perms(0444));
    refusal = url_ + ": cannot be written: the file " + file.string() + " is read-only";
  } else {
    static int roles = 0;
    const std::string role = "viewer" + std::to_string(getpid()) + "_" + std::to_string(++roles);
    auto db = raw();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->run("CREATE ROLE " + role + " LOGIN", {}));
    ASSERT_TRUE(db->run("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role, {}));
    url.replace(url.find("user=kvr"), 8, "user=" + role);
    refusal = url + ": cannot be written: the role \"" + role +
              "\" has no INSERT right on the table radios";
  }
  auto s = store::open_store(url);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ((*s)->writable(false).error, refusal);
  // What it may do, it does.
  auto radios = (*s)->radios();
  EXPECT_TRUE(radios) << radios.error();
}

// A SQLite file that is not a store of this program is refused and left as it was: no journal
// switched, no table made inside it.
TEST(StoreOpen, AFileThatIsNotAStoreIsRefusedUntouched) {
  const fs::path dir =
      fs::temp_directory_path() / ("kvr-store-foreign-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "notes.txt") << "this is not a database, only some notes long enough\n";
  {
    auto other = store::sql::connect("sqlite:" + (dir / "other.db").string());
    ASSERT_TRUE(other);
    ASSERT_TRUE((*other)->run("PRAGMA journal_mode = DELETE", {}));
    ASSERT_TRUE((*other)->run("CREATE TABLE parts (name TEXT)", {}));
    ASSERT_TRUE((*other)->run("INSERT INTO parts VALUES ('knob')", {}));
  }
  for (const char* name : {"notes.txt", "other.db"}) {
    SCOPED_TRACE(name);
    const fs::path file = dir / name;
    std::ifstream in(file, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(in)), {});
    auto s = store::open_store("sqlite:" + file.string());
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error(), file.string() + " is not a kvr350 store");
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
  }
  fs::remove_all(dir);
}

// Passwords never shown: in a URI's user part or query, in a keyword string's password=.
TEST(StoreUrl, PasswordsAreMaskedAndFound) {
  struct Case {
    std::string url, shown;
  };
  const Case cases[] = {
      {"sqlite:/home/kvr350.db", "sqlite:/home/kvr350.db"},
      {"postgresql://kvr@host/shop", "postgresql://kvr@host/shop"},
      {"postgresql://kvr:pw@host/shop", "postgresql://kvr:***@host/shop"},
      {"postgresql:///shop?user=kvr&password=pw", "postgresql:///shop?user=kvr&password=***"},
      {"host=/run/pg dbname=shop", "host=/run/pg dbname=shop"},
      {"host=/run/pg password=pw dbname=shop", "host=/run/pg password=*** dbname=shop"},
      {"password='a b\\'c' dbname=shop", "password=*** dbname=shop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(store::sql::shown_url(c.url), c.shown);
    EXPECT_EQ(store::has_password(c.url), c.url != c.shown);
  }
}

// A keyword connection string reaches the server as a URI does.
TEST(StorePostgresql, AKeywordConnectionStringOpensTheStore) {
  const auto db = store_testing::new_postgresql_database();
  ASSERT_TRUE(db.error.empty()) << db.error;
  // postgresql:///NAME?host=DIR&user=kvr
  const std::string name = db.url.substr(14, db.url.find('?') - 14);
  const std::string keywords = "host=" + store_testing::postgresql_socket_dir() +
                               " dbname=" + name + " user=kvr password='not used'";
  auto s = store::open_store(keywords);
  ASSERT_TRUE(s) << s.error();
  EXPECT_EQ((*s)->place(), "host=" + store_testing::postgresql_socket_dir() + " dbname=" + name +
                               " user=kvr password=***");
  EXPECT_TRUE((*s)->record(event_for("k1", "2026-12-22T09:30:00Z", EventKind::read)));
  auto by_uri = store::open_store(db.url);
  ASSERT_TRUE(by_uri) << by_uri.error();
  auto events = (*by_uri)->events("k1");
  ASSERT_TRUE(events) << events.error();
  EXPECT_EQ(events->size(), 1u);
}

}  // namespace
