// The shop's records as the screens and the commands keep them: every read and programming
// recorded with its images, a command that goes on when its event cannot be recorded, and a store
// that cannot be opened stopping the command before the radio.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "alignment_fixture.hpp"
#include "cli_fixture.hpp"
#include "records_fixture.hpp"
#include "store/sql.hpp"
#include "store/store.hpp"
#include "transfer/codeplug_read.hpp"
#include "transfer/programming.hpp"
#include "xfer_radio_fixture.hpp"

using codeplug::Image;
using testing_support::VirtualPc;
using namespace records_fixture;
namespace fs = std::filesystem;

namespace {

// A store whose every write fails, as a full disk or a server gone does.
class BrokenStore : public store::Store {
 public:
  // Only a name for the messages: no file is opened there. Store's own ping, writable and
  // last_event stand, since this class does not override them, so a command can get as far as
  // recording its event before it meets a failure.
  const std::string& place() const override { return place_; }
  // The event is dropped without a look at it. This is the failure a finished read runs into in
  // the tests below.
  store::Result<int64_t> record(const store::Event&) override { return fail<int64_t>(); }
  store::Result<std::vector<store::RadioSummary>> radios() override {
    return fail<std::vector<store::RadioSummary>>();
  }
  store::Result<std::vector<store::Event>> events(std::string_view) override {
    return fail<std::vector<store::Event>>();
  }
  store::Result<std::optional<Image>> image_after(std::string_view, int64_t) override {
    return fail<std::optional<Image>>();
  }
  store::Result<int64_t> add_roster_row(const store::RosterRow&) override {
    return fail<int64_t>();
  }
  store::Result<std::vector<store::RosterRow>> roster(std::string_view) override {
    return fail<std::vector<store::RosterRow>>();
  }
  store::Result<std::optional<store::RosterRow>> roster_row(int64_t) override {
    return fail<std::optional<store::RosterRow>>();
  }
  store::Result<int64_t> add_job(const store::Job&) override { return fail<int64_t>(); }
  store::Result<std::vector<int64_t>> add_jobs(const store::Job&,
                                               const std::vector<store::RosterRow>&,
                                               std::string_view) override {
    return fail<std::vector<int64_t>>();
  }
  store::Result<std::optional<store::Job>> latest_job(std::string_view) override {
    return fail<std::optional<store::Job>>();
  }
  store::Result<std::optional<store::Job>> take_job(std::string_view, std::string_view,
                                                    std::optional<std::string_view>) override {
    return fail<std::optional<store::Job>>();
  }
  // A Status carries no value, so its failure is built from the text alone; fail() below serves
  // the methods that return a Result. Both give the same words.
  store::Status finish_job(int64_t, bool, std::string_view, std::string_view) override {
    return {place_ + ": database or disk is full"};
  }
  store::Status retry_job(int64_t) override { return {place_ + ": database or disk is full"}; }
  store::Status cancel_job(int64_t, std::string_view) override {
    return {place_ + ": database or disk is full"};
  }
  store::Result<std::vector<store::Job>> jobs() override { return fail<std::vector<store::Job>>(); }
  store::Status set_fleet(std::string_view, std::string_view) override {
    return {place_ + ": database or disk is full"};
  }
  store::Result<std::vector<std::pair<std::string, std::string>>> fleets() override {
    return fail<std::vector<std::pair<std::string, std::string>>>();
  }
  store::Status bench_started(const store::Bench&) override {
    return {place_ + ": database or disk is full"};
  }
  store::Status bench_beat(std::string_view, const store::BenchPort&, std::string_view) override {
    return {place_ + ": database or disk is full"};
  }
  store::Result<std::vector<store::Bench>> benches() override {
    return fail<std::vector<store::Bench>>();
  }

 private:
  // T appears in no argument, so it cannot be deduced: each caller names the value type inside its
  // own Result.
  template <class T>
  store::Result<T> fail() {
    return store::Result<T>::failure(place_ + ": database or disk is full");
  }
  std::string place_ = "sqlite:/full/kvr350.db";
};

}  // namespace

// ---- the screens -------------------------------------------------------------

