// The commands of archive files: check naming each damaged part, show in JSON against the
// screens themselves and as the printout, and diff naming every differing value and byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "cli/cli.hpp"
#include "cli/report.hpp"
#include "cli_fixture.hpp"
#include "cli_test_support.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/packer.hpp"
#include "codeplug_fixture.hpp"
#include "harness.hpp"
#include "radio/bus_driver.hpp"
#include "sim/default_codeplug.hpp"
#include "sim/setup.hpp"
#include "wire/opcodes.hpp"

using testing_support::VirtualPc;
using namespace cli_test;
namespace fs = std::filesystem;
namespace L = codeplug::layout;

namespace {

// ---- A small JSON reader, enough for the documented forms -------------------

struct Json {
  // The kind does not guard the other fields. Reading the wrong one gives its default, so n of a
  // string is 0 and items of a number is empty.
  enum Kind { null, boolean, number, string, array, object } kind = null;
  bool b = false;
  double n = 0;
  std::string s;
  std::vector<Json> items;
  // Pairs in the order of the text rather than a map. The lookup below is linear, and the first of
  // two equal keys wins.
  std::vector<std::pair<std::string, Json>> members;
  // Throws for an absent member instead of returning an empty value, so a misspelt or dropped key
  // ends the test rather than comparing equal to 0 or "". The reference points into this tree and
  // lasts as long as the tree does.
  const Json& operator[](const std::string& k) const {
    for (const auto& [key, v] : members)
      if (key == k) return v;
    throw std::out_of_range("no member " + k);
  }
};

// A recursive descent reader: value() calls itself for the parts of objects and arrays, and all of
// them move the one position i_. Malformed text ends in an exception, which a test can catch with
// ASSERT_NO_THROW. The reader keeps a reference to the text, so the text must outlive it; the tree
// returned holds copies and may live longer.
class JsonReader {
 public:
  explicit JsonReader(const std::string& t) : t_(t) {}
  // The whole text must be one value. Blanks after it are skipped, but a second value or a stray
  // message printed behind the JSON throws.
  Json document() {
    Json v = value();
    space();
    if (i_ != t_.size()) throw std::runtime_error("text after the value");
    return v;
  }

 private:
  void space() {
    while (i_ < t_.size() && std::isspace(static_cast<unsigned char>(t_[i_]))) ++i_;
  }
  // Looks at the next character that is not blank without taking it; the caller moves i_ itself.
  // At the end of the text it throws, so a caller may then index t_[i_].
  char next() {
    space();
    if (i_ >= t_.size()) throw std::runtime_error("unexpected end");
    return t_[i_];
  }
  void expect(char c) {
    if (next() != c)
      throw std::runtime_error(std::string("expected ") + c + " at " + std::to_string(i_));
    // i_ stays on the offending character when the test above throws, so the message gives its
    // offset in the text.
    ++i_;
  }
  // Reads a string with both its quotes. Blanks are skipped before the opening quote but kept
  // inside, since the loop indexes t_ directly instead of using next().
  std::string str() {
    expect('"');
    std::string s;
    while (i_ < t_.size() && t_[i_] != '"') {
      if (t_[i_] == '\\') {
        ++i_;
        if (t_[i_] == 'u') {
          s += static_cast<char>(std::stoi(t_.substr(i_ + 1, 4), nullptr, 16));
          i_ += 4;
        } else {
          // The character after the backslash is taken as it stands, so an escaped quote does not
          // end the loop and an escaped backslash gives one backslash.
          s += t_[i_];
        }
      } else {
        s += t_[i_];
      }
      ++i_;
    }
    // The loop also stops at the end of the text. An unclosed string then throws here instead of
    // being returned cut short.
    expect('"');
    return s;
  }
  // The first character that is not blank chooses the form. Opening brackets are taken here, but a
  // string's quote is left for str(), which expects to take it itself.
  Json value() {
    Json v;
    const char c = next();
    if (c == '{') {
      v.kind = Json::object;
      ++i_;
      // The empty object needs its own test, because the loop starts by demanding a key. For the
      // same reason a comma before the closing brace throws: str() finds the brace where a quote
      // must be.
      if (next() == '}') return ++i_, v;
      for (;;) {
        std::string k = str();
        expect(':');
        // The recursive call builds its own local Json and leaves i_ just behind the member's
        // value, where a comma or the closing brace must follow.
        v.members.emplace_back(std::move(k), value());
        if (next() == '}') return ++i_, v;
        expect(',');
      }
    }
    if (c == '[') {
      v.kind = Json::array;
      ++i_;
      if (next() == ']') return ++i_, v;
      for (;;) {
        v.items.push_back(value());
        if (next() == ']') return ++i_, v;
        expect(',');
      }
    }
    if (c == '"') {
      v.kind = Json::string;
      v.s = str();
      return v;
    }
    if (t_.compare(i_, 4, "true") == 0) return i_ += 4, v.kind = Json::boolean, v.b = true, v;
    if (t_.compare(i_, 5, "false") == 0) return i_ += 5, v.kind = Json::boolean, v;
    std::size_t used = 0;
    // What is left must be a number, and stod throws if it does not start with one. used is the
    // count of characters it took: for "12, 7" it is 2, which leaves i_ on the comma.
    v.n = std::stod(t_.substr(i_), &used);
    v.kind = Json::number;
    i_ += used;
    return v;
  }
  const std::string& t_;
  std::size_t i_ = 0;
};

}  // namespace

