// The shop's records read back by the commands, on both engines: radios and history, the image
// after an event or at a time restored, the softpots chart, and radios filtered and sorted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "cli_fixture.hpp"
#include "codeplug/checksum.hpp"
#include "pg_server.hpp"
#include "records_fixture.hpp"
#include "sim/default_codeplug.hpp"
#include "store/store.hpp"

using codeplug::Image;
using nlohmann::json;
using testing_support::VirtualPc;
using namespace records_fixture;
namespace fs = std::filesystem;

// ---- the commands -----------------------------------------------------------

namespace {

// The PostgreSQL runs of RecordsOn pass a url; the SQLite runs and the plain Records tests leave
// it at its default. use_store comes first and the recorder's store is dropped after it, so each
// test starts with a recorder that holds no open store.
struct RecordsPc : cli_fixture::CommandPc {
  explicit RecordsPc(const std::string& url = "") {
    use_store(pc, url);
    pc.app->recorder.use(nullptr);  // the command opens it, as a run does
  }
};

enum class Engine { sqlite, postgresql };

// The commands on each engine: a SQLite file in the home, or a new database on a private
// PostgreSQL server (reached on its Unix socket, as --db gives it).
class RecordsOn : public ::testing::TestWithParam<Engine> {
 protected:
  // The database must exist before the RecordsPc is built, since the url is taken in its
  // constructor. If the database cannot be had, the ASSERT leaves c_ null, and gtest does not run
  // the test body after a fatal failure in SetUp.
  void SetUp() override {
    if (GetParam() == Engine::postgresql) {
      const auto db = store_testing::new_postgresql_database();
      ASSERT_TRUE(db.error.empty()) << db.error;
      url_ = db.url;
    }
    c_ = std::make_unique<RecordsPc>(url_);
  }
  std::string url_;
  std::unique_ptr<RecordsPc> c_;
};

INSTANTIATE_TEST_SUITE_P(Engines, RecordsOn, ::testing::Values(Engine::sqlite, Engine::postgresql),
                         [](const auto& info) {
                           // gtest appends this to each test's name, so it must be unique among
                           // the parameters and hold only letters, digits and underscores.
                           return info.param == Engine::sqlite ? "sqlite" : "postgresql";
                         });

}  // namespace

