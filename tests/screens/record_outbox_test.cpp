// Records that tell the whole truth: a write recorded before its first block and shown as
// interrupted when its run never ended it, events kept in the home's outbox while the store is
// away and recorded once it answers, a bench that waits for its records, and a store the command
// cannot write found before the radio is touched.  Each on both engines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli_fixture.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "pg_server.hpp"
#include "platform/posix/shutdown.hpp"
#include "sim/default_codeplug.hpp"
#include "state/app.hpp"
#include "store/outbox.hpp"
#include "store/sql.hpp"
#include "store/store.hpp"

using codeplug::Image;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

using cli_fixture::Outcome;
using testing_support::ProgramEnded;

constexpr const char* serial = "473CFR0815A001";
constexpr const char* gone = "server closed the connection unexpectedly";

// A real store that can be made to go away: while `down`, whatever would reach the database
// fails as a lost server does.
class FlakyStore : public store::Store {
 public:
  explicit FlakyStore(std::unique_ptr<store::Store> s) : s_(std::move(s)) {}
  bool down = false;
  int records = 0;  // records that reached the store

  const std::string& place() const override { return s_->place(); }
  store::Result<int64_t> record(const store::Event& e) override {
    if (down) return fail<int64_t>();
    ++records;
    return s_->record(e);
  }
  store::Status ping() override { return down ? store::Status{why()} : s_->ping(); }
  store::Status writable(bool jobs) override {
    return down ? store::Status{why()} : s_->writable(jobs);
  }
  store::Result<std::optional<store::Event>> last_event(std::string_view serial) override {
    if (down) return fail<std::optional<store::Event>>();
    return s_->last_event(serial);
  }
  store::Result<std::vector<store::RadioSummary>> radios() override { return s_->radios(); }
  store::Result<std::vector<store::Event>> events(std::string_view serial) override {
    return s_->events(serial);
  }
  store::Result<std::optional<Image>> image_after(std::string_view serial, int64_t e) override {
    return s_->image_after(serial, e);
  }
  store::Result<int64_t> add_roster_row(const store::RosterRow& r) override {
    return s_->add_roster_row(r);
  }
  store::Result<std::vector<store::RosterRow>> roster(std::string_view r) override {
    return s_->roster(r);
  }
  store::Result<std::optional<store::RosterRow>> roster_row(int64_t id) override {
    return s_->roster_row(id);
  }
  store::Result<int64_t> add_job(const store::Job& j) override { return s_->add_job(j); }
  store::Result<std::vector<int64_t>> add_jobs(const store::Job& plan,
                                               const std::vector<store::RosterRow>& rows,
                                               std::string_view fleet) override {
    return s_->add_jobs(plan, rows, fleet);
  }
  store::Result<std::optional<store::Job>> latest_job(std::string_view s) override {
    return s_->latest_job(s);
  }
  store::Status set_fleet(std::string_view s, std::string_view fleet) override {
    return s_->set_fleet(s, fleet);
  }
  store::Result<std::vector<std::pair<std::string, std::string>>> fleets() override {
    return s_->fleets();
  }
  store::Status bench_started(const store::Bench& b) override { return s_->bench_started(b); }
  store::Status bench_beat(std::string_view bench, const store::BenchPort& port,
                           std::string_view time) override {
    return s_->bench_beat(bench, port, time);
  }
  store::Result<std::vector<store::Bench>> benches() override { return s_->benches(); }
  store::Result<std::optional<store::Job>> take_job(std::string_view bench, std::string_view time,
                                                    std::optional<std::string_view> s) override {
    if (down) return fail<std::optional<store::Job>>();
    return s_->take_job(bench, time, s);
  }
  store::Status finish_job(int64_t id, bool done, std::string_view outcome,
                           std::string_view time) override {
    if (down) return {why()};
    return s_->finish_job(id, done, outcome, time);
  }
  store::Status retry_job(int64_t id) override { return s_->retry_job(id); }
  store::Status cancel_job(int64_t id, std::string_view time) override {
    return s_->cancel_job(id, time);
  }
  store::Result<std::vector<store::Job>> jobs() override { return s_->jobs(); }

 private:
  std::string why() const { return place() + ": " + gone; }
  template <class T>
  store::Result<T> fail() {
    return store::Result<T>::failure(why());
  }
  std::unique_ptr<store::Store> s_;
};

enum class Engine { sqlite, postgresql };