// ---- check -----------------------------------------------------------------

TEST(CliCheck, NamesTheDamagedPartOfEachArchive) {
  // Each damaged file starts as a copy of this image, so what its damage does is the one thing
  // wrong with it.
  const codeplug::Image good = sim::default_codeplug(5);
  struct Case {
    const char* what;
    std::function<void(codeplug::Image&)> damage;
    // The exact text expected after "FAILED: ". The whole line is compared, so a second fault
    // reported for the same file would fail the test.
    const char* named;
  };
  const Case cases[] = {
      {"tracking", [](codeplug::Image& i) { i[3] = 'X'; }, "tracking header"},
      {"rcb", [](codeplug::Image& i) { codeplug_fixture::spoil(i, L::radio_config.checksum()); },
       "radio configuration block checksum"},
      {"mob", [](codeplug::Image& i) { codeplug_fixture::spoil(i, L::model_option.checksum()); },
       "model option block checksum"},
      {"korb", [](codeplug::Image& i) { codeplug_fixture::spoil(i, L::korb_table.checksum()); },
       "KORB mode table checksum"},
      {"system 2",
       [](codeplug::Image& i) {
         codeplug_fixture::spoil(i, L::system_block_at(2) + L::sys::part_a.checksum());
       },
       "system 2 part A checksum"},
      {"model",
       [](codeplug::Image& i) {
         // A code outside the known models. The checksums are computed again afterwards so that
         // the code is the one fault left to report, not the checksum over it as well.
         i[L::model_code_at] = 9;
         codeplug::compute_checksums(i);
       },
       "model"},
  };
  CliPc c;
  // The order of these arguments fixes the indexes used below: 0 is the good file, 1 to 6 the
  // damaged ones, 7 the short one, 8 the long one and 9 the absent one.
  std::vector<std::string> args = {"check", c.path("good.cpl")};
  c.write("good.cpl", good);
  for (const Case& k : cases) {
    codeplug::Image img = good;
    k.damage(img);
    c.write(k.what, img);
    args.push_back(c.path(k.what));
  }
  std::ofstream(c.path("short"), std::ios::binary) << std::string(100, 'x');
  // 513 is one byte over the limit named in the message, so this tries the limit itself rather
  // than some far larger size.
  std::ofstream(c.path("long"), std::ios::binary) << std::string(513, 'x');
  args.push_back(c.path("short"));
  args.push_back(c.path("long"));
  // No such file is written. It comes last, and still gets a line of its own instead of ending the
  // run.
  args.push_back(c.path("absent"));

  const Outcome r = c.run(args);
  EXPECT_EQ(r.status, 1);
  std::vector<std::string> got;
  std::istringstream s(r.out);
  for (std::string line; std::getline(s, line);) got.push_back(line);
  // One line per file: the command word is the one argument that is not a file. This must be an
  // ASSERT, as the lines below index got up to 9.
  ASSERT_EQ(got.size(), args.size() - 1) << r.out;
  EXPECT_EQ(got[0], c.path("good.cpl") + ": ok (R40TSE2260_V, serial 473CFR0815A001)");
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(got[i + 1], c.path(cases[i].what) + ": FAILED: " + cases[i].named);
  EXPECT_NE(got[7].find("FAILED: not an archive file (100 bytes"), std::string::npos) << got[7];
  EXPECT_NE(got[8].find("FAILED: not an archive file (more than 512"), std::string::npos);
  EXPECT_EQ(got[9], c.path("absent") + ": FAILED: File Not Found.");

  // One good file alone passes.
  EXPECT_EQ(c.run({"check", c.path("good.cpl")}).status, 0);

  // The same verdicts for a script: one object per file, in order.
  args.push_back("--json");
  const Outcome j = c.run(args);
  EXPECT_EQ(j.status, 1);
  const auto doc = nlohmann::json::parse(j.out);
  // Two arguments are not files now, check and --json, so the twelve arguments give ten objects.
  ASSERT_EQ(doc.size(), args.size() - 2) << j.out;
  EXPECT_EQ(doc[0]["file"], c.path("good.cpl"));
  EXPECT_EQ(doc[0]["ok"], true);
  EXPECT_EQ(doc[0]["serial"], "473CFR0815A001");
  EXPECT_TRUE(doc[0]["failed"].empty());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(doc[i + 1]["ok"], false);
    EXPECT_EQ(doc[i + 1]["failed"], nlohmann::json::array({cases[i].named})) << doc[i + 1];
  }
  EXPECT_EQ(doc[9]["ok"], false);
  EXPECT_EQ(doc[9]["error"], "File Not Found.");
  EXPECT_EQ(c.run({"check", "--json", c.path("good.cpl")}).status, 0);
}