TEST(Records, TheScreensReadAndProgrammingAreRecordedWithTheirImages) {
  VirtualPc pc;
  use_store(pc);
  // A copy taken before anything runs: it is both what the read must record and what the
  // programming must record as the image before.
  const Image old = pc.radio->memory();
  pc.run_fn([](App& app) {
    xfer_fixture::at_menu(app);
    transfer::read_radio_codeplug(app, ui::legend::get_save_program);
    // Exclusive-or with 0x05 flips two bits, so the byte differs whatever it held: 0x10 would
    // become 0x15. A fixed value could happen to equal the old one and leave nothing to program.
    app.cp.codeplug_image[0x043] ^= 0x05;  // an edit in the programmed part
    // A failed ASSERT leaves only this lambda, not the test. The radio would then stay
    // unprogrammed, and the comparison with the old memory after the run stops the test.
    ASSERT_TRUE(transfer::radio_match_check(app));
    transfer::program_codeplug(app, ui::legend::get_save_program);
  });
  ASSERT_NE(pc.radio->memory(), old);
  const auto events = events_of(pc);
  // One event for each pass: the programming's event is begun and completed as one, so it does not
  // count twice.
  ASSERT_EQ(events.size(), 2u);
  const store::Event& read = events[0];
  EXPECT_EQ(read.kind, store::EventKind::read);
  EXPECT_EQ(read.outcome, "read");
  EXPECT_EQ(read.model, "R40TSE2260_V");
  EXPECT_EQ(read.software, "2.0");
  // Only the tens of minutes are fixed, so 09:30 to 09:39 all pass and a small change in the bus's
  // timing does not break the test.
  EXPECT_EQ(read.time.rfind("2026-12-22T09:3", 0), 0u) << read.time;  // the virtual clock
  EXPECT_EQ(read.program_version, "test");
  EXPECT_FALSE(read.bench.empty());
  EXPECT_FALSE(read.user.empty());
  // A read changes nothing in the radio, so it records just the image it found, as the one after.
  EXPECT_FALSE(read.before);
  EXPECT_EQ(read.after, old);
  const store::Event& prog = events[1];
  EXPECT_EQ(prog.kind, store::EventKind::program);
  EXPECT_EQ(prog.outcome, "programmed and verified");
  EXPECT_EQ(prog.before, old);
  EXPECT_EQ(prog.after, pc.radio->memory());
  // The times are texts of fixed width, largest unit first, so comparing them as text compares
  // them as times. They count whole seconds, so the programming's must fall in a later second than
  // the read's.
  EXPECT_GT(prog.time, read.time);  // the bus took its time
}

TEST(Records, ProgramSoftpotsIsRecorded) {
  VirtualPc pc;
  use_store(pc);
  const Image old = pc.radio->memory();
  // At its first block the write is in the records already, as "writing".
  std::vector<store::Event> at_first_write;
  // The store is read from inside the radio's own event, while the write is still under way; after
  // the run the event would already be completed. Once the copy is filled, later blocks leave it
  // alone.
  pc.radio->on_event([&](const sim::Event& e) {
    if (e.kind == sim::Event::Kind::write && at_first_write.empty()) at_first_write = events_of(pc);
  });
  // One step on vco[1] makes the new contents differ from the old, which the last check of this
  // test relies on.
  align_fixture::to_service(pc, " 2.0 ", [](codeplug::State& cp) { cp.cur_rab.vco[1] += 1; })
      .fn(8)
      .checkpoint([] {});
  pc.run();
  // Keys left over would mean the screens stopped short of the scripted steps; the dump shows
  // where.
  ASSERT_TRUE(pc.keys.script_done()) << pc.dump();
  const auto events = events_of(pc);
  ASSERT_EQ(events.size(), 1u);
  pc.radio->on_event(nullptr);
  ASSERT_EQ(at_first_write.size(), 1u);
  EXPECT_EQ(at_first_write[0].outcome, "writing");
  EXPECT_EQ(at_first_write[0].before, old);
  // The same id shows that the end of the pass completed the event begun before the first block,
  // rather than adding another.
  EXPECT_EQ(at_first_write[0].id, events[0].id);
  EXPECT_EQ(events[0].kind, store::EventKind::softpots);
  EXPECT_EQ(events[0].outcome.rfind("Programming Complete.", 0), 0u) << events[0].outcome;
  EXPECT_EQ(events[0].before, old);
  EXPECT_EQ(events[0].after, pc.radio->memory());
  EXPECT_NE(pc.radio->memory(), old);
}

