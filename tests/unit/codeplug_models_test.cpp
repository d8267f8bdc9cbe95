// The model table and the fleet map rule.
#include <gtest/gtest.h>

#include <utility>

#include "codeplug/fleetmap.hpp"
#include "codeplug/models.hpp"

using namespace codeplug;

// Code and index are separate numberings: code 2 has index 3, and code 4 has index 5. Mixing them
// up would pick another model's rules without an error, so the lookup is checked both from code to
// text and from text to table entry.
TEST(Models, CodesIndexesAndClasses) {
  struct Case {
    int code;
    const char* number;
    int index, model_class, systems;
  };
  const Case cases[] = {
      {1, "R40TLG2260_V", 0, 0, 1}, {2, "R40TSH2260_V", 3, 0, 6}, {3, "R40TNG2260_V", 1, 0, 2},
      {4, "R40TNE2260_V", 5, 1, 3}, {5, "R40TSE2260_V", 6, 1, 3}, {6, "R40TSY2260_V", 4, 0, 3},
      {7, "R40TNR2260_V", 2, 0, 2},  // code 7 is not the seventh of an alphabetical list
  };
  for (const Case& c : cases) {
    EXPECT_EQ(model_text_of_code(c.code), c.number);
    const Model* m = find_model(c.number);
    // Has to be an ASSERT: the lines below dereference m.
    ASSERT_NE(m, nullptr) << c.number;
    EXPECT_EQ(m->code, c.code);
    EXPECT_EQ(model_index_of(c.number), c.index) << c.number;
    EXPECT_EQ(model_class_of(c.number), c.model_class) << c.number;
    EXPECT_EQ(m->systems, c.systems) << c.number;
  }
  for (int code : {0, 8, 255, -1}) EXPECT_EQ(model_text_of_code(code), "????????????") << code;
}

// The match is exact, so a missing last character, a trailing space or lower case makes the model
// unknown. Unknown is no error but a value of its own: index 7, class 4 and no phone feature,
// though three known models have one.
TEST(Models, UnknownTextsAreComparedWhole) {
  for (const char* t : {"????????????", "", "R40TSE2260_", "R40TSE2260_V ", "r40tse2260_v"}) {
    EXPECT_EQ(find_model(t), nullptr) << t;
    EXPECT_EQ(model_index_of(t), 7) << t;
    EXPECT_EQ(model_class_of(t), 4) << t;
    EXPECT_FALSE(has_feature(t, Feature::phone)) << t;
  }
}

TEST(Models, FeaturesByModel) {
  struct Case {
    Feature f;
    const char* models;  // model letters in the order LG SH NG NE SE SY NR
  };
  // One row per feature: 1 where the model has it.
  // clang-format off
  const Case cases[] = {
      {Feature::emergency_screen, "0001100"},  {Feature::failsoft_by_subfleet, "0001100"},
      {Feature::ptt_id_trunking, "0001100"},   {Feature::dyn_regroup, "0001100"},
      {Feature::phone, "0100101"},             {Feature::call_alert_enc, "0100000"},
      {Feature::file_part_b_checked, "0001100"}, {Feature::tx_data_apart, "1110011"},
      {Feature::emg_address_check, "0001100"}, {Feature::single_subfleet, "1000000"},
      {Feature::full_service_legends, "0001100"}, {Feature::reads_unknown_v1, "0000010"},
      {Feature::reads_unknown, "0000100"},
  };
  // clang-format on
  const char* numbers[] = {"R40TLG2260_V", "R40TSH2260_V", "R40TNG2260_V", "R40TNE2260_V",
                           "R40TSE2260_V", "R40TSY2260_V", "R40TNR2260_V"};
  ASSERT_EQ(models.size(), std::size(numbers));
  for (const Case& c : cases)
    for (std::size_t i = 0; i < std::size(numbers); ++i)
      EXPECT_EQ(has_feature(numbers[i], c.f), c.models[i] == '1')
          << numbers[i] << " feature " << int(c.f);
}

TEST(Models, UnknownModelsAreReadAsTheLikeliestOne) {
  EXPECT_EQ(stand_in_model(" 1.0 ").number, "R40TSY2260_V");
  for (const char* v : {"P2.0 ", " 2.0 ", "", "?????"})
    EXPECT_EQ(stand_in_model(v).number, "R40TSE2260_V") << v;
}

