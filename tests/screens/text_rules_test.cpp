// The text's rules are the screens': one table of edits, each made on a
// trunking screen with its keys and left with F10, and written into a whole
// export of the same codeplug for import.  Both give the same verdict with
// the same two lines, and what each keeps is the same record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "cli/codeplug_text.hpp"
#include "codeplug/schema.hpp"
#include "platform/text.hpp"
#include "trunking_fixture.hpp"

using namespace trunking_fixture;
namespace cs = codeplug::schema;

namespace {

struct Edit {
  std::string key, value;  // the value as typed, or the list text to step to
};

struct Case {
  const char* what;
  int screen;  // the Change/View menu's key: 2 general, 5 emergency
  std::vector<Edit> edits;
  std::string why1, why2;  // empty: accepted
};

std::string upper(std::string t) {
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

// The screen's fields by number (from 1, the system selector) with the
// keys of their rows.  The general screen of model 5 has no CALL ALERT ENC.
std::vector<std::string> field_keys(int screen) {
  if (screen == 5)
    return {"",
            "",
            "emrg_type",
            "emrg_call_enable",
            "emrg_alarm",
            "emrg_console_ack_reqd",
            "emrg_ptt_id_enable",
            "emrg_retry_ctr",
            "emrg_default_size_code",
            "emrg_default_fleet",
            "emrg_default_subfleet",
            "emrg_default_indiv_id"};
  return {"",
          "",
          "valid_system",
          "system_id",
          "size_code",
          "fleet",
          "individ_id",
          "univ_sys_id",
          "",  // call alert ID, display only
          "talk_permit",
          "channel_type",
          "trunking_type",
          "20_channels",
          "timeout_timer",
          "connect_tone_hz",
          "call_alert_dec",
          "phone_enable",
          "",  // call alert enc, not on model 5
          "control_chan_1",
          "control_chan_2",
          "control_chan_3",
          "control_chan_4",
          "fast_access",
          "dynamic_regroup"};
}

// The screen's verdict: the status lines of the first refusal (it beeps).
struct Verdict {
  int beeps = 0;
  bool refused = false;
  std::string why1, why2;
};

// After a key that may be refused: the status lines when it was.
void take_verdict(TrunkPc& t, Verdict& v) {
  t.check([&t, &v] {
    if (v.refused || t.pc.beeps() == v.beeps) return;
    v.refused = true;
    v.why1 = platform::trim(t.status1());
    v.why2 = platform::trim(t.status2());
  });
}

// The edits on the screen: Tab to each field, a typed value and Enter, or
// Up until the list shows the value; then F10, and Y when it asks.
void edit_on_screen(TrunkPc& t, const Case& c, const codeplug::State& base, Verdict& v) {
  const std::vector<std::string> keys = field_keys(c.screen);
  t.keys().fn(c.screen);
  int at = 1;
  for (const Edit& e : c.edits) {
    const int field = static_cast<int>(std::find(keys.begin(), keys.end(), e.key) - keys.begin());
    ASSERT_LT(field, static_cast<int>(keys.size())) << e.key;
    for (int f = at + 1; f <= field; ++f)
      if (!keys[static_cast<std::size_t>(f)].empty()) t.keys().tab();
    at = field;
    const cs::Row& row = cs::row(e.key);
    const cs::SysRef ref{const_cast<codeplug::State*>(&base), 1};
    if (row.typed) {
      std::string typed = e.value;
      typed.resize(static_cast<std::size_t>(row.width), ' ');
      t.keys().keys(typed).enter();
      take_verdict(t, v);
      ++at;
      while (at < static_cast<int>(keys.size()) && keys[static_cast<std::size_t>(at)].empty()) ++at;
      continue;
    }
    const cs::Choices& list = row.choices_for ? *row.choices_for(ref) : *row.choices;
    const auto from = list.code_of(platform::trim(row.text(ref)));
    const auto to = list.code_of(upper(e.value));
    ASSERT_TRUE(from && to) << e.key;
    auto index = [&list](int code) {
      return static_cast<int>(std::find_if(list.items.begin(), list.items.end(),
                                           [code](const cs::Choice& x) { return x.code == code; }) -
                              list.items.begin());
    };
    const int n = static_cast<int>(list.items.size());
    for (int k = (index(*to) - index(*from) + n) % n; k > 0; --k) t.up();
  }
  t.keys().fn(10);
  take_verdict(t, v);
  if (c.why1.empty()) t.keys().keys("Y");
}

// A whole export of base with the edits of system 1 written into it.
std::string edited_export(const codeplug::State& base, const Case& c) {
  std::string text = cli::text::to_yaml(base, cli::text::identity_of(base), "");
  for (const Edit& e : c.edits) {
    const std::size_t at = text.find("\n      " + e.key + ": ", text.find("\n  1:"));
    EXPECT_NE(at, std::string::npos) << e.key;
    if (at == std::string::npos) continue;
    const std::size_t from = at + e.key.size() + 9;
    const std::size_t end = std::min(text.find("  #", from), text.find('\n', from));
    text.replace(from, end - from, "\"" + e.value + "\"");
  }
  return text;
}

TEST(TextRules, TheScreensAndImportGiveTheSameVerdictAndKeepTheSameRecord) {
  const Case cases[] = {
      {"lower-case hex is upper case", 2, {{"system_id", "1c32"}}, "", ""},
      {"the system ID's third digit",
       2,
       {{"system_id", "0b42"}},
       "THE THIRD HEX DIGIT SHOULD BE",
       "ONE OF 0 .. 3"},
      {"not hexadecimal", 2, {{"fleet", "2g5"}}, "FIELD SHOULD BE A 3 DIGIT", "HEX NUMBER"},
      {"a size code without a row",
       2,
       {{"size_code", "l"}},
       "SIZE CODE SHOULD BE ONE OF",
       "A .. K OR M OR O OR Q"},
      {"a new fleet map derives the call alert ID",
       2,
       {{"size_code", "d"}, {"fleet", "100"}, {"individ_id", "12c"}},
       "",
       ""},
      {"the fleet map",
       2,
       {{"individ_id", "7ff"}},
       "Size code,Fleet id and Indiv id",
       "not consistent with one another"},
      {"the channel type moves the control channels", 2, {{"channel_type", "splinter"}}, "", ""},
      {"a time-out out of range",
       2,
       {{"timeout_timer", "256"}},
       "FIELD SHOULD BE ONE OF",
       "0 .. 255"},
      {"off the raster", 2, {{"control_chan_1", "851.0200"}}, "THE SPACING SHOULD BE 0.0250", ""},
      {"a list value in lower case", 2, {{"talk_permit", "silent"}}, "", ""},
      {"TACT with no call and no alarm",
       5,
       {{"emrg_type", "TACT"}, {"emrg_call_enable", "N"}, {"emrg_alarm", "DISABLED"}},
       "Emg type,Emg alarm and Emg enable",
       "not consistent with one another"},
      {"NONE with the call enabled",
       5,
       {{"emrg_type", "NONE"}},
       "Emg type,Emg alarm and Emg enable",
       "not consistent with one another"},
      {"NONE with call and alarm off",
       5,
       {{"emrg_type", "none"}, {"emrg_call_enable", "N"}, {"emrg_alarm", "DISABLED"}},
       "",
       ""},
      {"no call and no alarm under NONTACT",
       5,
       {{"emrg_call_enable", "N"}, {"emrg_alarm", "DISABLED"}},
       "Emg type,Emg alarm and Emg enable",
       "not consistent with one another"},
      {"TACT", 5, {{"emrg_type", "TACT"}}, "", ""},
      {"the emergency address",
       5,
       {{"emrg_default_indiv_id", "7ff"}},
       "Emrg Size code,Fleet id,Indiv id",
       "Subflt not consistent"},
      {"a default subfleet the unit ID word cannot hold",
       5,
       {{"emrg_default_subfleet", "DISABLED"}},
       "Emrg Default Subfleet DISABLED",
       "cannot be stored: choose another"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    codeplug::State loaded;  // for the steps through lists
    codeplug_fixture::load(loaded, codeplug_fixture::make_image(5));
    TrunkPc screen(5);
    Verdict verdict;
    screen.check([&] { verdict.beeps = screen.pc.beeps(); });
    edit_on_screen(screen, c, loaded, verdict);
    screen.pc.run();

    const codeplug::State& base = screen.before;
    codeplug::State imported = base;
    const auto refusals =
        cli::text::apply_text(edited_export(base, c), imported, cli::text::identity_of(base), {});
    if (c.why1.empty()) {
      EXPECT_FALSE(verdict.refused) << verdict.why1;
      EXPECT_TRUE(refusals.empty()) << refusals.front().text();
      EXPECT_NE(screen.rec(1), base.rdb[1]) << "the screen stored nothing";
      EXPECT_FALSE(screen.pc.shows("PRESS Y TO CONFIRM"));
      EXPECT_NE(imported.rdb[1], base.rdb[1]) << "the import stored nothing";
      EXPECT_EQ(imported.rdb[1], screen.pc.app->cp.rdb[1]);
    } else {
      EXPECT_TRUE(verdict.refused);
      EXPECT_EQ(verdict.why1, c.why1);
      EXPECT_EQ(verdict.why2, c.why2);
      ASSERT_EQ(refusals.size(), 1u);
      EXPECT_EQ(refusals[0].why, c.why2.empty() ? c.why1 : c.why1 + " " + c.why2);
    }
  }
}

}  // namespace