TEST_P(RecordsOn, CommandsRecordAndHistoryShowsWhatEachChanged) {
  RecordsPc& c = *c_;
  const Image old = c.radio_memory();
  ASSERT_EQ(c.run({"read", c.path("a.bin")}).status, 0);
  // edited() changes system 1's INDIVID ID from 011 to 012 here; the history text, its JSON and
  // the later diff are all checked for that one change.
  c.write("b.bin", edited(old));
  const auto programmed = c.run({"program", "--yes", c.path("b.bin")});
  ASSERT_EQ(programmed.status, 0) << programmed.err;

  const auto radios = c.run({"radios"});
  ASSERT_EQ(radios.status, 0) << radios.err;
  EXPECT_NE(radios.out.find(serial), std::string::npos) << radios.out;
  // The column after the kind is the radio's job, a dash while it has none; the job test below
  // looks for the state in the same place.
  EXPECT_NE(radios.out.find("program  -       -            programmed and verified"),
            std::string::npos)
      << radios.out;
  const json rj = json::parse(c.run({"radios", "--json"}).out);
  ASSERT_EQ(rj.size(), 1u);
  EXPECT_EQ(rj[0]["serial"], serial);
  EXPECT_EQ(rj[0]["model"], "R40TSE2260_V");
  EXPECT_EQ(rj[0]["last_kind"], "program");
  EXPECT_EQ(rj[0]["last_outcome"], "programmed and verified");
  // Times are compared as text. That orders them correctly because both are UTC in the same
  // fixed-width form, largest unit first.
  EXPECT_GT(rj[0]["last_seen"].get<std::string>(), "2026-12-22T09:30:00Z");  // the program

  const auto text = c.run({"history", serial});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("event 1  2026-12-22T09:30:"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("read  read into " + c.path("a.bin")), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("    system 1  INDIVID ID  011 -> 012\n"), std::string::npos) << text.out;
  const json hj = json::parse(c.run({"history", serial, "--json"}).out);
  // Events come oldest first, numbered from 1: the read, whose list of changes is empty, then the
  // program.
  ASSERT_EQ(hj.size(), 2u);
  EXPECT_EQ(hj[0]["event"], 1);
  EXPECT_EQ(hj[0]["kind"], "read");
  EXPECT_TRUE(hj[0]["changes"].empty());
  EXPECT_EQ(hj[1]["kind"], "program");
  EXPECT_EQ(hj[1]["outcome"], "programmed and verified");
  EXPECT_FALSE(hj[1]["bench"].get<std::string>().empty());
  // Searched for rather than taken by position, so the test does not depend on how many other
  // changes the program made or on their order.
  bool indiv = false;
  for (const json& ch : hj[1]["changes"])
    indiv = indiv || (ch["name"] == "INDIVID ID" && ch["a"] == "011" && ch["b"] == "012");
  EXPECT_TRUE(indiv) << hj.dump(2);

  // The image after the read, restored: it is the file read then.
  ASSERT_EQ(c.run({"history", serial, "--event", "1", "-o", c.path("e1.bin")}).status, 0);
  // diff answers with its exit status: 0 when the images agree, 1 when they differ. The image of
  // event 1 must match the file read then and not the one programmed later.
  EXPECT_EQ(c.run({"diff", c.path("e1.bin"), c.path("a.bin")}).status, 0);
  const auto differs = c.run({"diff", c.path("e1.bin"), c.path("b.bin")});
  EXPECT_EQ(differs.status, 1);
  EXPECT_NE(differs.out.find("INDIVID ID  011 -> 012"), std::string::npos) << differs.out;
  ASSERT_EQ(c.run({"history", serial, "--event", "2", "-o", c.path("e2.bin")}).status, 0);
  EXPECT_EQ(c.read("e2.bin"), c.radio_memory());

  // Status 1 means a well-formed question without an answer, and no output file is left behind.
  // Status 2, just below, is a wrong command line: --event without -o.
  const auto none = c.run({"history", serial, "--event", "9", "-o", c.path("e9.bin")});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("no image of radio " + std::string(serial) + " is known after event 9"),
            std::string::npos)
      << none.err;
  EXPECT_FALSE(fs::exists(c.path("e9.bin")));
  EXPECT_EQ(c.run({"history", serial, "--event", "1"}).status, 2);
  EXPECT_EQ(c.run({"history", "NOSUCH"}).status, 1);
}