// Place i holds the entry shown for switch letter i, and 0 means the letter has none. For
// R40TNG2260_V the first letter shows entry 3, the second entry 1 and the third entry 2.
// R40TSH2260_V has no letter for entry 2, whose slot code is 0.
TEST(Models, SwitchLettersShowTheirEntries) {
  EXPECT_EQ(find_model("R40TNG2260_V")->letter_entries, (std::array<uint8_t, 6>{3, 1, 2, 0, 0, 0}));
  EXPECT_EQ(find_model("R40TSH2260_V")->letter_entries, (std::array<uint8_t, 6>{3, 1, 0, 0, 0, 0}));
  EXPECT_EQ(find_model("R40TLG2260_V")->letter_entries, (std::array<uint8_t, 6>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(find_model("R40TSY2260_V")->letter_entries, (std::array<uint8_t, 6>{1, 2, 3, 4, 5, 6}));
}

// The first fleet digit is the block, the other two the fleet within it; the size code limits both
// and the individual ID. Under A, "77F" with 0x00F is the largest that fits: fleet 0x80,
// individual 0x10 or block 8 fails. M takes even blocks up to 6, O accepts block 4 but not 2, and
// Q needs block 0.
TEST(FleetMap, RuleByTable) {
  struct Case {
    const char* fleet;
    char size;
    int indiv;
    FleetMap want;
  };
  const auto ok = FleetMap::consistent;
  const auto bad = FleetMap::inconsistent;
  // L, N and P have no fields, so they get this result instead of inconsistent, as do a lower-case
  // letter and the '?' that size_code_letter returns for a code outside 0 to 16.
  const auto invalid = FleetMap::invalid_size_code;
  // clang-format off
  const Case cases[] = {
      {"77F", 'A', 0x00F, ok},  {"780", 'A', 0x00F, bad}, {"77F", 'A', 0x010, bad}, {"87F", 'A', 0x000, bad},
      {"70F", 'B', 0x03F, ok},  {"71F", 'B', 0x000, bad}, {"70F", 'B', 0x040, bad},
      {"707", 'C', 0x07F, ok},  {"708", 'C', 0x000, bad},
      {"700", 'D', 0x1FF, ok},  {"701", 'D', 0x000, bad}, {"700", 'D', 0x200, bad},
      {"73F", 'E', 0x01F, ok},  {"74F", 'E', 0x000, bad}, {"73F", 'E', 0x020, bad},
      {"71F", 'F', 0x01F, ok},  {"72F", 'F', 0x000, bad},
      {"71F", 'G', 0x03F, ok},  {"71F", 'G', 0x040, bad},
      {"70F", 'H', 0x07F, ok},  {"70F", 'H', 0x080, bad},
      {"707", 'I', 0x0FF, ok},  {"70A", 'I', 0x000, bad},
      {"703", 'J', 0x0FF, ok},  {"704", 'J', 0x000, bad},
      {"701", 'K', 0x0FF, ok},  {"702", 'K', 0x000, bad}, {"701", 'K', 0x100, bad},
      {"600", 'M', 0x3FF, ok},  {"200", 'M', 0x000, ok},  {"300", 'M', 0x000, bad}, {"600", 'M', 0x400, bad},
      {"400", 'O', 0x7FF, ok},  {"200", 'O', 0x000, bad}, {"400", 'O', 0x800, bad},
      {"000", 'Q', 0xFFF, ok},  {"100", 'Q', 0x000, bad}, {"001", 'Q', 0x000, bad},
      {"000", 'L', 0, invalid}, {"000", 'N', 0, invalid}, {"000", 'P', 0, invalid}, {"000", '?', 0, invalid},
      {"000", 'a', 0, invalid},
      // Not three hexadecimal digits: never consistent.
      {" 00", 'A', 0, bad},     {"00", 'A', 0, bad},      {"0000", 'Q', 0, bad},  {"00g", 'A', 0, bad},
      {"000", 'A', -1, bad},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(check_fleet_map(c.fleet, c.size, c.indiv), c.want)
        << c.fleet << " " << c.size << " " << c.indiv;
}

// fleet_text pads to three digits but does not cut: 0x1000 gives four characters, which
// check_fleet_map rejects by length. Database values that are out of range thus end as a failed
// rule, not as a shorter number that might pass.
TEST(FleetMap, DatabaseValuesAsTheRuleReadsThem) {
  EXPECT_EQ(fleet_text(0x001), "001");
  EXPECT_EQ(fleet_text(0x77F), "77F");
  EXPECT_EQ(fleet_text(0x1000), "1000");  // too wide: fails the rule
  EXPECT_EQ(check_fleet_map(fleet_text(-1), 'A', 0), FleetMap::inconsistent);
  EXPECT_EQ(size_code_letter(0), 'A');
  EXPECT_EQ(size_code_letter(11), 'L');
  EXPECT_EQ(size_code_letter(16), 'Q');
  EXPECT_EQ(size_code_letter(17), '?');
  EXPECT_EQ(size_code_letter(-1), '?');
}

// The words of the export's comments: each digit's values as a technician reads them.
TEST(FleetMap, DigitsInWords) {
  const std::pair<char, const char*> cases[] = {
      {'B', "1st 0 .. 7, 2nd 0, 3rd 0 .. F"},
      {'M', "1st 0, 2, 4, 6, 2nd 0, 3rd 0"},
      {'O', "1st 0, 4, 2nd 0, 3rd 0"},
      {'Q', "1st 0, 2nd 0, 3rd 0"},
      {'L', ""},
  };
  for (const auto& [letter, words] : cases) EXPECT_EQ(fleet_digits_text(letter), words) << letter;
}