// Shows that naming several files gives the same output as showing them one by one. In text they
// are joined by one blank line; in JSON they become an array whose elements equal the single
// documents. A file that cannot be read keeps its place in the array with an error, so a script
// can still match results to arguments, and the status becomes 1 although the others are shown.
TEST(CliShow, SeveralFilesAreShownInTurn) {
  CliPc c;
  c.write("a.cpl", sim::default_codeplug(5));
  c.write("b.cpl", sim::default_codeplug(3));
  const Outcome one = c.run({"show", c.path("a.cpl")});
  const Outcome two = c.run({"show", c.path("a.cpl"), c.path("b.cpl")});
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_TRUE(two.out.starts_with(one.out + "\n")) << two.out;
  EXPECT_EQ(two.out.substr(one.out.size() + 1), c.run({"show", c.path("b.cpl")}).out);

  const Outcome j = c.run({"show", "--json", c.path("a.cpl"), c.path("absent"), c.path("b.cpl")});
  EXPECT_EQ(j.status, 1);
  EXPECT_NE(j.err.find("kvr350 show: "), std::string::npos) << j.err;
  const auto doc = nlohmann::json::parse(j.out);
  ASSERT_EQ(doc.size(), 3u) << j.out;
  EXPECT_EQ(doc[0], nlohmann::json::parse(c.run({"show", "--json", c.path("a.cpl")}).out));
  EXPECT_EQ(doc[1]["file"], c.path("absent"));
  EXPECT_TRUE(doc[1].contains("error"));
  EXPECT_EQ(doc[2]["file"], c.path("b.cpl"));
}

