// The Service menu: its items and keys by radio software version, and the
// serial number check before Program Softpots.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "alignment_fixture.hpp"
#include "frames.hpp"

using namespace align_fixture;

namespace {
std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}
}  // namespace

TEST(ServiceMenu, ItemsAndKeysByVersion) {
  struct Case {
    const char* version;
    int legend;
    const char* f5_6_7[3];
    const char* suffix[3];  // nullptr: the key beeps
  } cases[] = {
      {" 1.0 ",
       20,
       {"F5  - Tx Data Alignment", "F6  ", "F7  "},
       {"SERVICE:TX DATA", nullptr, nullptr}},
      {" 2.0 ",
       8,
       {"F5  - Tx DTMF Alignment", "F6  - Tx High Speed Alignment",
        "F7  - Tx Connect Tone Alignment"},
       {"SERVICE:TX DTMF", "SERVICE:TX HISPEED", "SERVICE:TX CONNECT TONE"}},
  };
  for (const auto& c : cases) {
    VirtualPc pc;
    auto& keys = to_service(pc, c.version).checkpoint([&] {
      EXPECT_EQ(pc.text(2, 5, 8), "SERVICE ") << c.version;
      EXPECT_EQ(pc.text(42, 2, 35), "Press Function Key F1-F10 to Select");
      EXPECT_TRUE(pc.shows_legend(c.legend)) << c.version;
      const std::string fixed[] = {"F1  - Help",
                                   "F2  - VCO Alignment",
                                   "F3  - Phase Modulator Alignment",
                                   "F4  - Volume Alignment",
                                   c.f5_6_7[0],
                                   c.f5_6_7[1],
                                   c.f5_6_7[2],
                                   "F8  - Program Softpots",
                                   "F9  ",
                                   "F10 - Exit to Main Menu"};
      for (int i = 0; i < 10; ++i)
        EXPECT_EQ(pc.work_text(9, 3 + i, 40), fixed[i] + std::string(40 - fixed[i].size(), ' '))
            << c.version << " row " << 3 + i;
    });
    for (int k = 0; k < 3; ++k) {
      keys.fn(5 + k).checkpoint([&pc, &c, k] {
        if (c.suffix[k]) {
          EXPECT_EQ(pc.text(2, 5, 24), pad(c.suffix[k], 24)) << c.version;
        } else {
          EXPECT_EQ(pc.text(2, 5, 8), "SERVICE ") << c.version;
        }
      });
      if (c.suffix[k]) keys.fn(10);
    }
    int beeps_at_menu = 0;
    keys.checkpoint([&] { beeps_at_menu = pc.beeps(); })
        .fn(9)
        .checkpoint([&] { EXPECT_EQ(pc.beeps(), beeps_at_menu + 1); })
        .fn(10)
        .checkpoint([&] {
          EXPECT_EQ(pc.text(2, 5, 9), "MAIN MENU") << c.version;
          EXPECT_TRUE(pc.shows_legend(2));
        });
    pc.run();
    EXPECT_TRUE(pc.keys.script_done()) << c.version;
    // F6 and F7 beep on a " 1.0 " radio; F9 beeps on both.
    EXPECT_EQ(pc.beeps(), std::string(c.version) == " 1.0 " ? 3 : 1) << c.version;
  }
}