TEST_P(RecordsOn, ApplyWithARosterIsRecordedWithItsRowAndRadiosShowsItsJob) {
  RecordsPc& c = *c_;
  const auto mem = sim::default_codeplug(5);
  Image plan{};
  // Only the first plan.size() bytes are taken, so the default codeplug must be at least as long
  // as an Image.
  std::copy_n(mem.begin(), plan.size(), plan.begin());
  c.write("plan.cpl", plan);
  ASSERT_EQ(c.run({"export", c.path("plan.cpl"), "-o", c.path("plan.yaml")}).status, 0);
  // The first column picks the radio by serial; each other heading is the path of a plan field
  // that the row overrides. This row puts 012 in system 1 and 130 in system 2.
  c.write_text("roster.csv", "serial,systems.1.general.individ_id,systems.2.general.individ_id\n" +
                                 std::string(serial) + ",012,130\n");
  const auto applied =
      c.run({"apply", c.path("plan.yaml"), "--roster", c.path("roster.csv"), "--yes"});
  ASSERT_EQ(applied.status, 0) << applied.err;

  const json hj = json::parse(c.run({"history", serial, "--json"}).out);
  ASSERT_EQ(hj.size(), 1u) << hj.dump(2);
  EXPECT_EQ(hj[0]["kind"], "apply");
  EXPECT_EQ(hj[0]["plan_name"], c.path("plan.yaml"));
  EXPECT_EQ(hj[0]["plan_digest"].get<std::string>().size(), 64u);
  // The row as the file numbers it, the header being row 1.
  EXPECT_EQ(hj[0]["roster_row"], 2) << hj.dump(2);
  // The store keeps the roster under the path it was given on the command line, so it is asked for
  // by that same path.
  auto rows = c.pc.app->recorder.store()->roster(c.path("roster.csv"));
  ASSERT_TRUE(rows && rows->size() == 1) << rows.error();
  const store::RosterRow* row = &rows->front();
  EXPECT_EQ(row->file_row, 2);
  EXPECT_EQ(row->serial, serial);
  // Values stay text, so the leading zero of 012 survives, and they keep the order of the columns.
  // The serial is held apart and is not repeated among them.
  EXPECT_EQ(row->values,
            (std::vector<std::pair<std::string, std::string>>{
                {"systems.1.general.individ_id", "012"}, {"systems.2.general.individ_id", "130"}}));
  // Both systems' changes carry the same name, INDIVID ID, so the new values are gathered in a set
  // and both roster values are looked for in it.
  std::set<std::string> ids;
  for (const json& ch : hj[0]["changes"])
    if (ch["name"] == "INDIVID ID") ids.insert(ch["b"].get<std::string>());
  EXPECT_TRUE(ids.count("012") && ids.count("130")) << hj.dump(2);

  // The radio's latest job, in the table and the JSON, as it goes from waiting to done.
  store::Store& s = *c.pc.app->recorder.store();
  // Runs both forms of the command and expects the state right after the kind, with the blanks
  // around it so that part of a longer word cannot match. A dash in the table is null in the JSON.
  // A failed ASSERT leaves only this lambda, not the test.
  const auto job_shown = [&c](const std::string& state) {
    SCOPED_TRACE(state);
    const auto text = c.run({"radios"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find(" apply    " + state + " "), std::string::npos) << text.out;
    const json rj = json::parse(c.run({"radios", "--json"}).out);
    ASSERT_EQ(rj.size(), 1u);
    EXPECT_EQ(rj[0]["job"], state == "-" ? json(nullptr) : json(state));
  };
  job_shown("-");
  store::Job job;
  job.serial = serial;
  job.plan_name = "plan.yaml";
  ASSERT_TRUE(s.add_job(job));
  job_shown("waiting");
  // The result has two layers: the outer one says whether the store could answer, the inner one
  // whether a job was there to take. Both are checked before (**taken).id is used.
  auto taken = s.take_job("bench2", "2026-12-22T10:00:00Z", serial);
  ASSERT_TRUE(taken && *taken) << taken.error();
  job_shown("running");
  // The false marks the job as not done, which is what turns running into failed in the next
  // check.
  ASSERT_TRUE(s.finish_job((**taken).id, false, "not read: no answer", "2026-12-22T10:01:00Z"));
  job_shown("failed");

  // A radio the roster does not name is recorded as far as it was read: serial and model.
  c.pc.radio->set_serial("473STRANGER999");
  EXPECT_EQ(c.run({"apply", c.path("plan.yaml"), "--roster", c.path("roster.csv"), "--yes"}).status,
            1);
  const json rj = json::parse(c.run({"radios", "--json"}).out);
  // The refused run still adds a radio to the list, although the roster has no row for its serial
  // and the command ended with status 1.
  ASSERT_EQ(rj.size(), 2u);
  EXPECT_EQ(rj[1]["serial"], "473STRANGER999");
  EXPECT_EQ(rj[1]["model"], "R40TSE2260_V");
  EXPECT_EQ(rj[1]["last_outcome"], "not in the roster; left untouched");
}

// A program or an apply that wrote nothing says so, with the image it read and the radio's
// software version, so that the image can be had back from it.
TEST_P(RecordsOn, ARunThatWroteNothingIsRecordedWithTheImageItRead) {
  RecordsPc& c = *c_;
  const Image held = c.radio_memory();
  c.write("same.bin", held);
  ASSERT_EQ(c.run({"program", "--yes", c.path("same.bin")}).status, 0);
  Image realigned = held;
  // One flipped bit makes the file differ from the radio in a softpot. The checksums are computed
  // again so that the softpot is the difference under test, not a bad checksum.
  realigned[0x025] ^= 0x01;  // the volume softpot
  codeplug::compute_checksums(realigned);
  c.write("softpots.bin", realigned);
  const auto told = c.run({"program", "--yes", c.path("softpots.bin")});
  // A softpot difference is reported but is no failure: without --softpots the run ends with
  // status 0 and leaves the radio alone.
  ASSERT_EQ(told.status, 0) << told.err;
  c.write("plan.cpl", held);
  ASSERT_EQ(c.run({"export", c.path("plan.cpl"), "-o", c.path("plan.yaml")}).status, 0);
  ASSERT_EQ(c.run({"apply", c.path("plan.yaml"), "--yes"}).status, 0);
  // All three runs must have left the memory as it was; the loop below relies on this when it
  // expects held both before and after each event.
  ASSERT_EQ(c.radio_memory(), held);

  const auto events = events_of(c.pc);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].outcome, "already holds it; nothing written");
  // rfind with position 0 can match only at the start, so this tests the beginning of the outcome;
  // the measured values that follow are left open.
  EXPECT_EQ(events[1].outcome.rfind("the softpots differ: volume ", 0), 0u) << events[1].outcome;
  EXPECT_TRUE(events[1].outcome.ends_with("; `--softpots` writes them; nothing written"))
      << events[1].outcome;
  EXPECT_EQ(events[2].kind, store::EventKind::apply);
  EXPECT_EQ(events[2].outcome, "already holds the plan; nothing written");
  for (const store::Event& e : events) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(e.software, "2.0");
    EXPECT_EQ(e.before, held);
    // The image after is filled in even though nothing was written, and that is the image --event
    // gives back below.
    EXPECT_EQ(e.after, held);
    const std::string out = c.path("e" + std::to_string(e.id) + ".bin");
    ASSERT_EQ(c.run({"history", serial, "--event", std::to_string(e.id), "-o", out}).status, 0);
    EXPECT_EQ(c.read("e" + std::to_string(e.id) + ".bin"), held);
  }
}