// ---- show ------------------------------------------------------------------

namespace {

// The value shown after a label on the work window: the label's text, its
// leader dots, then the value.
bool screen_shows(const VirtualPc& pc, const std::string& name, const std::string& value) {
  for (int row = 1; row <= 15; ++row) {
    const std::string line = pc.work_row(row);
    // Tries each place the name occurs on the row, since a short name can also turn up inside
    // another label or a value before its own label.
    for (auto at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
      std::size_t v = at + name.size();
      while (v < line.size() && (line[v] == '.' || line[v] == ' ')) ++v;
      // v can equal line.size() here, which compare allows; an empty value then matches. The text
      // behind the value is not looked at, so other things may follow it on the row.
      if (line.compare(v, value.size(), value) == 0) return true;
    }
  }
  return false;
}

}  // namespace

// The JSON of every model's factory codeplug, read back, against the four
// screens opened on each system in use.
TEST(CliShow, JsonOfEveryFactoryCodeplugIsWhatTheScreensShow) {
  for (int model = 1; model <= sim::model_count; ++model) {
    SCOPED_TRACE("model " + std::to_string(model));
    const codeplug::Image img = sim::default_codeplug(model);
    // Declared outside the block because it is used long after the CliPc is gone. It holds copies
    // and does not depend on r.out.
    Json doc;
    {
      CliPc c;
      c.write("f.cpl", img);
      const Outcome r = c.run({"show", c.path("f.cpl"), "--json"});
      ASSERT_EQ(r.status, 0) << r.err;
      ASSERT_NO_THROW(doc = JsonReader(r.out).document()) << r.out;
    }
    EXPECT_EQ(doc["model"].s, sim::factory_model(model)->number);
    EXPECT_EQ(doc["model_code"].n, model);
    EXPECT_EQ(doc["serial"].s, sim::default_serial);
    ASSERT_EQ(doc["systems"].items.size(), 6u);
    ASSERT_EQ(doc["softpots"].items.size(), 10u);
    codeplug::State cp;
    codeplug_fixture::load(cp, img);
    // The list counts from 0 and the bandsplits from 1, so item 2 is vco[3].
    EXPECT_EQ(doc["softpots"].items[2]["current"].n, cp.cur_rab.vco[3]);

    for (const Json& sys : doc["systems"].items) {
      const int n = static_cast<int>(sys["system"].n);
      EXPECT_EQ(sys["in_use"].b, codeplug::system_in_use(cp, n)) << "system " << n;
      // A system out of use is checked for its flag alone; no screen is opened for it.
      if (!sys["in_use"].b) continue;
      const auto& screens = sys["screens"].items;
      ASSERT_GE(screens.size(), 3u);
      // The screens of the program, opened on system n from the Change/View menu.
      VirtualPc pc;
      auto& keys = pc.at_main_menu(img);
      // The system is set from a checkpoint, in step with the keys, so that it is in place before
      // F4 opens the menu.
      pc.keys.checkpoint([&pc, n] { pc.app->current_system = n; });
      keys.fn(4);
      for (std::size_t k = 0; k < screens.size(); ++k) {
        const Json& screen = screens[k];
        // Screen k is opened with key k + 2: F2 for the first, F4 for the third. The checkpoint
        // runs later, during pc.run(), so what it captures by reference must live until then:
        // screen lies in doc, and n is copied.
        pc.keys.fn(static_cast<int>(k) + 2).checkpoint([&pc, &screen, n] {
          EXPECT_TRUE(pc.shows(screen["title"].s)) << pc.dump();
          ASSERT_FALSE(screen["fields"].items.empty());
          for (const Json& f : screen["fields"].items) {
            std::string name = f["name"].s;
            // On the screen these rows are labelled by their last character alone. "SUBFLEET " is
            // 9 characters, so a name of 10 is cut to the one character behind the blank.
            if (name.rfind("SUBFLEET ", 0) == 0 && name.size() == 10) name = name.substr(9);
            EXPECT_TRUE(screen_shows(pc, name, f["value"].s))
                << "system " << n << " " << name << " = " << f["value"].s << "\n"
                << pc.dump();
          }
        });
        // Leaves the screen again, so that the next function key is taken by the menu and not by
        // the screen just checked.
        pc.keys.fn(10);
      }
      pc.run();
    }
  }
}

