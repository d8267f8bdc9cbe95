// The wire format, the scrambler and the identity texts.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "radio/radio_commands.hpp"
#include "sim/default_codeplug.hpp"
#include "wire/frame.hpp"
#include "wire/scrambler.hpp"

namespace fr = wire::frame;
namespace sc = wire::scrambler;

namespace {
// Turns frame characters into a string, so that tests can compare them with readable literals.
std::string text(const std::vector<uint8_t>& chars) {
  return std::string(chars.begin(), chars.end());
}
}  // namespace

// Five header bytes and the checksum make 6 bytes, or 12 nibble characters, plus the start
// character. A nibble n travels as 0x30 + n, so the checksum 0x100 - 0x23 = 0xDD appears as "==".
TEST(Frame, RequestWithoutDataIsThirteenCharactersAndSumsToZero) {
  auto bytes = fr::request_bytes(0x0023, 0, 0x0000, {});
  auto chars = fr::encode(fr::request_start, bytes);
  ASSERT_EQ(chars.size(), 13u);
  EXPECT_EQ(chars[0], 0x04);
  EXPECT_EQ(text(chars).substr(1), "0023000000==");  // checksum 0xDD
  // The start character is no nibble character, so it is skipped before decoding.
  auto decoded = fr::decode(std::span<const uint8_t>(chars).subspan(1));
  unsigned sum = 0;
  for (uint8_t b : decoded) sum += b;
  EXPECT_EQ(sum % 256, 0u);
}

// Nibbles above 9 run on past the digits in ASCII: 0xC becomes '<', 0xA ':' and 0xF '?'. Hence
// address 0x01C0 reads "01<0".
TEST(Frame, RequestLayoutAndNibbleCharacters) {
  std::vector<uint8_t> data = {0xAF, 0x10};
  auto chars = fr::encode(fr::request_start, fr::request_bytes(0x0079, 2, 0x01C0, data));
  EXPECT_EQ(chars.size(), 1 + 2 * (2u + 6));
  // opcode high, opcode, length, address high, address low, data, checksum
  std::string t = text(chars).substr(1);
  EXPECT_EQ(t.substr(0, 10), "00790201<0");
  EXPECT_EQ(t.substr(10, 2), ":?");  // 0xAF
  EXPECT_EQ(t.substr(12, 2), "10");
  // The bytes sum to 507, which is 251 modulo 256, so the checksum is 5. It sits at character 15,
  // after the start character and seven bytes of two characters.
  uint8_t ck = static_cast<uint8_t>(256 - (0x79 + 2 + 0x01 + 0xC0 + 0xAF + 0x10) % 256);
  EXPECT_EQ(fr::decode(std::span<const uint8_t>(chars).subspan(15)).at(0), ck);
}

// Character 0 is the start and 1 to 4 carry the opcode, which puts the length at 5 and 6. A frame
// has 1 + 2 * (length + 6) characters: 13 for no data, 47 for 17 bytes, 523 for the largest
// length, 255.
TEST(Frame, ResponseLengthComesFromCharactersFiveAndSix) {
  std::vector<uint8_t> data(17, 0x42);
  auto chars = fr::encode(fr::response_start, fr::request_bytes(0x0079, 17, 0x01C0, data));
  EXPECT_EQ(fr::data_length(chars[5], chars[6]), 17);
  EXPECT_EQ(chars.size(), fr::frame_chars(17));
  EXPECT_EQ(fr::frame_chars(0), 13u);
  EXPECT_EQ(fr::data_length('?', '?'), 255);
  EXPECT_EQ(fr::frame_chars(255), 523u);
}

TEST(Frame, DecodeAndChecksum) {
  std::vector<uint8_t> bytes = {0x00, 0x25, 0x00, 0x12, 0x34};
  auto chars = fr::encode(fr::response_start, bytes);
  auto back = fr::decode(std::span<const uint8_t>(chars).subspan(1));
  // Five bytes went in and six come out, because encode appends the checksum.
  ASSERT_EQ(back.size(), 6u);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), back.begin()));
  EXPECT_TRUE(fr::checksum_ok(back));
  // Changing 0x12 to 0x13 moves the sum by one, so it is no longer a multiple of 256.
  back[3] ^= 0x01;
  EXPECT_FALSE(fr::checksum_ok(back));
  EXPECT_EQ(fr::checksum(std::vector<uint8_t>{}), 0);
  // 0x80 + 0x80 is 256, which wraps to 0; the checksum must then be 0 as well.
  EXPECT_EQ(fr::checksum(std::vector<uint8_t>{0x80, 0x80}), 0);
  EXPECT_EQ(fr::checksum(std::vector<uint8_t>{0x01}), 0xFF);
}

