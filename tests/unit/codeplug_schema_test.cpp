// The schema's codecs against the texts the trunking screens show: a table
// of record values and their texts for every kind of value, the typed
// rules with the screens' rejection texts, and every key's text read back.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "codeplug/schema.hpp"
#include "codeplug_fixture.hpp"
#include "sim/default_codeplug.hpp"

using namespace codeplug;
namespace schema = codeplug::schema;

namespace {

// Builds a fresh State from the default codeplug of one model and returns it by value, so a test
// can change its State without touching another test's.
State loaded(int model) {
  State cp;
  codeplug_fixture::load(cp, sim::default_codeplug(model));
  return cp;
}

// Each case changes a loaded State directly, bypassing the typed rules, and then reads the key's
// text. That is how values no screen would accept, such as a size code of 11, can be shown to give
// question marks.
TEST(Schema, TextsOfRecordValues) {
  struct Case {
    int model;
    // Takes the State as well as the record because some texts depend on values outside the
    // record, such as call_alert_encode, or need mark_not_in_use. The record passed in is a
    // reference into that same State.
    std::function<void(State&, sys_rec&)> set;
    const char* key;
    const char* text;
  };
  // Channel numbers count steps of 0.0250 from a base set by the channel type. With type 0,
  // channel 0 is 851.0125, channel 5 is 851.0125 + 0.1250 = 851.1375, and channel 759 is 851.0125
  // + 18.9750 = 869.9875. Type 1 starts at 851.0000. Size codes count from A as 0, so 16 is Q,
  // while 11 and 13 would be L and N, which are not in the list. A call alert ID of 1234567 keeps
  // its last six digits.
  const Case cases[] = {
      {5, [](State&, sys_rec& r) { r.system_id = 0x2A07; }, "system_id", "2A07"},
      {5, [](State&, sys_rec& r) { r.size_code = 16; }, "size_code", "Q"},
      {5, [](State&, sys_rec& r) { r.size_code = 11; }, "size_code", "?"},
      {5, [](State& cp, sys_rec&) { mark_not_in_use(cp, 1); }, "size_code", "?"},
      {5, [](State& cp, sys_rec&) { mark_not_in_use(cp, 1); }, "valid_system", "N"},
      {5, [](State&, sys_rec& r) { r.fleet_id = 0x25; }, "fleet", "025"},
      {5, [](State&, sys_rec& r) { r.indiv_id = 0x11; }, "individ_id", "011"},
      {5, [](State&, sys_rec& r) { r.univ_system = 0; }, "univ_sys_id", "CUR-SYS"},
      {5, [](State&, sys_rec& r) { r.univ_system = 3; }, "univ_sys_id", "SYS #3 "},
      {5, [](State&, sys_rec& r) { r.univ_system = 9; }, "univ_sys_id", "???????"},
      {5, [](State&, sys_rec& r) { r.call_alert_id = 17; }, "call_alert_id", "000017"},
      {5, [](State&, sys_rec& r) { r.call_alert_id = 1234567; }, "call_alert_id", "234567"},
      {5, [](State&, sys_rec& r) { r.talk_permit = 1; }, "talk_permit", "TONE  "},
      {5, [](State&, sys_rec& r) { r.talk_permit = 0; }, "talk_permit", "??????"},
      {5, [](State&, sys_rec& r) { r.channel_type = 1; }, "channel_type", "SPLINTER"},
      {5, [](State&, sys_rec& r) { r.trunking_type = 2, r.ptt_id = 0; }, "trunking_type",
       "TRANS  "},
      {5, [](State&, sys_rec& r) { r.trunking_type = 1, r.ptt_id = 1; }, "trunking_type",
       "PTT ID "},
      {6, [](State&, sys_rec& r) { r.trunking_type = 1, r.ptt_id = 1; }, "trunking_type",
       "???????"},
      {5, [](State&, sys_rec& r) { r.trunking_type = 2, r.ptt_id = 1; }, "trunking_type",
       "???????"},
      {5, [](State&, sys_rec& r) { r.max_channels = 20; }, "20_channels", "Y"},
      {5, [](State&, sys_rec& r) { r.max_channels = 7; }, "20_channels", "?"},
      {5, [](State&, sys_rec& r) { r.timeout_timer = 30; }, "timeout_timer", "30"},
      {5, [](State&, sys_rec& r) { r.timeout_timer = 1000; }, "timeout_timer", "?"},
      {5, [](State&, sys_rec& r) { r.connect_tone = 9; }, "connect_tone_hz", "1"},
      {5, [](State&, sys_rec& r) { r.connect_tone = 0; }, "connect_tone_freq", "(105.88)"},
      {5, [](State&, sys_rec& r) { r.connect_tone = 1; }, "connect_tone_freq", "( 76.60)"},
      {5, [](State&, sys_rec& r) { r.call_alert = 3; }, "call_alert_dec", "Y"},
      {5, [](State&, sys_rec& r) { r.call_alert = 5; }, "call_alert_dec", "?"},
      {2, [](State& cp, sys_rec& r) { r.call_alert = 2, cp.call_alert_encode = 0; },
       "call_alert_enc", "N"},
      {2, [](State& cp, sys_rec& r) { r.call_alert = 2, cp.call_alert_encode = 1; },
       "call_alert_enc", "Y"},
      {5, [](State&, sys_rec& r) { r.phone = 3; }, "phone_enable", "?"},
      {5, [](State&, sys_rec& r) { r.control_chan[1] = 0, r.channel_type = 0; }, "control_chan_1",
       "851.0125"},
      {5, [](State&, sys_rec& r) { r.control_chan[2] = 0, r.channel_type = 1; }, "control_chan_2",
       "851.0000"},
      {5, [](State&, sys_rec& r) { r.control_chan[3] = 759, r.channel_type = 0; }, "control_chan_3",
       "869.9875"},
      {5, [](State&, sys_rec& r) { r.control_chan[4] = 5, r.channel_type = 2; }, "control_chan_4",
       "????????"},
      {5, [](State&, sys_rec& r) { r.fast_access = 3; }, "fast_access", "INIT_RX "},
      {5, [](State&, sys_rec& r) { r.fast_access = 0; }, "fast_access", "????????"},
      {5, [](State&, sys_rec& r) { r.dyn_regroup = 2; }, "dynamic_regroup", "Y"},
      {5, [](State&, sys_rec& r) { r.failsoft_type = 2; }, "failsoft", "BY SUBFLEET"},
      {6, [](State&, sys_rec& r) { r.failsoft_type = 2; }, "failsoft", "???????????"},
      {5, [](State&, sys_rec& r) { r.failsoft_sub_chan[1] = 5, r.subfleet[1] = 2; },
       "failsoft_subfleet_chan_a", "851.1375"},
      {5, [](State&, sys_rec& r) { r.failsoft_sub_chan[2] = 5, r.subfleet[2] = disabled; },
       "failsoft_subfleet_chan_b", "DISABLED"},
      {5, [](State&, sys_rec& r) { r.subfleet[1] = 0; }, "subfleet_a", "FLEETWIDE"},
      {5, [](State&, sys_rec& r) { r.subfleet[1] = disabled, r.dyn_regroup = 1; }, "subfleet_a",
       "DYNAMIC  "},
      {6, [](State&, sys_rec& r) { r.subfleet[1] = disabled, r.dyn_regroup = 1; }, "subfleet_a",
       "DISABLED "},
      {5, [](State&, sys_rec& r) { r.subfleet[1] = 5, r.size_code = 0; }, "subfleet_a",
       "?????????"},
      {3, [](State&, sys_rec& r) { r.subfleet[3] = 2, r.size_code = 1; }, "subfleet_a",
       "2        "},
      {1, [](State&, sys_rec& r) { r.subfleet[1] = 3, r.size_code = 1; }, "subfleet_number_is",
       "3        "},
      {5, [](State&, sys_rec& r) { r.emg_call = 1, r.emg_tactical = 1; }, "emrg_type", "TACT   "},
      {5, [](State&, sys_rec& r) { r.emg_call = 0, r.emg_alarm = 0; }, "emrg_type", "NONE   "},
      {5, [](State&, sys_rec& r) { r.emg_alarm = 1, r.emg_alarm_silent = 0; }, "emrg_alarm",
       "NON-SILENT"},
      {5, [](State&, sys_rec& r) { r.emg_ptt_id = 1, r.trunking_type = 2; }, "emrg_ptt_id_enable",
       "N"},
      {5, [](State&, sys_rec& r) { r.emg_ptt_id = 0, r.trunking_type = 0; }, "emrg_ptt_id_enable",
       "?"},
      {5, [](State&, sys_rec& r) { r.emg_retries = 0; }, "emrg_retry_ctr", "UNLIMITED"},
      {5, [](State&, sys_rec& r) { r.emg_retries = 12; }, "emrg_retry_ctr", "?????????"},
      {5, [](State&, sys_rec& r) { r.emg_subfleet = disabled; }, "emrg_default_subfleet",
       "DISABLED "},
      {5, [](State&, sys_rec& r) { r.emg_subfleet = 20; }, "emrg_default_subfleet", "?????????"},
      {5, [](State&, sys_rec& r) { r.emg_size_code = 13; }, "emrg_default_size_code", "?"},
  };
  for (const Case& c : cases) {
    // Loaded anew for each case, so that a changed subfleet or trunking type can't leak into the
    // texts of later cases.
    State cp = loaded(c.model);
    // Record 1 has to match the system number given to text below, since rdb is indexed by the
    // system number itself.
    c.set(cp, cp.rdb[1]);
    EXPECT_EQ(schema::row(c.key).text({&cp, 1}), c.text) << c.key << " model " << c.model;
  }
}

// The rules are run through check, which answers with a Verdict. The kept text is taken from that
// Verdict and not read back from the record, so one prepared State serves all cases.
TEST(Schema, TypedRulesGiveTheScreensTexts) {
  struct Case {
    const char* key;
    const char* typed;
    // The text after tidying, which may differ from what was typed: " 07" becomes "7", "QX"
    // becomes "Q" and "SYS #2" gains its padding space.
    const char* kept;  // nullptr: refused
    // The two lines of the rejection text. Both are empty when the text is accepted, and the
    // second may be empty on a refusal too, as for "851.0200".
    const char* why1;
    const char* why2;
  };
  // A frequency typed in the lower band is raised by 45: 810.0125 is kept as 855.0125. 805.0 is
  // refused for its range, as even 850.0 lies below 851.0125. 851.0200 is within the range but
  // only 0.0075 above the first channel, so it misses the 0.0250 spacing. In "0B42" the digits are
  // all hex, but the third is above 3, which gives a different text from the one for "0G32".
  const Case cases[] = {
      {"system_id", "0B32", "0B32", "", ""},
      {"system_id", "0B42", nullptr, "THE THIRD HEX DIGIT SHOULD BE", "ONE OF 0 .. 3  "},
      {"system_id", "0G32", nullptr, "SYSTEM ID SHOULD BE A 4 DIGIT", "HEX NUMBER"},
      {"size_code", "L", nullptr, "SIZE CODE SHOULD BE ONE OF", "A .. K OR M OR O OR Q"},
      {"size_code", " q ", nullptr, "SIZE CODE SHOULD BE ONE OF", "A .. K OR M OR O OR Q"},
      {"size_code", "QX", "Q", "", ""},
      {"fleet", "7X0", nullptr, "FIELD SHOULD BE A 3 DIGIT", "HEX NUMBER"},
      {"individ_id", " 0F1 ", "0F1", "", ""},
      {"timeout_timer", "256", nullptr, "FIELD SHOULD BE ONE OF", "0 .. 255"},
      {"timeout_timer", " 07", "7", "", ""},
      {"control_chan_1", "810.0125", "855.0125", "", ""},
      {"control_chan_1", "805.0", nullptr, "THE RANGE IS 851.0125 .. 869.9875",
       "WITH A SPACING OF 0.0250"},
      {"control_chan_1", "851.0200", nullptr, "THE SPACING SHOULD BE 0.0250", ""},
      {"control_chan_1", "ABC", nullptr, "FIELD SHOULD BE A NUMBER", ""},
      {"failsoft_channel", "DISABLED", nullptr, "FIELD SHOULD BE A NUMBER or", "\"DISABLED\""},
      {"failsoft_subfleet_chan_f", "851.0125", nullptr, "The Subfleet is disabled!",
       "Cannot be edited ."},
      {"failsoft_subfleet_chan_a", "DISABLED", "DISABLED", "", ""},
      {"emrg_default_fleet", "12", nullptr, "FIELD SHOULD BE A 3 DIGIT", "HEX NUMBER"},
      {"emrg_ptt_id_enable", "Y", nullptr, "Trunking Type should be MESSAGE ",
       "or PTT ID to enable this field"},
      {"univ_sys_id", "SYS #2", "SYS #2 ", "", ""},
      {"talk_permit", "LOUD", nullptr, "FIELD SHOULD BE ONE OF", "TONE, SILENT"},
  };
  State cp = loaded(5);
  sys_rec& r = cp.rdb[1];
  // Channel type 0 fixes the range the control channel cases expect, 851.0125 to 869.9875.
  r.channel_type = 0;
  // Subfleet index 1 goes with failsoft channel a and index 6 with channel f. The first must be
  // enabled and the second disabled, or the two failsoft subfleet cases would not get their
  // different answers.
  r.subfleet[1] = 2;
  r.subfleet[6] = disabled;
  // With trunking type 2 the emergency PTT ID can't be enabled, which is what the "Y" case relies
  // on.
  r.trunking_type = 2;
  for (const Case& c : cases) {
    const schema::Verdict v = schema::row(c.key).check({&cp, 1}, c.typed);
    EXPECT_EQ(v.accepted, c.kept != nullptr) << c.key << " " << c.typed;
    // A refused case has a null kept, which must not be compared as a string.
    if (c.kept) {
      EXPECT_EQ(v.text, c.kept) << c.key;
    }
    // Checked for accepted texts as well, where both lines have to be empty.
    EXPECT_EQ(v.why1, c.why1) << c.key << " " << c.typed;
    EXPECT_EQ(v.why2, c.why2) << c.key << " " << c.typed;
  }
}

// Every value that takes a text takes back the text it shows, on every
// system of every factory codeplug, and every text of its list stays as
// shown once stored.  Not the two whose text also follows other values
// (the emergency type the call and alarm enables, the emergency PTT ID the
// trunking type): like every value they are stored only when their text
// changes.
TEST(Schema, EveryKeyTakesBackItsOwnTexts) {
  for (int model = 1; model <= sim::model_count; ++model) {
    const State base = loaded(model);
    for (int n = 1; n <= 6; ++n) {
      for (const schema::Row& row : schema::system_rows()) {
        if (!row.store || row.key == "emrg_type" || row.key == "emrg_ptt_id_enable") continue;
        State cp = base;
        const schema::SysRef v{&cp, n};
        row.store(v, row.text(v));
        EXPECT_EQ(cp.rdb[n], base.rdb[n]) << row.key << " model " << model << " system " << n;
        const schema::Choices* list = row.choices_for ? row.choices_for(v) : row.choices;
        if (!list || (row.shown && !row.shown(v))) continue;
        for (const schema::Choice& c : list->items) {
          State edited = base;
          const schema::SysRef e{&edited, n};
          row.store(e, c.text);
          EXPECT_EQ(row.text(e), c.text) << row.key << " model " << model << " system " << n;
        }
      }
    }
  }
}

TEST(Schema, KeysAreTheLabelsInLowerCaseAndUnique) {
  std::set<std::string> keys;
  for (const schema::Row& row : schema::system_rows()) {
    // insert reports false in second for a repeated entry. The section key is put in front, so
    // uniqueness is required within a section, not across them.
    EXPECT_TRUE(keys.insert(std::string(schema::section_key(row.section)) + "." + row.key).second)
        << row.key;
    // Rows without a label are exempt from having their key derived from their name.
    if (!row.label.empty()) {
      EXPECT_EQ(row.key, schema::key_of(row.name));
    }
  }
  for (const char* k : {"system_id", "fleet", "individ_id", "control_chan_1", "connect_tone_hz",
                        "20_channels", "subfleet_a", "emrg_default_indiv_id"})
    EXPECT_NE(schema::find_row(k), nullptr) << k;
  // Letters go to lower case, the space and the opening bracket become underscores, and the
  // closing bracket and dots at the end leave nothing behind.
  EXPECT_EQ(schema::key_of("CONNECT TONE(Hz).."), "connect_tone_hz");
}

}  // namespace