// Each expected piece is searched for anywhere in the text, so their order is not tested. In this
// codeplug system 4 is out of use: it must be listed as invalid and get no section of its own.
TEST(CliShow, TextReadsLikeThePrintout) {
  CliPc c;
  c.write("f.cpl", sim::default_codeplug(5));
  const Outcome r = c.run({"show", c.path("f.cpl")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"Model Number.................................. R40TSE2260_V\n",
        "Serial Number................................. 473CFR0815A001\n",
        "Number of Programmed Systems.................. system #1\n",
        "Invalid Systems............................... system #4\n",
        "TRUNKED SYSTEM #2\n-----------------\n\nGENERAL SYSTEM FEATURES\n", "EMERGENCY OPTIONS\n",
        "                                    CURRENT  ORIGINAL\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("TRUNKED SYSTEM #4"), std::string::npos);
}

// ---- diff ------------------------------------------------------------------

TEST(CliDiff, OneFieldChangedShowsThatFieldAlone) {
  CliPc c;
  const codeplug::Image a = sim::default_codeplug(5);
  codeplug::State cp;
  codeplug_fixture::load(cp, a);
  // Read from the codeplug rather than written as a number, so the expected text follows the
  // factory value if that changes.
  const int timer = cp.rdb[2].timeout_timer;
  c.write("a", a);
  c.write("b", edited(a, [](codeplug::State& s) { s.rdb[2].timeout_timer += 30; }));
  const Outcome r = c.run({"diff", c.path("a"), c.path("b")});
  // As with the usual diff command, 1 means that differences were found and 0 that there were
  // none.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "system 2  TIMEOUT TIMER  " + std::to_string(timer) + " -> " +
                       std::to_string(timer + 30) + "\n");

  const Outcome j = c.run({"diff", "--json", c.path("a"), c.path("b")});
  EXPECT_EQ(j.status, 1);
  const Json doc = JsonReader(j.out).document();
  EXPECT_FALSE(doc["equal"].b);
  ASSERT_EQ(doc["changes"].items.size(), 1u);
  const Json& change = doc["changes"].items[0];
  EXPECT_EQ(change["where"].s, "system 2");
  EXPECT_EQ(change["screen"].s, "GENERAL SYSTEM FEATURES");
  EXPECT_EQ(change["name"].s, "TIMEOUT TIMER");
  EXPECT_EQ(change["b"].s, std::to_string(timer + 30));
  // A byte whose change is told by a named value is not listed a second time here.
  EXPECT_TRUE(doc["bytes"].items.empty());
}

// The fleet in the screens' words; the call alert ID the screen shows
// follows it, as it does on the screen.
TEST(CliDiff, AFleetChangeShowsTheFleetAndWhatFollowsIt) {
  CliPc c;
  const codeplug::Image a = sim::default_codeplug(5);
  codeplug::State cp;
  codeplug_fixture::load(cp, a);
  c.write("a", a);
  // System 1 has a size code with fleet bits.
  c.write("b", edited(a, [](codeplug::State& s) { s.rdb[1].fleet_id += 1; }));
  // The fleet is shown as three hex digits: a fleet of 0x00F would read "00F -> 010".
  char fleet[64];
  std::snprintf(fleet, sizeof fleet, "system 1  FLEET  %03X -> %03X\n", cp.rdb[1].fleet_id,
                cp.rdb[1].fleet_id + 1);
  const Outcome r = c.run({"diff", c.path("a"), c.path("b")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(fleet), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("system 1  CALL ALERT ID  "), std::string::npos) << r.out;
  // Exactly these two lines, so a further value reported as changed would fail the test even
  // though both finds above succeed.
  EXPECT_EQ(lines(r.out), 2) << r.out;
}

TEST(CliDiff, SoftpotsAndBytesOutsideEveryField) {
  CliPc c;
  const codeplug::Image a = sim::default_codeplug(5);
  codeplug::State cp;
  codeplug_fixture::load(cp, a);
  const int vco3 = cp.cur_rab.vco[3];
  c.write("a", a);
  c.write("b", edited(a, [](codeplug::State& s) { s.cur_rab.vco[3] += 2; }));
  const Outcome r = c.run({"diff", c.path("a"), c.path("b")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "softpot VCO bandsplit 3  " + std::to_string(vco3) + " -> " +
                       std::to_string(vco3 + 2) + "\n");

  // Bytes of a system out of use, and one of the tracking text after the
  // part that is compared: no field holds them.
  codeplug::Image b = a;
  // The block of system 5 starts at 0x140, so these are 0x143 and 0x144. Being neighbours they are
  // reported as one range, while 0x014 stands alone and comes first, as the lower address. The
  // checksums are not made again, so these three bytes are all that differs.
  b[L::system_block_at(5) + 3] ^= 0x01;
  b[L::system_block_at(5) + 4] ^= 0x01;
  b[0x14] ^= 0x20;
  c.write("b", b);
  const Outcome bytes = c.run({"diff", c.path("a"), c.path("b")});
  EXPECT_EQ(bytes.status, 1);
  EXPECT_EQ(bytes.out, "byte 0x014\nbytes 0x143-0x144\n");

  const Outcome same = c.run({"diff", c.path("a"), c.path("a")});
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
}

// Bytes no value holds, unused bits of value bytes and two codes of one text, each with its
// checksums made right, so that no check tells the difference either.
TEST(CliDiff, EveryDifferingByteIsNamed) {
  CliPc c;
  const codeplug::Image a = sim::default_codeplug(5);
  c.write("a", a);
  // 0x040 here, so s1 + 0x09 appears in the expected output as byte 0x049.
  const int s1 = L::system_block_at(1);
  using Edit = std::function<void(codeplug::Image&)>;
  const auto size_code = [s1](int code) {
    return [s1, code](codeplug::Image& i) {
      // Replaces the low five bits and keeps the top three, so that nothing but the size code
      // changes. With code 11 a byte 0xA5 becomes 0xAB. The code must be below 32 or it would
      // spill into the kept bits.
      i[s1 + 0x04] = static_cast<uint8_t>((i[s1 + 0x04] & 0xE0) | code);
    };
  };
  struct Case {
    const char* what;
    // from prepares the first file out of the factory image, and to is applied to a copy of that
    // result. The cases with two unknown codes need both, as the factory image holds a known one.
    Edit from, to;
    std::string out;
  };
  const Edit as_made = [](codeplug::Image&) {};
  // XOR is used to make sure that each chosen bit really changes whatever its factory value. 0x06
  // flips bits 2 and 1, hence "bits 2-1": where a byte also holds a value, the bits are named and
  // not the whole byte. Two codes with the same text are told apart by the number in brackets.
  const std::vector<Case> cases = {
      {"the KORB mode table", as_made, [](codeplug::Image& b) { b[0x1D0] ^= 0x01; },
       "byte 0x1D0\n"},
      {"radio-wide bytes", as_made, [](codeplug::Image& b) { b[0x021] ^= 0x80, b[0x02D] ^= 0x01; },
       "byte 0x021\nbyte 0x02D\n"},
      {"the length byte and byte 0x07 of a system in use", as_made,
       [s1](codeplug::Image& b) { b[s1 + 0x01] ^= 0x04, b[s1 + 0x07] ^= 0x10; },
       "byte 0x041\nbyte 0x047\n"},
      {"kept bits beside values", as_made, [s1](codeplug::Image& b) { b[s1 + 0x09] ^= 0x06; },
       "byte 0x049 bits 2-1\n"},
      {"two size codes that read as ?", size_code(11), size_code(13),
       "system 1  SIZE CODE  ? (code 11) -> ? (code 13)\n"},
      {"two model codes the program does not know", [](codeplug::Image& i) { i[0x1CE] = 9; },
       [](codeplug::Image& i) { i[0x1CE] = 10; },
       "identity  model  ???????????? (code 9) -> ???????????? (code 10)\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    codeplug::Image from = a;
    k.from(from);
    codeplug::compute_checksums(from);
    // Copied after the checksums are made, so both files start from the same valid image. They are
    // made once more after the second edit, and the exact comparison below allows no line for a
    // checksum byte.
    codeplug::Image to = from;
    k.to(to);
    codeplug::compute_checksums(to);
    c.write("a", from);
    c.write("b", to);
    const Outcome r = c.run({"diff", c.path("a"), c.path("b")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, k.out);
    const Outcome j = c.run({"diff", "--json", c.path("a"), c.path("b")});
    EXPECT_EQ(j.status, 1);
    EXPECT_NE(j.out.find("\"equal\": false"), std::string::npos) << j.out;
  }
  // The bits of a value byte in the JSON form.
  codeplug::Image b = a;
  // Flips bit 2 alone. The JSON form gives the byte's address as a number, 73 for 0x049, and lists
  // the bits by number.
  b[s1 + 0x09] ^= 0x04;
  c.write("a", a);
  c.write("b", b);
  const Json doc = JsonReader(c.run({"diff", "--json", c.path("a"), c.path("b")}).out).document();
  ASSERT_EQ(doc["bytes"].items.size(), 1u);
  EXPECT_EQ(doc["bytes"].items[0]["first"].n, s1 + 0x09);
  ASSERT_EQ(doc["bytes"].items[0]["bits"].items.size(), 1u);
  EXPECT_EQ(doc["bytes"].items[0]["bits"].items[0].n, 2);
}

// Every single bit changed in a factory codeplug with its checksums made right (so that no
// check fails): the two images are never equal, and a difference no value tells names the byte.
TEST(CliDiff, NoSingleBitChangeGoesUnseen) {
  // Needed for its codeplug state, which compare() takes along with the two images.
  VirtualPc pc;
  const codeplug::Image a = sim::default_codeplug(5);
  int unseen = 0;
  for (int at = 0; at < codeplug::image_size; ++at)
    for (int bit = 0; bit < 8; ++bit) {
      codeplug::Image b = a;
      b[static_cast<std::size_t>(at)] ^= static_cast<uint8_t>(1 << bit);
      codeplug::compute_checksums(b);
      // A flipped checksum bit is undone by the line above, which leaves two equal images. Without
      // this skip each such bit would be counted as unseen.
      if (b == a) continue;  // a checksum byte, made right again
      const cli::Difference d = cli::compare(pc.app->cp, a, b);
      // The ranges include both their ends, so a single byte has first equal to last.
      const bool named = std::any_of(d.bytes.begin(), d.bytes.end(), [at](const cli::ByteRange& r) {
        return r.first <= at && at <= r.last;
      });
      // Any changed value is accepted as telling the difference. With none, a range must cover the
      // very byte that was changed; naming some other byte, such as a checksum, does not count.
      if (d.equal() || (d.changes.empty() && !named)) {
        // The first five are printed with their place, so that a broad fault does not flood the
        // log. All are still counted for the check at the end.
        if (++unseen <= 5) ADD_FAILURE() << "byte " << at << " bit " << bit << " unseen";
      }
    }
  EXPECT_EQ(unseen, 0);
}