// A radio put back as it was at a time: the image --at finds, programmed with its softpots.
TEST_P(RecordsOn, ARadioIsPutBackAsItWasAtATimeAlignmentIncluded) {
  RecordsPc& c = *c_;
  const Image first = c.radio_memory();
  ASSERT_EQ(c.run({"read", c.path("first.bin")}).status, 0);  // 2026-12-22T09:30:0xZ
  const std::string read_at = events_of(c.pc).back().time;
  // The hour between the two events leaves room for a time that is surely after the read and
  // before the program.
  c.pc.clock.advance_us(3600LL * 1000000);  // an hour later
  Image changed = edited(first);
  changed[0x025] ^= 0x10;  // the volume softpot too
  codeplug::compute_checksums(changed);
  c.write("changed.bin", changed);
  ASSERT_EQ(c.run({"program", "--yes", "--softpots", c.path("changed.bin")}).status, 0);
  ASSERT_EQ(c.radio_memory(), changed);
  const std::string programmed_at = events_of(c.pc).back().time;
  // The first 13 characters run to the hour, as in 2026-12-22T09. A later hour for the program
  // guarantees that 59:59 of the read's hour falls between the two events.
  ASSERT_GT(programmed_at.substr(0, 13), read_at.substr(0, 13));

  // Half an hour after the read, in UTC and as the same instant an hour east of it.
  const std::string half = read_at.substr(0, 14) + "59:59";
  for (const std::string& at :
       {half + "Z", half.substr(0, 11) + "10" + half.substr(13) + "+01:00"}) {
    SCOPED_TRACE(at);
    const auto back = c.run({"history", serial, "--at", at, "-o", c.path("back.bin")});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_NE(back.err.find("the image after event 1 (" + read_at + ")"), std::string::npos)
        << back.err;
    EXPECT_EQ(c.read("back.bin"), first);
  }
  // At the very second the program ended, its image.
  ASSERT_EQ(c.run({"history", serial, "--at", programmed_at, "-o", c.path("then.bin")}).status, 0);
  EXPECT_EQ(c.read("then.bin"), changed);

  // --softpots is needed here because the radio's volume softpot was changed as well; without it
  // the alignment would not be put back.
  const auto put_back = c.run({"program", "--yes", "--softpots", c.path("back.bin")});
  ASSERT_EQ(put_back.status, 0) << put_back.err;
  EXPECT_EQ(c.radio_memory(), first);

  // Before the first event nothing is known; a time without its zone is no time.
  const auto before =
      c.run({"history", serial, "--at", "2026-12-22T08:00:00Z", "-o", c.path("none.bin")});
  EXPECT_EQ(before.status, 1);
  EXPECT_NE(before.err.find("no image of radio " + std::string(serial) +
                            " is known at 2026-12-22T08:00:00Z"),
            std::string::npos)
      << before.err;
  EXPECT_FALSE(fs::exists(c.path("none.bin")));
  const std::string s = serial;
  // Each of these is a usage error with status 2, unlike the well-formed time above, which ends
  // with 1. The last two have a good time but lack -o, or give --event together with --at.
  const std::vector<std::vector<std::string>> wrong = {
      {"history", s, "--at", "2026-12-22T08:00:00", "-o", "x.bin"},  // no zone
      {"history", s, "--at", "2026-02-30T08:00Z", "-o", "x.bin"},    // no such day
      {"history", s, "--at", "yesterday", "-o", "x.bin"},
      {"history", s, "--at", "2026-12-22T08:00Z"},
      {"history", s, "--at", "2026-12-22T08:00Z", "--event", "1", "-o", "x.bin"},
  };
  for (const auto& line : wrong) {
    const auto r = c.run(line);
    EXPECT_EQ(r.status, 2) << line[3] << r.err;
  }
}