// The commands with the records on each engine and the outbox in the home.
class Truth : public ::testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    url_ = "sqlite:" + c_.path("kvr350.db");
    if (GetParam() == Engine::postgresql) {
      const auto db = store_testing::new_postgresql_database();
      ASSERT_TRUE(db.error.empty()) << db.error;
      url_ = db.url;
    }
    Recorder& r = recorder();
    r.url = url_;
    r.outbox_dir = c_.path("OUTBOX");
    r.program_version = "test";
  }
  void TearDown() override {
    c_.pc.clock.on_sleep = nullptr;
    c_.pc.radio->on_event(nullptr);
  }
  Recorder& recorder() { return c_.pc.app->recorder; }
  // The store in use, made to go away at will.
  FlakyStore& flaky() {
    if (!flaky_) {
      auto s = store::open_store(url_);
      EXPECT_TRUE(s) << s.error();
      auto f = std::make_unique<FlakyStore>(std::move(*s));
      flaky_ = f.get();
      recorder().use(std::move(f));
    }
    return *flaky_;
  }
  // Jobs of the factory codeplug's plan for the roster's rows (serial and systems 1 to 3's
  // individual IDs, every system its own so a write covers several blocks).
  void add_jobs(const std::string& rows) {
    const auto mem = sim::default_codeplug(5);
    Image plan_img{};
    std::copy_n(mem.begin(), plan_img.size(), plan_img.begin());
    c_.write("plan.cpl", plan_img);
    ASSERT_EQ(c_.run({"export", c_.path("plan.cpl"), "-o", c_.path("plan.yaml")}).status, 0);
    c_.write_text("roster.csv",
                  "serial,systems.1.general.individ_id,systems.2.general.individ_id,"
                  "systems.3.general.individ_id\n" +
                      rows);
    const Outcome added =
        c_.run({"jobs", "add", c_.path("plan.yaml"), "--roster", c_.path("roster.csv")});
    ASSERT_EQ(added.status, 0) << added.err;
  }
  std::vector<store::Event> events(const std::string& s = serial) {
    auto all = store::open_store(url_);
    EXPECT_TRUE(all) << all.error();
    if (!all) return {};
    auto e = (*all)->events(s);
    EXPECT_TRUE(e) << e.error();
    return e ? *e : std::vector<store::Event>{};
  }
  std::size_t outbox_files() {
    std::error_code ec;
    std::size_t n = 0;
    for (fs::directory_iterator it(c_.path("OUTBOX"), ec), end; !ec && it != end; ++it) ++n;
    return n;
  }
  // The radio's codeplug with system 1's individual ID changed, as an archive in the home.
  void write_edited(const std::string& name) {
    c_.write(name, cli_fixture::edited(c_.radio_memory(),
                                       [](codeplug::State& cp) { cp.rdb[1].indiv_id = 0x012; }));
  }

  cli_fixture::CommandPc c_;
  std::string url_;
  FlakyStore* flaky_ = nullptr;
};

INSTANTIATE_TEST_SUITE_P(Engines, Truth, ::testing::Values(Engine::sqlite, Engine::postgresql),
                         [](const auto& info) {
                           return info.param == Engine::sqlite ? "sqlite" : "postgresql";
                         });

}  // namespace

// The event is in the store, "writing", with the radio's codeplug and the backup, before the
// first block goes on the bus; the end of the pass completes that very event.
TEST_P(Truth, AWriteIsRecordedBeforeItsFirstBlock) {
  const Image old = c_.radio_memory();
  write_edited("b.bin");
  std::string blocks;
  for (const int at : cli_fixture::changed_blocks(old, c_.read("b.bin")))
    blocks += (blocks.empty() ? "" : ", ") + std::to_string((at - 0x030) / 40 + 1);
  ASSERT_NE(blocks.find(", "), std::string::npos);  // two blocks at least
  int writes = 0;
  std::vector<store::Event> at_first_write;
  c_.pc.radio->on_event([&](const sim::Event& e) {
    if (e.kind == sim::Event::Kind::write && writes++ == 0) at_first_write = events();
  });
  const Outcome r = c_.run({"program", "--yes", c_.path("b.bin")});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_GT(writes, 0);
  ASSERT_EQ(at_first_write.size(), 1u);
  const store::Event& w = at_first_write[0];
  EXPECT_EQ(w.outcome, "writing");
  EXPECT_EQ(w.kind, store::EventKind::program);
  EXPECT_EQ(w.before, old);
  EXPECT_FALSE(w.after);
  EXPECT_EQ(w.backup_file.rfind("BACKUP\\", 0), 0u) << w.backup_file;
  EXPECT_EQ(w.writing_blocks, "blocks " + blocks + " of 10");

  const auto done = events();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0].id, w.id);
  EXPECT_EQ(done[0].outcome, "programmed and verified");
  EXPECT_EQ(done[0].before, old);
  EXPECT_EQ(done[0].after, c_.radio_memory());
  EXPECT_FALSE(done[0].program_version.empty());
}