TEST(Scrambler, EveryByteWithEveryKeyComesBack) {
  for (int k = 0; k < 256; ++k)
    for (int p = 0; p < 256; ++p) {
      auto x = sc::scramble(static_cast<uint8_t>(p), static_cast<uint8_t>(k));
      ASSERT_EQ(sc::descramble(x, static_cast<uint8_t>(k)), p) << "key " << k;
    }
}

// Byte 0 of the chain is the key and the rest is data, so back is one byte shorter than x. Keys
// run from 1 to 246, which leaves key + 1 within a byte.
TEST(Scrambler, ChainWithTheWrongKeyIsWrongFromTheFirstByte) {
  std::vector<uint8_t> plain = {'4', '7', '3', 'C', 'F', 'R', 0, 0, 5};
  for (int key = 1; key < 251; key += 7) {
    std::vector<uint8_t> x = {static_cast<uint8_t>(key)};
    x.insert(x.end(), plain.begin(), plain.end());
    sc::scramble_chain(x);
    std::vector<uint8_t> back(plain.size());
    sc::descramble_chain(x, back);
    EXPECT_EQ(back, plain);
    // Only the key is altered after scrambling; the data bytes stay as they were.
    x[0] = static_cast<uint8_t>(key + 1);
    sc::descramble_chain(x, back);
    EXPECT_NE(back[0], plain[0]) << "key " << key;
  }
}

// next_key advances the seed it is given. With 250 draws and 250 different values, no key repeats
// within the cycle.
TEST(Scrambler, KeysNeverStickAndConsecutiveKeysDiffer) {
  uint8_t seed = sc::key_start;
  std::set<uint8_t> seen;
  uint8_t prev = seed;
  for (int i = 0; i < 250; ++i) {
    uint8_t k = sc::next_key(seed);
    EXPECT_NE(k, 0);
    EXPECT_NE(k, prev);
    seen.insert(k);
    prev = k;
  }
  EXPECT_EQ(seen.size(), 250u);  // the full cycle of non-zero states
  // The state is set by hand here, and even from these values the next key must not be 0.
  for (uint8_t bad : {uint8_t{0}, uint8_t{251}}) {
    seed = bad;
    EXPECT_NE(sc::next_key(seed), 0) << "from state " << int{bad};
  }
}

TEST(IdentityTexts, ModelCodes) {
  // Written out by hand on purpose: a new model asks for its row here, and the list is
  // never read past its end.
  const char* want[] = {"????????????", "R40TLG2260_V", "R40TSH2260_V", "R40TNG2260_V",
                        "R40TNE2260_V", "R40TSE2260_V", "R40TSY2260_V", "R40TNR2260_V"};
  // One row more than there are models, because row 0 is the text for code 0, which is no model.
  ASSERT_EQ(std::size(want), static_cast<std::size_t>(codeplug::model_count) + 1)
      << "a row here for each model of the table";
  for (int code = 0; code < static_cast<int>(std::size(want)); ++code)
    EXPECT_EQ(codeplug::model_text_of_code(code), want[code]) << code;
  EXPECT_EQ(codeplug::model_text_of_code(codeplug::model_count + 1), "????????????");
  EXPECT_EQ(codeplug::model_text_of_code(0xFF), "????????????");
}

// The simulated radio keeps its own copies; they must not drift from the
// program's tables.
TEST(IdentityTexts, SimulatedRadioAgreesWithTheModelTable) {
  // The loop walks the program's table only, so the equal count is what catches an extra model on
  // the simulator's side.
  ASSERT_EQ(sim::model_count, codeplug::model_count);
  for (const codeplug::Model& m : codeplug::models) {
    const sim::FactoryModel* f = sim::factory_model(m.code);
    ASSERT_NE(f, nullptr) << m.code;
    EXPECT_EQ(f->number, m.number) << m.code;
    EXPECT_EQ(f->systems, m.systems) << m.code;
    EXPECT_EQ(f->switch_block, m.switch_block) << m.code;
  }
  EXPECT_EQ(sim::tracking_text, codeplug::layout::tracking_text);
  EXPECT_EQ(sim::tracking_bytes, codeplug::layout::tracking_bytes);
}

// Other bytes become blanks in place and are not dropped, so the text keeps its 14 characters.
TEST(IdentityTexts, SerialKeepsLettersAndDigitsOnly) {
  const uint8_t bytes[14] = {'A', 'B', '-', '1', '2', '3', 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(radio::serial_of_bytes(bytes), "AB 123        ");
  // These are the ASCII neighbours of the accepted ranges, such as '/' before '0' and '[' after
  // 'Z'. 0xC1 is 'A' with the top bit set and must not pass as a letter.
  const uint8_t mixed[14] = {'z', '9', ' ', 0x7F, 0xC1, '0', 'Q',
                             '/', ':', '@', '[',  '`',  '{', 'a'};
  EXPECT_EQ(radio::serial_of_bytes(mixed), "z9   0Q      a");
}