// An event that began writing and has no image after leaves what the radio held unknown.
TEST_P(RecordsOn, AtATimeAfterAWriteWithoutAnImageAfterNothingIsGuessed) {
  RecordsPc& c = *c_;
  ASSERT_EQ(c.run({"read", c.path("a.bin")}).status, 0);
  c.pc.clock.advance_us(60LL * 1000000);
  // Recorded straight into the store to stand for a program run cut off midway: it has an image
  // before, the outcome "writing" and no image after. Its time is set by hand, between the read
  // and the time asked for.
  store::Event cut = radio_event(c.pc.app->cp, store::EventKind::program, "writing");
  cut.serial = serial;
  cut.before = c.radio_memory();
  cut.time = "2026-12-22T09:45:00Z";
  ASSERT_TRUE(c.pc.app->recorder.store()->record(cut));
  // Event 1 has an image, but event 2 came later and may have altered the radio, so the command
  // must refuse instead of falling back to the older image.
  const auto r =
      c.run({"history", serial, "--at", "2026-12-22T10:00:00Z", "-o", c.path("out.bin")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("event 2 (2026-12-22T09:45:00Z, writing) may have changed it"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(c.path("out.bin")));
}

TEST(Records, TheSoftpotsChartIsWellFormedSvgWithAPanelEach) {
  RecordsPc c;
  ASSERT_EQ(c.run({"read", c.path("a.bin")}).status, 0);
  ASSERT_EQ(c.run({"read", c.path("a2.bin")}).status, 0);
  const auto r = c.run({"history", serial, "--svg", c.path("s.svg")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string svg = c.pc.read_file(c.path("s.svg"));
  const auto count = [&svg](const std::string& what) {
    int n = 0;
    // Moving on by one character after each match keeps find from returning the same place for
    // ever.
    for (std::size_t at = 0; (at = svg.find(what, at)) != std::string::npos; ++at) ++n;
    return n;
  };
  EXPECT_EQ(count("<g transform="), 10);  // a panel per softpot
  // Ten panels with two reads each make 20 marks.
  EXPECT_EQ(count("<circle"), 20);        // each event marked, so one alone shows too
  EXPECT_NE(svg.find(">VCO bandsplit 1</text>"), std::string::npos) << svg;
  EXPECT_EQ(count("changed the alignment</title>"), 0);  // two reads of the same softpots
  // The single quotes keep a path with blanks as one shell word. xmllint has to be on the machine:
  // if the shell cannot find it, the status is not 0 and the test fails.
  const std::string check = "xmllint --noout '" + c.path("s.svg") + "'";
  EXPECT_EQ(std::system(check.c_str()), 0) << svg;
}

// A shop's views of its radios: filters, the order, and a table without its heading.
TEST(Records, RadiosAreFilteredAndSortedAsAShopAsks) {
  RecordsPc c;
  {
    // The inner block closes this store before the first command opens the same one by its url.
    auto opened = store::open_store(c.pc.app->recorder.url);
    ASSERT_TRUE(opened) << opened.error();
    store::Store& s = **opened;
    // The rows go in as 3, 1, 2, while by serial they are 1, 2, 3 and by time 2, 3, 1. As the
    // three orders differ, a list left in the order of recording cannot pass for a sorted one.
    const struct {
      const char* serial;
      const char* model;
      const char* time;
      const char* outcome;
    } seen[] = {
        {"473CFR0000A003", "R40TSE2260_V", "2026-12-01T08:00:00Z", "programmed and verified"},
        {"473CFR0000A001", "R40TSE2260_V", "2027-01-04T23:30:00Z", "not programmed: no answer"},
        {"473CFR0000A002", "R40SSE4060_D", "2026-06-30T12:00:00Z", "read into a.cpl"},
    };
    for (const auto& r : seen) {
      store::Event e;
      e.serial = r.serial;
      e.model = r.model;
      e.time = r.time;
      e.outcome = r.outcome;
      ASSERT_TRUE(s.record(e));
    }
    store::Job job;
    job.serial = "473CFR0000A003";
    ASSERT_TRUE(s.add_job(job));
  }
  // Reduces the table to its serials, each followed by a blank. They are 14 characters long and
  // stand first on the line; --no-header keeps the heading from being taken for a radio.
  const auto serials = [&c](std::vector<std::string> args) {
    args.insert(args.begin(), "radios");
    args.push_back("--no-header");
    const auto r = c.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string out;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) out += line.substr(0, 14) + " ";
    return out;
  };
  // With no options the order is by serial. --outcome matches part of the text, ignoring case.
  // --seen-before is strict: 2027-01-05T00:30:00+01:00 is 2027-01-04T23:30:00Z, exactly when A001
  // was seen, so A001 is left out, while midnight of 2027-01-05 lets it in.
  const struct {
    std::vector<std::string> args;
    std::string serials;
  } cases[] = {
      {{}, "473CFR0000A001 473CFR0000A002 473CFR0000A003 "},
      {{"--sort", "seen"}, "473CFR0000A002 473CFR0000A003 473CFR0000A001 "},
      {{"--model", "R40TSE2260_V"}, "473CFR0000A001 473CFR0000A003 "},
      {{"--outcome", "NOT PROGRAMMED"}, "473CFR0000A001 "},
      {{"--job", "waiting"}, "473CFR0000A003 "},
      {{"--job", "none"}, "473CFR0000A001 473CFR0000A002 "},
      // A day is its midnight UTC; a time with an offset is that time in UTC.
      {{"--seen-before", "2026-12-01"}, "473CFR0000A002 "},
      {{"--seen-before", "2027-01-05T00:30:00+01:00"}, "473CFR0000A002 473CFR0000A003 "},
      {{"--seen-before=2027-01-05", "--model", "R40TSE2260_V", "--sort", "seen"},
       "473CFR0000A003 473CFR0000A001 "},
  };
  for (const auto& k : cases)
    EXPECT_EQ(serials(k.args), k.serials) << ::testing::PrintToString(k.args);

  const auto with_header = c.run({"radios", "--model", "R40SSE4060_D"});
  EXPECT_TRUE(with_header.out.starts_with("SERIAL ")) << with_header.out;
  const json rj = json::parse(c.run({"radios", "--json", "--job", "waiting"}).out);
  ASSERT_EQ(rj.size(), 1u);
  EXPECT_EQ(rj[0]["serial"], "473CFR0000A003");

  // The first list spells out its type because the loop cannot deduce one from bare braces. The
  // cases are a month 13, a word for a date, an unknown sort key, an unknown job state, an option
  // without its value and a flag given one.
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"radios", "--seen-before", "2027-13-01"},
        {"radios", "--seen-before", "yesterday"},
        {"radios", "--sort", "model"},
        {"radios", "--job", "lost"},
        {"radios", "--model"},
        {"radios", "--no-header=yes"}}) {
    const auto r = c.run(bad);
    EXPECT_EQ(r.status, 2) << bad[1];
    EXPECT_TRUE(r.err.starts_with("kvr350: radios: ")) << r.err;
  }
}