// A bench stopped dead after its third block: its write stays in the radio's history as
// interrupted, radios and jobs show it, and the job retried records the codeplug the radio held
// before that write, not the half-written one it reads now.
TEST_P(Truth, AnInterruptedWriteIsShownAndTheRetryKeepsTheTrueImageBefore) {
  ASSERT_NO_FATAL_FAILURE(add_jobs(std::string(serial) + ",012,130,00A\n"));
  const Image true_before = c_.radio_memory();

  struct Killed {};
  int writes = 0;
  c_.pc.radio->on_event([&](const sim::Event& e) {
    if (e.kind == sim::Event::Kind::write && ++writes == 4) throw Killed{};
  });
  std::ostringstream out, err;
  std::istringstream in;
  cli::Io io{out, err, &in, false, false};
  EXPECT_THROW(cli::run(*c_.pc.app, {"bench", "--yes"}, io), Killed);
  c_.pc.radio->on_event(nullptr);
  recorder().use(nullptr);
  const Image half = c_.radio_memory();
  ASSERT_NE(half, true_before);
  {
    // Stopped after three blocks: the radio's blocks no longer agree with their checksums.
    codeplug::State cp;
    Image unpacked = half;
    codeplug::unpack(cp, unpacked);
    ASSERT_NE(codeplug::read_damage(cp, unpacked), 0);
  }

  const Outcome history = c_.run({"history", serial});
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_NE(history.out.find("bench  interrupted while writing: blocks "), std::string::npos)
      << history.out;
  EXPECT_NE(history.out.find(" may have been written; backup BACKUP\\"), std::string::npos)
      << history.out;
  const Outcome radios = c_.run({"radios"});
  EXPECT_NE(radios.out.find("interrupted while writing"), std::string::npos) << radios.out;
  const json jobs = json::parse(c_.run({"jobs", "--json"}).out);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0]["state"], "running");
  EXPECT_EQ(jobs[0]["interrupted"], true);
  EXPECT_NE(jobs[0]["outcome"].get<std::string>().find("interrupted while writing"),
            std::string::npos);

  ASSERT_EQ(c_.run({"jobs", "retry", serial}).status, 0);
  c_.pc.clock.on_sleep = [&](int64_t slept) {
    if (slept >= 2'000'000) platform::request_termination(SIGINT);
  };
  try {
    (void)cli::run(*c_.pc.app, {"bench", "--yes"}, io);
  } catch (const ProgramEnded&) {
  }
  platform::clear_termination();
  c_.pc.clock.on_sleep = nullptr;
  const auto all = events();
  ASSERT_EQ(all.size(), 2u) << err.str();
  EXPECT_TRUE(all[0].interrupted());
  EXPECT_EQ(all[1].outcome.rfind("programmed and verified", 0), 0u) << all[1].outcome;
  EXPECT_EQ(all[1].before, true_before);
  EXPECT_NE(err.str().find("its codeplug is half-written by an interrupted write; the plan goes "
                           "onto what it held before that write"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(all[1].after, c_.radio_memory());
}

// The store away while a read ends: the read stands, its event kept in the outbox (one file,
// named in the message); the next command that opens the store records it, once, and removes
// the file.  A store the command may only read leaves it there, saying how many wait.
TEST_P(Truth, AnEventTheStoreCannotTakeIsKeptAndRecordedByTheNextCommand) {
  c_.pc.clock.on_sleep = [this](int64_t) { flaky().down = true; };  // once the radio is read
  Outcome r = c_.run({"read", c_.path("a.bin")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(c_.read("a.bin"), c_.radio_memory());
  const std::string told = "kvr350 read: the event was not recorded: " + flaky().place() + ": " +
                           gone + "; kept in " + c_.path("OUTBOX") + "/";
  EXPECT_EQ(r.err.rfind(told, 0), 0u) << r.err;
  EXPECT_NE(r.err.find(".json; it will be recorded when the store answers\n"), std::string::npos)
      << r.err;
  EXPECT_EQ(outbox_files(), 1u);
  EXPECT_TRUE(events().empty());

  // Back, but for reading only: left, and told.
  c_.pc.clock.on_sleep = nullptr;
  flaky().down = false;
  auto only_reads = [this](bool) {
    return store::Status{flaky().place() +
                         ": cannot be written: the role \"viewer\" has no "
                         "INSERT right on the table radios"};
  };
  struct ReadOnly : FlakyStore {
    using FlakyStore::FlakyStore;
    std::function<store::Status(bool)> refuse;
    store::Status writable(bool jobs) override { return refuse(jobs); }
  };
  {
    auto s = store::open_store(url_);
    ASSERT_TRUE(s);
    auto ro = std::make_unique<ReadOnly>(std::move(*s));
    ro->refuse = only_reads;
    recorder().use(std::move(ro));
    flaky_ = nullptr;
  }
  r = c_.run({"radios"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1 event waits in " + c_.path("OUTBOX") + " to be recorded in this store"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(outbox_files(), 1u);

  // Writable again: the next command delivers it first.
  recorder().use(nullptr);
  r = c_.run({"radios"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("1 event kept in " + c_.path("OUTBOX") + " recorded"), std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find(serial), std::string::npos) << r.out;
  EXPECT_EQ(outbox_files(), 0u);
  const auto all = events();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].outcome, "read into " + c_.path("a.bin"));
  EXPECT_EQ(all[0].after, c_.radio_memory());
  EXPECT_FALSE(all[0].uid.empty());
  r = c_.run({"radios"});
  EXPECT_EQ(events().size(), 1u);
}

// A bench whose records go away while it writes a radio: the radio is finished, its event kept,
// and the bench waits, saying so when it starts and once a minute, trying again with a longer
// wait each time; once the records answer, the event and the job are recorded and the next
// radio is served.
TEST_P(Truth, ABenchWaitsForItsRecordsAndTakesNoJobMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(
      add_jobs(std::string(serial) + ",012,130,00A\n473CFR0815B002,013,131,00B\n"));
  FlakyStore& s = flaky();
  bool went_down = false, pass_over = false;
  c_.pc.radio->on_event([&](const sim::Event& e) {
    if (e.kind == sim::Event::Kind::write && !went_down) went_down = s.down = true;
    if (e.kind == sim::Event::Kind::pass_closed && went_down) pass_over = true;
  });
  std::optional<int64_t> waiting_since, answered;
  std::vector<int64_t> sleeps;
  bool second_radio = false;
  c_.pc.clock.on_sleep = [&](int64_t slept) {
    if (slept < 1'000'000) return;  // the bus's own waits
    if (s.down) {
      if (!pass_over) return;  // the radio's pass, finished whatever the records do
      sleeps.push_back(slept);
      if (!waiting_since) waiting_since = c_.pc.clock.now_us() - slept;
      // Back after two and a half minutes.
      if (c_.pc.clock.now_us() - *waiting_since > 150'000'000) {
        s.down = false;
        answered = c_.pc.clock.now_us();
      }
      return;
    }
    if (slept < 2'000'000) return;  // not the bench's poll of the port
    if (!second_radio) {
      second_radio = true;
      c_.pc.radio->set_serial("473CFR0815B002");
      return;
    }
    platform::request_termination(SIGINT);
  };
  c_.pc.radio->set_serial(serial);
  std::ostringstream out, err;
  std::istringstream in;
  cli::Io io{out, err, &in, false, false};
  try {
    (void)cli::run(*c_.pc.app, {"bench", "--yes"}, io);
  } catch (const ProgramEnded&) {
  }
  platform::clear_termination();
  c_.pc.radio->on_event(nullptr);
  ASSERT_TRUE(answered) << err.str() << out.str();
  // Told at the start and once a minute; the waits grow, never past half a minute.
  std::size_t notes = 0;
  for (std::size_t at = err.str().find("waiting for the records before the next job");
       at != std::string::npos;
       at = err.str().find("waiting for the records before the next job", at + 1))
    ++notes;
  EXPECT_EQ(notes, 3u) << err.str();
  EXPECT_NE(err.str().find("(1 event kept in " + c_.path("OUTBOX") + ")"), std::string::npos)
      << err.str();
  EXPECT_NE(err.str().find("the records answer again"), std::string::npos) << err.str();
  const std::vector<int64_t> backoff{1'000'000,  2'000'000,  4'000'000, 8'000'000,
                                     16'000'000, 30'000'000, 30'000'000};
  EXPECT_NE(std::search(sleeps.begin(), sleeps.end(), backoff.begin(), backoff.end()),
            sleeps.end());
  EXPECT_EQ(*std::max_element(sleeps.begin(), sleeps.end()), 30'000'000);
  // Radio A finished while the records were away, recorded once they answered.
  const auto a = events();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].outcome.rfind("programmed and verified", 0), 0u) << a[0].outcome;
  EXPECT_TRUE(a[0].after);
  EXPECT_EQ(outbox_files(), 0u);
  const json jobs = json::parse(c_.run({"jobs", "--json"}).out);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0]["state"], "done");
  // Radio B came after: its job taken only once the records answered.
  EXPECT_EQ(jobs[1]["state"], "done") << err.str();
  EXPECT_EQ(events("473CFR0815B002").size(), 1u);
}