// A codeplug loaded from a file while this radio was not read: the Service
// menu says at once that Program Softpots wants it read, before any aligning
// is done; the aligned values then count as changes not saved or
// programmed.  A codeplug read from the radio, or a file loaded after this
// radio was read, gets no such note: F8 would take them.
TEST(ServiceMenu, CodeplugFromAFileIsToldOnEntryThatSoftpotsWantThisRadioRead) {
  struct {
    const char* what;
    bool read_radio, load_file, note;
  } cases[] = {
      {"a file, this radio not read", false, true, true},
      {"the radio", true, false, false},
      {"a file after reading this radio", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VirtualPc pc;
    const auto& mem = pc.radio->memory();
    pc.write_file(pc.drive('B') / "RADIO", std::string(mem.begin(), mem.end()));
    pc.keys.keys(" ").fn(3);
    if (c.read_radio) pc.keys.fn(2);
    if (c.load_file) pc.keys.fn(3).keys(pad("RADIO", 30)).enter();
    pc.keys.fn(10).fn(2).checkpoint([&] {
      ASSERT_EQ(pc.text(2, 5, 8), "SERVICE ") << pc.dump();
      EXPECT_EQ(pc.text(42, 4, 37), pad(c.note ? "Softpots can be programmed only" : "", 37));
      EXPECT_EQ(pc.text(42, 5, 37), pad(c.note ? "after reading this radio." : "", 37));
    });
    pc.keys.fn(2).tab().tab();
    for (int i = 0; i < 8; ++i) pc.keys.ext(scan::del);
    pc.keys.keys("20").enter().fn(10).fn(10).fn(10).checkpoint([&] {
      ASSERT_TRUE(pc.shows("Are You Sure You Wish To Exit?"));
      EXPECT_EQ(pc.app->cp.cur_rab.vco[1], 20);
      EXPECT_EQ(pc.text(42, 4, 37), pad("Changes not saved or programmed.", 37));
    });
    pc.keys.keys("y");
    pc.run();
    EXPECT_TRUE(pc.keys.script_done());
  }
}

// The serial number asked on entry is told while the bus works; a radio
// that answered the version read and then stops answering is told on the
// menu's status lines, as F8 would tell it.
TEST(ServiceMenu, ARadioThatStopsAnsweringOnEntryIsTold) {
  VirtualPc pc;
  pc.display.recording = true;
  const auto& mem = pc.radio->memory();
  pc.write_file(pc.drive('B') / "RADIO", std::string(mem.begin(), mem.end()));
  int64_t entered = 0;
  pc.keys.keys(" ")
      .fn(3)
      .fn(3)
      .keys(pad("RADIO", 30))
      .enter()
      .fn(10)
      .checkpoint([&] {
        pc.radio->inject({.fault = sim::Fault::no_response, .after = 1});  // the version read
        entered = pc.clock.now_us();
      })
      .fn(2)
      .checkpoint([&] {
        ASSERT_EQ(pc.text(2, 5, 8), "SERVICE ") << pc.dump();
        EXPECT_EQ(pc.text(42, 4, 37), pad("The radio did not answer", 37));
        EXPECT_EQ(pc.text(42, 5, 37), pad("(no response).", 37));
        EXPECT_LT(pc.clock.now_us() - entered, 10'000'000);
        const auto* told = testing_support::status_frame(pc, "Reading the radio's serial number.");
        ASSERT_NE(told, nullptr) << "the wait is told";
        EXPECT_EQ(testing_support::text(*told, 42, 5, 14), "Please wait...");
        pc.radio->clear_faults();
      })
      .fn(10)
      .fn(10)
      .keys("y");
  pc.run();
  EXPECT_TRUE(pc.keys.script_done());
}

// Each legend names the keys its screen takes, in the column of the key
// (key n's label starts at column 2 + 8 (n - 1)), and nothing else: every
// function key without a label beeps there.
TEST(ServiceMenu, LegendsNameTheKeysTheirScreensTake) {
  using Labels = std::map<int, std::pair<std::string, std::string>>;
  const Labels service = {
      {1, {"Help", ""}},        {2, {"VCO", "Align"}},       {3, {"Phase", "Mod."}},
      {4, {"Volume", "Align"}}, {5, {"Tx", "DTMF"}},         {6, {"Tx Hi", "Speed"}},
      {7, {"Tx Conn", "Tone"}}, {8, {"Program", "Softpot"}}, {10, {"Exit", "Menu"}}};
  Labels service_v1 = service;
  service_v1[5] = {"Tx", "Data"};
  service_v1.erase(6);
  service_v1.erase(7);
  const Labels keying = {{1, {"Help", ""}},
                         {6, {"Key/", "Dekey"}},
                         {9, {"Print", "Screen"}},
                         {10, {"Exit", "Screen"}}};
  const Labels volume = {{1, {"Help", ""}}, {9, {"Print", "Screen"}}, {10, {"Exit", "Screen"}}};
  const Labels help = {{5, {"Screen", "Help"}},
                       {6, {"Keybrd", "Defns"}},
                       {7, {"Invent.", "Numbers"}},
                       {10, {"Exit", "Help"}}};
  struct Case {
    const char* name;
    const char* version;
    std::vector<int> path;  // function keys from the Service menu
    const Labels& labels;
  } cases[] = {
      {"service", " 2.0 ", {}, service},    {"service 1.0", " 1.0 ", {}, service_v1},
      {"vco", " 2.0 ", {2}, keying},        {"phase", " 2.0 ", {3}, keying},
      {"tx dtmf", " 2.0 ", {5}, keying},    {"tx hispeed", " 2.0 ", {6}, keying},
      {"tx connect", " 2.0 ", {7}, keying}, {"tx data", " 1.0 ", {5}, keying},
      {"volume", " 2.0 ", {4}, volume},     {"help", " 2.0 ", {1}, help},
  };
  auto trim = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualPc pc;
    auto& k = to_service(pc, c.version);
    for (int f : c.path) k.fn(f);
    std::string title;
    int beeps = 0;
    k.checkpoint([&] {
      for (int n = 1; n <= 10; ++n) {
        const auto it = c.labels.find(n);
        const int col = 2 + 8 * (n - 1);
        const int width = n == 10 ? 6 : 8;
        EXPECT_EQ(trim(pc.text(col, 24, width)), it == c.labels.end() ? "" : it->second.first)
            << "F" << n;
        EXPECT_EQ(trim(pc.text(col, 25, width)), it == c.labels.end() ? "" : it->second.second)
            << "F" << n;
      }
      EXPECT_EQ(trim(pc.text(1, 24, 1)), "");
      title = pc.text(2, 5, 39);
      beeps = pc.beeps();
    });
    int unlabelled = 0;
    for (int n = 1; n <= 10; ++n)
      if (!c.labels.count(n)) {
        k.fn(n);
        ++unlabelled;
      }
    k.checkpoint([&] {
      EXPECT_EQ(pc.beeps(), beeps + unlabelled);
      EXPECT_EQ(pc.text(2, 5, 39), title) << "still on the same screen";
    });
    pc.run();
    EXPECT_TRUE(pc.keys.script_done());
  }
}