TEST(Records, AStoreThatCannotBeWrittenIsToldOnTheStatusLinesAndTheReadStands) {
  VirtualPc pc;
  // The recorder takes ownership of the store handed to it, so no URL is needed here.
  pc.app->recorder.use(std::make_unique<BrokenStore>());
  pc.run_fn([](App& app) {
    xfer_fixture::at_menu(app);
    transfer::read_radio_codeplug(app, ui::legend::get_save_program);
  });
  EXPECT_TRUE(pc.app->cp.codeplug_obtained);
  EXPECT_EQ(pc.app->cp.codeplug_image, pc.radio->memory());
  // Two texts are looked for: the screen's own notice, and the store's reason as fail() words it.
  EXPECT_TRUE(pc.shows("Not Recorded in the Shop's Records")) << pc.dump();
  EXPECT_TRUE(pc.shows("database or disk is full")) << pc.dump();
}

// ---- the commands -----------------------------------------------------------

TEST(Records, ACommandGoesOnWhenItsEventCannotBeRecorded) {
  cli_fixture::CommandPc c;
  c.pc.app->recorder.use(std::make_unique<BrokenStore>());
  const auto r = c.run({"read", c.path("a.bin")});
  // The codeplug file is what the command was asked for, so a lost event is told on the error
  // output and leaves the status at 0.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(c.read("a.bin"), c.radio_memory());
  EXPECT_NE(r.err.find("kvr350 read: the event was not recorded: sqlite:/full/kvr350.db: "
                       "database or disk is full"),
            std::string::npos)
      << r.err;
}

TEST(Records, AStoreThatCannotBeOpenedStopsTheCommandBeforeTheRadio) {
  struct Case {
    const char* what;
    // A function rather than a text, because a case may need the home of the machine it runs on,
    // which is made afresh for each case.
    std::function<std::string(VirtualPc&)> url;  // made ready, its URL
    std::string says;
  } cases[] = {
      {"unreachable", [](VirtualPc&) { return std::string("postgresql://kvr@127.0.0.1:1/kvr"); },
       "postgresql://kvr@127.0.0.1:1/kvr: cannot open the store"},
      {"newer",
       [](VirtualPc& pc) {
         const std::string url = store_url(pc);
         // Opened once just to create the file and its tables, so that the update below finds a
         // schema_version row to change.
         EXPECT_TRUE(store::open_store(url));
         auto db = store::sql::connect(url);
         // One above the program's own version is the smallest that counts as newer: were it 3,
         // the row would say 4. The && keeps a failed connection from being dereferenced.
         EXPECT_TRUE(db &&
                     (*db)->run("UPDATE store_meta SET value = $1 WHERE name = $2",
                                {std::to_string(store::schema_version + 1), "schema_version"}));
         return url;
       },
       "newer than this program's"},
  };
  for (const Case& k : cases) {
    cli_fixture::CommandPc c;
    const Image old = c.radio_memory();
    // A real edited codeplug, so that the program command has a valid file to work on and the
    // store is what stops it.
    c.write("b.bin", edited(old));
    c.pc.app->recorder.url = k.url(c.pc);
    // radios is here too: a store that cannot be opened refuses even a command that only lists
    // records.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"program", "--yes", c.path("b.bin")},
          std::vector<std::string>{"read", c.path("a.bin")}, std::vector<std::string>{"radios"}}) {
      // Emptied before each command, so that the check for no commands speaks of this run alone.
      c.pc.radio->clear_log();
      const auto r = c.run(args);
      EXPECT_EQ(r.status, 1) << k.what << " " << args[0];
      EXPECT_NE(r.err.find("kvr350 " + args[0] + ": " + c.pc.app->recorder.url), std::string::npos)
          << r.err;
      EXPECT_NE(r.err.find(k.says), std::string::npos) << r.err;
      EXPECT_TRUE(c.pc.radio->commands().empty()) << k.what << " " << args[0];
    }
    EXPECT_EQ(c.radio_memory(), old);
    EXPECT_FALSE(fs::exists(c.path("a.bin")));
  }
}