// A store the command cannot write is refused before the radio hears a thing: a SQLite file
// without write bits, a PostgreSQL role that may only read.  What such a store allows (radios)
// still runs.
TEST_P(Truth, AStoreThatCannotBeWrittenRefusesTheCommandBeforeTheRadio) {
  ASSERT_TRUE(store::open_store(url_));
  std::string url = url_;
  if (GetParam() == Engine::sqlite) {
    ASSERT_EQ(::chmod(c_.path("kvr350.db").c_str(), 0444), 0);
  } else {
    auto db = store::sql::connect(url_);
    ASSERT_TRUE(db);
    const std::string role = "ro" + std::to_string(::getpid());
    ASSERT_TRUE((*db)->run("CREATE ROLE " + role + " LOGIN", {}));
    ASSERT_TRUE((*db)->run("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role, {}));
    url.replace(url.find("user=kvr"), 8, "user=" + role);
  }
  recorder().url = url;
  const Image old = c_.radio_memory();
  write_edited("b.bin");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"program", "--yes", c_.path("b.bin")},
        std::vector<std::string>{"read", c_.path("a.bin")}}) {
    SCOPED_TRACE(args[0]);
    c_.pc.radio->clear_log();
    recorder().use(nullptr);
    const Outcome r = c_.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("kvr350 " + args[0] + ": " + url + ": cannot be written: ", 0), 0u)
        << r.err;
    EXPECT_NE(r.err.find("; the radio was not touched\n"), std::string::npos) << r.err;
    EXPECT_TRUE(c_.pc.radio->commands().empty());
  }
  EXPECT_EQ(c_.radio_memory(), old);
  EXPECT_FALSE(fs::exists(c_.path("a.bin")));
  recorder().use(nullptr);
  const Outcome radios = c_.run({"radios"});
  EXPECT_EQ(radios.status, 0) << radios.err;
}