namespace {

// A new system as the general screen fills it when it is made valid.
TEST(Schema, DefaultsOfANewSystem) {
  const State cp = loaded(5);
  // These texts carry no padding: the trunking type is "TRANS" here, while the first table expects
  // "TRANS  " from a row's text.
  const std::pair<const char*, const char*> want[] = {
      {"system_id", "0000"},
      {"size_code", "A"},
      {"fleet", "000"},
      {"individ_id", "000"},
      {"univ_sys_id", "CUR-SYS"},
      {"call_alert_id", "000000"},
      {"talk_permit", "SILENT"},
      {"channel_type", "STANDARD"},
      {"control_chan_1", "851.0125"},
      {"trunking_type", "TRANS"},
      {"20_channels", "N"},
      {"timeout_timer", "0"},
      {"connect_tone_hz", "0"},
      {"call_alert_dec", "N"},
      {"phone_enable", "N"},
      {"fast_access", "DISABLED"},
      {"dynamic_regroup", "N"},
      {"failsoft", "NONE"},
      {"subfleet_a", "DISABLED"},
      {"failsoft_subfleet_chan_a", "DISABLED"},
      {"emrg_type", "NONE"},
      {"emrg_retry_ctr", "1"},
      {"emrg_default_size_code", "A"},
      {"emrg_default_subfleet", "DISABLED"},
  };
  // Asks for the defaults of system 3 on a const State, so the texts are obtained without filling
  // in the system.
  for (const auto& [key, text] : want)
    EXPECT_EQ(schema::default_text(schema::row(key), cp, 3), text) << key;
}

}  // namespace