// The real server's connection lost while a read runs (the server stopped and started again):
// the event is kept, and after the next command it is in the radio's history.
TEST(TruthPostgresql, AServerLostDuringAReadHasTheEventInHistoryAfterTheNextCommand) {
  const auto db = store_testing::new_postgresql_database();
  ASSERT_TRUE(db.error.empty()) << db.error;
  cli_fixture::CommandPc c;
  Recorder& r = c.pc.app->recorder;
  r.url = db.url;
  r.outbox_dir = c.path("OUTBOX");
  ASSERT_EQ(r.open(), "");
  bool ended = false;
  c.pc.clock.on_sleep = [&](int64_t) {
    if (ended) return;
    ended = true;
    auto admin = store::sql::connect(db.url);
    ASSERT_TRUE(admin);
    ASSERT_TRUE(
        (*admin)->run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                      " WHERE datname = current_database() AND pid <> pg_backend_pid()",
                      {}));
  };
  const Outcome read = c.run({"read", c.path("a.bin")});
  c.pc.clock.on_sleep = nullptr;
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.err.find("it will be recorded when the store answers"), std::string::npos)
      << read.err;
  const Outcome next = c.run({"radios"});
  EXPECT_EQ(next.status, 0) << next.err;
  const Outcome history = c.run({"history", serial});
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_NE(history.out.find("read  read into " + c.path("a.bin")), std::string::npos)
      << history.out;
}
