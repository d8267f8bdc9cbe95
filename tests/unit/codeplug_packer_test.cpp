// Field packing: unit ID words, call alert IDs, channels, subfleets,
// softpots, unpack and pack of whole images.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug_fixture.hpp"
#include "sim/default_codeplug.hpp"

using namespace codeplug;
namespace L = codeplug::layout;
using codeplug_fixture::load;
using codeplug_fixture::make_image;
using codeplug_fixture::Source;

namespace {

// Byte n of system block s.
uint8_t& sys_byte(Image& img, int s, int off) { return img[L::system_block_at(s) + off]; }

// Decoded state of an image loaded as a file (or from a radio with the given
// software version).
State loaded(const Image& img, Source src = {}) {
  State cp;
  load(cp, img, src);
  return cp;
}

}  // namespace

TEST(UnitIdWord, EverySizeCodePlacesItsFieldsWhereTheTableSays) {
  struct Masks {
    char letter;
    uint16_t block, fleet, subfleet, indiv;
  };
  // clang-format off
  const Masks table[] = {
      {'A', 0xE000, 0x1FC0, 0x0030, 0x000F}, {'B', 0xE000, 0x1E00, 0x01C0, 0x003F},
      {'C', 0xE000, 0x1C00, 0x0380, 0x007F}, {'D', 0xE000, 0x0000, 0x1E00, 0x01FF},
      {'E', 0xE000, 0x1F80, 0x0060, 0x001F}, {'F', 0xE000, 0x1F00, 0x00E0, 0x001F},
      {'G', 0xE000, 0x1F00, 0x00C0, 0x003F}, {'H', 0xE000, 0x1E00, 0x0180, 0x007F},
      {'I', 0xE000, 0x1C00, 0x0300, 0x00FF}, {'J', 0xE000, 0x1800, 0x0700, 0x00FF},
      {'K', 0xE000, 0x1000, 0x0F00, 0x00FF}, {'L', 0, 0, 0, 0},
      {'M', 0xC000, 0x0000, 0x3C00, 0x03FF}, {'N', 0, 0, 0, 0},
      {'O', 0x8000, 0x0000, 0x7800, 0x07FF}, {'P', 0, 0, 0, 0},
      {'Q', 0x0000, 0x0000, 0xF000, 0x0FFF},
  };
  // clang-format on
  for (int c = 0; c < 17; ++c) {
    const Masks& m = table[c];
    SCOPED_TRACE(m.letter);
    EXPECT_EQ(size_codes[static_cast<std::size_t>(c)].letter, m.letter);
    // Every field filled with ones lands exactly on its bits and nowhere else.
    EXPECT_EQ(encode_unit_id(c, 0x700, 0, 0), m.block);
    EXPECT_EQ(encode_unit_id(c, 0x0FF, 0, 0), m.fleet);
    EXPECT_EQ(encode_unit_id(c, 0, 0, 0xF), m.subfleet);
    EXPECT_EQ(encode_unit_id(c, 0, 0xFFF, 0), m.indiv);
    // Decoding takes each field back out of a word of all ones.
    const UnitId id = decode_unit_id(c, 0xFFFF);
    EXPECT_EQ(encode_unit_id(c, id.fleet_id, id.indiv_id, id.subfleet),
              m.block | m.fleet | m.subfleet | m.indiv);
  }
}

TEST(UnitIdWord, BlocksOfMAndOAreScaled) {
  // M: block bits 11 are block 6; O: bit 15 is block 4.
  EXPECT_EQ(decode_unit_id(12, 0xC000).fleet_id, 0x600);
  EXPECT_EQ(decode_unit_id(14, 0x8000).fleet_id, 0x400);
  EXPECT_EQ(encode_unit_id(12, 0x600, 0), 0xC000);
  EXPECT_EQ(encode_unit_id(12, 0x200, 0), 0x4000);
  EXPECT_EQ(encode_unit_id(14, 0x400, 0), 0x8000);
  // Block 5 under A, fleet 0x55, subfleet 2, individual 0xA.
  EXPECT_EQ(encode_unit_id(0, 0x555, 0xA, 2), 0xB56A);
  const UnitId id = decode_unit_id(0, 0xB56A);
  EXPECT_EQ(id.fleet_id, 0x555);
  EXPECT_EQ(id.subfleet, 2);
  EXPECT_EQ(id.indiv_id, 0xA);
}

TEST(UnitIdWord, SizeCodesWithoutFieldsDecodeAsZeroAndEncodeNothing) {
  for (int c : {11, 13, 15, 17, 31, -1}) {
    const UnitId id = decode_unit_id(c, 0xFFFF);
    EXPECT_EQ(id.fleet_id, 0) << c;
    EXPECT_EQ(id.indiv_id, 0) << c;
    EXPECT_EQ(id.subfleet, 0) << c;
    EXPECT_EQ(encode_unit_id(c, 0x7FF, 0xFFF, 15), 0) << c;
    EXPECT_EQ(call_alert_of(c, 0xFFFF), 0) << c;
  }
}

TEST(UnitIdWord, ValuesTooWideForTheirFieldDoNotSpillIntoTheNext) {
  // Individual ID 0x1F under A has 4 bits: the fifth must not reach the subfleet.
  EXPECT_EQ(encode_unit_id(0, 0, 0x1F), 0x000F);
  EXPECT_EQ(encode_unit_id(0, 0x080, 0), 0x0000);  // fleet 0x80 needs 8 bits, A has 7
}

TEST(CallAlertId, FromSizeCodeAndWord) {
  struct Case {
    int size_code;
    uint16_t word;
    int32_t id;
  };
  const Case cases[] = {
      {16, encode_unit_id(16, 0x000, 0xFFF), 266239},  // Q, FFF
      {0, encode_unit_id(0, 0x001, 0x001), 17},        // A, 001, 001
      {0, 0x0041, 17},
      {0, 0x0071, 17},                            // the subfleet bits do not count
      {3, 0x3FFF, 3 * 16384 + (1 << 9) + 0x1FF},  // D: block 1, subfleet 15, individual 1FF
      {12, 0xFFFF, 12 * 16384 + 0x0FFF},          // M: block and individual close up
  };
  for (const Case& c : cases)
    EXPECT_EQ(call_alert_of(c.size_code, c.word), c.id) << c.size_code << " " << c.word;
  EXPECT_EQ(encode_unit_id(0, 0x001, 0x001), 0x0041);
}

TEST(Channels, TenBitsAcrossTwoBytes) {
  struct Case {
    int n;
    uint8_t b0, b1;
  };
  for (const Case& c :
       {Case{0, 0x00, 0x00}, Case{1, 0x00, 0x20}, Case{759, 0x5E, 0xE0}, Case{1023, 0x7F, 0xE0}}) {
    uint8_t p[2] = {0xFF, 0xFF};
    encode_channel(p, c.n);
    EXPECT_EQ(p[0], c.b0) << c.n;
    EXPECT_EQ(p[1], c.b1) << c.n;
    EXPECT_EQ(decode_channel(p), c.n);
  }
  const uint8_t high_bit[2] = {0xDE, 0xFF};  // bit 7 and the low bits are not part of the number
  EXPECT_EQ(decode_channel(high_bit), 759);
  uint8_t kept[2] = {0, 0};
  encode_channel(kept, 10, 0x0F);
  EXPECT_EQ(kept[1], 0x4F);
}

TEST(Unpack, DecodesTheFixtureSystem) {
  const State cp = loaded(make_image(5));
  const sys_rec& r = cp.rdb[2];
  EXPECT_EQ(r.system_no, 2);
  EXPECT_EQ(r.block_marker, 31);
  EXPECT_EQ(r.block_length, 26);
  EXPECT_EQ(r.system_id, 0x0B32);
  EXPECT_EQ(r.size_code, 0);
  EXPECT_EQ(r.univ_system, 1);
  EXPECT_EQ(r.fleet_id, 1);
  EXPECT_EQ(r.indiv_id, 1);
  EXPECT_EQ(r.call_alert_id, 17);
  EXPECT_EQ(r.channel_type, 0);
  EXPECT_EQ(r.trunking_type, 2);
  EXPECT_EQ(r.failsoft_type, 0);
  EXPECT_EQ(r.connect_tone, 1);
  EXPECT_EQ(r.talk_permit, 1);
  EXPECT_EQ(r.call_alert, 1);
  EXPECT_EQ(r.ptt_id, 1);
  EXPECT_EQ(r.max_channels, 20);
  EXPECT_EQ(r.fast_access, 1);
  EXPECT_EQ(r.timeout_timer, 30);
  EXPECT_EQ(r.failsoft_chan, 10);
  EXPECT_EQ(r.control_chan[1], 17);
  EXPECT_EQ(r.control_chan[4], 44);
  EXPECT_EQ(r.emg_call, 1);
  EXPECT_EQ(r.emg_alarm, 1);
  EXPECT_EQ(r.emg_retries, 3);
  EXPECT_EQ(r.emg_fleet_id, 1);
  EXPECT_EQ(r.emg_indiv_id, 1);
  EXPECT_EQ(r.failsoft_sub_chan[1], disabled);
  EXPECT_EQ(r.failsoft_sub_chan[2], 49);
  const int16_t subfleets[6] = {1, 2, 3, 0, 2, 1};
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(r.subfleet[k], subfleets[k - 1]) << k;
  EXPECT_EQ(cp.invalid_systems, 0b111000);
  EXPECT_EQ(cp.codeplug_serial, "428AFK0137SN01");
}

TEST(Unpack, ByteFieldsDecodeByTheTable) {
  struct Case {
    const char* what;
    uint8_t off, value;
    std::function<int(const sys_rec&)> get;
    int want;
  };
  // clang-format off
  const Case cases[] = {
      {"failsoft by fleet", 0x08, 0x90, [](const sys_rec& r) { return r.failsoft_type; }, 1},
      {"failsoft by subfleet", 0x08, 0x80, [](const sys_rec& r) { return r.failsoft_type; }, 2},
      {"splinter, message, silent", 0x08, 0x00, [](const sys_rec& r) { return r.channel_type * 100 + r.trunking_type * 10 + r.talk_permit; }, 112},
      {"call alert both", 0x09, 0xC0, [](const sys_rec& r) { return r.call_alert; }, 3},
      {"call alert encode", 0x09, 0x40, [](const sys_rec& r) { return r.call_alert; }, 2},
      {"fast access init_rx", 0x0A, 0x08, [](const sys_rec& r) { return r.fast_access; }, 3},
      {"fast access forced", 0x0A, 0x10, [](const sys_rec& r) { return r.fast_access; }, 2},
      {"fast access forced (3)", 0x0A, 0x18, [](const sys_rec& r) { return r.fast_access; }, 2},
      {"phone, 5 channels", 0x0A, 0x40, [](const sys_rec& r) { return r.phone * 100 + r.max_channels; }, 105},
      {"emergency flags", 0x1B, 0xC9, [](const sys_rec& r) { return r.emg_console_ack * 1000 + r.emg_tactical * 100 + r.emg_alarm_silent * 10 + r.emg_ptt_id; }, 1111},
      {"system ID low bits only", 0x03, 0xFF, [](const sys_rec& r) { return r.system_id; }, 0x0B3F},
      {"size code Q, univ 7", 0x04, 0xF0, [](const sys_rec& r) { return r.size_code * 10 + r.univ_system; }, 167},
  };
  // clang-format on
  for (const Case& c : cases) {
    Image img = make_image(5);
    sys_byte(img, 1, c.off) = c.value;
    EXPECT_EQ(c.get(loaded(img).rdb[1]), c.want) << c.what;
  }
}

TEST(Unpack, FailsoftSubfleetChannelWithBitSevenIsDisabled) {
  Image img = make_image(5);
  sys_byte(img, 1, 0x22) = 0x86;  // channel 49 with bit 7 set
  sys_byte(img, 1, 0x23) = 0x20;
  State cp = loaded(img);
  EXPECT_EQ(cp.rdb[1].failsoft_sub_chan[2], disabled);
  Image out;
  pack(cp, out);
  EXPECT_EQ(sys_byte(out, 1, 0x22), 0x80);
  EXPECT_EQ(sys_byte(out, 1, 0x23), 0x00);
}

TEST(Unpack, SubfleetAboveTheSizeCodesLargestIsNotValidAndNeverWrittenBack) {
  Image img = make_image(5);
  sys_byte(img, 1, 0x0D) = 0x2C;  // slot 1 holds 12; size code A allows 3
  State cp = loaded(img);
  EXPECT_EQ(cp.rdb[1].subfleet[1], not_valid);
  EXPECT_EQ(cp.rdb[1].subfleet[2], 2);
  cp.rdb[1].subfleet[3] = disabled;
  Image out;
  pack(cp, out);
  EXPECT_EQ(sys_byte(out, 1, 0x0C), 0b111010);  // slots 1 and 3 switched off
  EXPECT_EQ(sys_byte(out, 1, 0x0D), 0x2C);      // the nibble itself is left alone
}

TEST(Unpack, SubfleetEntriesBySwitchLayout) {
  struct Case {
    int model_code;
    int16_t want[3];
  };
  // Slots hold 1, 2, 3 (slot 1 to 3).  The three-position models read entry k
  // from the slot of byte 0x036 + k - 1; a slot code of 0 is not valid.
  const Case cases[] = {
      {1, {1, not_valid, not_valid}},  // R40TLG2260_V: entry 1 only
      {2, {2, not_valid, 1}},          // R40TSH2260_V: entry 2 has slot code 0
      {3, {2, 3, 1}},                  // R40TNG2260_V
      {7, {2, 3, 1}},                  // R40TNR2260_V
      {6, {1, 2, 3}},                  // six positions, entry k in slot k
  };
  for (const Case& c : cases) {
    Image img = make_image(c.model_code);
    sys_byte(img, 1, 0x0C) = 0x3F;
    const State cp = loaded(img);
    for (int k = 1; k <= 3; ++k)
      EXPECT_EQ(cp.rdb[1].subfleet[k], c.want[k - 1]) << c.model_code << " entry " << k;
  }
}

TEST(Unpack, SwitchEntryDisabledBySlotBit) {
  Image img = make_image(3);
  sys_byte(img, 1, 0x0C) = 0x05;  // slot 2 off: entry 1
  State cp = loaded(img);
  EXPECT_EQ(cp.rdb[1].subfleet[1], disabled);
  EXPECT_EQ(cp.rdb[1].subfleet[2], 3);
  EXPECT_EQ(cp.call_alert_encode, 0);
  EXPECT_EQ(loaded(make_image(2)).call_alert_encode, 1);  // R40TSH2260_V's entry 2 code
}

TEST(Unpack, SystemsNotInUse) {
  Image img = make_image(2);  // six systems
  sys_byte(img, 4, 0x00) = 0x1E;
  State cp = loaded(img);
  EXPECT_EQ(cp.invalid_systems, 0b001000);
  EXPECT_FALSE(system_in_use(cp, 4));
  EXPECT_TRUE(system_in_use(cp, 5));
  EXPECT_EQ(cp.rdb[4].system_id, 0x0B34);  // decoded all the same
  // The model limit: system 2 of a one-system radio is out whatever it holds.
  Image one = make_image(1);
  std::copy_n(img.begin() + L::system_block_at(2), 64, one.begin() + L::system_block_at(2));
  EXPECT_EQ(loaded(one).invalid_systems, 0b111110);
}

TEST(Unpack, SwitchBlockIsTheModelsWithAFreshChecksum) {
  Image img = make_image(4);
  std::fill_n(img.begin() + 0x030, 16, uint8_t{0});
  State cp = loaded(img);
  const Model& m = *model_of_code(4);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(cp.codeplug_image[0x030 + i], m.switch_block[i]) << i;
  EXPECT_TRUE(checksum_ok(cp.codeplug_image, L::radio_switch));
  EXPECT_EQ(cp.invalid_systems, 0b111000);
}

TEST(Unpack, UnknownModelTakesTheRulesOfTheLikelyModel) {
  // Code 0: no table of its own.  Switch entry 1 is given slot 2 (a
  // six-position layout); a three-position reading would see slot code 1.
  Image img = make_image(0);
  img[0x030] = 0x12;
  for (const char* v : {" 1.0 ", " 2.0 ", "P2.0 "}) {
    State cp = loaded(img, Source{.from_disk = false, .radio_sw_version = v});
    EXPECT_EQ(cp.model_text, "????????????") << v;
    EXPECT_EQ(cp.rdb[1].subfleet[1], 2) << v;        // six-position rules either way
    EXPECT_EQ(cp.codeplug_image[0x030], 0x12) << v;  // its own switch block kept
    EXPECT_TRUE(checksum_ok(cp.codeplug_image, L::radio_switch)) << v;
    EXPECT_EQ(cp.invalid_systems, 0b111000) << v;
  }
  // Packing an unknown model leaves the subfleet bytes as they are.
  State cp = loaded(img);
  cp.rdb[1].subfleet[1] = 5;
  Image out;
  pack(cp, out);
  for (int off = 0x0C; off <= 0x0F; ++off)
    EXPECT_EQ(sys_byte(out, 1, off), sys_byte(img, 1, off)) << off;
}

TEST(Softpots, DecodeAndPackVcoRoundTrip) {
  State cp = loaded(make_image(6));
  cp.cur_rab.vco[1] = 10;
  cp.cur_rab.vco[2] = 12;
  cp.cur_rab.vco[3] = 17;
  cp.cur_rab.vco[4] = 11;
  Image out;
  pack(cp, out);
  EXPECT_EQ(out[0x023] & 0x1F, 21);
  EXPECT_EQ((out[0x026] >> 4) & 7, 0);
  EXPECT_EQ(out[0x026] & 7, 2);
  EXPECT_EQ((out[0x027] >> 4) & 7, 7);
  EXPECT_EQ(out[0x027] & 7, 1);
  // The kept bits of the default block survive: 0x026 bit 3, 0x027 bits 7 and 3.
  EXPECT_EQ(out[0x026] & 0x88, 0x08);
  EXPECT_EQ(out[0x027] & 0x88, 0x88);
  const rab back = decode_softpots(out);
  EXPECT_EQ(back.vco, cp.cur_rab.vco);
}

TEST(Softpots, NibblesAreInvertedAndTheirNeighboursKept) {
  Image img = make_image(6);
  img[0x024] = 0x3C;  // phase 15 - 3 = 12, tx data 15 - 12 = 3
  img[0x025] = 0x0A;
  img[0x02B] = 0x5A;
  img[0x02C] = 0xE1;
  const State cp = loaded(img);
  EXPECT_EQ(cp.cur_rab.phase, 12);
  EXPECT_EQ(cp.cur_rab.tx_data, 3);
  EXPECT_EQ(cp.cur_rab.volume, 245);
  EXPECT_EQ(cp.cur_rab.tx_dtmf, 10);
  EXPECT_EQ(cp.cur_rab.tx_connect, 5);
  EXPECT_EQ(cp.cur_rab.tx_hispeed, 14);
  EXPECT_EQ(cp.orig_rab, cp.cur_rab);
  State edited = cp;
  edited.cur_rab.tx_hispeed = 0;
  Image out;
  pack(edited, out);
  EXPECT_EQ(out[0x02C], 0xEF);  // high nibble kept
  // A VCO base outside the offsets' reach is capped at 31.
  img[0x023] = 0x00;
  img[0x026] = 0x70;
  EXPECT_EQ(loaded(img).cur_rab.vco[1], 31);
}

TEST(Pack, TransmissionTrunkingClearsEmergencyPttId) {
  State cp = loaded(make_image(5));
  cp.rdb[1].emg_ptt_id = 1;  // trunking type 2 in the fixture
  cp.rdb[2].emg_ptt_id = 1;
  cp.rdb[2].trunking_type = 1;
  Image out;
  pack(cp, out);
  EXPECT_EQ(cp.rdb[1].emg_ptt_id, 0);
  EXPECT_EQ(sys_byte(out, 1, 0x1B) & 1, 0);
  EXPECT_EQ(cp.rdb[2].emg_ptt_id, 1);
  EXPECT_EQ(sys_byte(out, 2, 0x1B) & 1, 1);
  EXPECT_EQ(sys_byte(out, 2, 0x08) & 0x20, 0);
}

TEST(Pack, SizeCodesLNPPackToAZeroWord) {
  for (int c : {11, 13, 15}) {
    State cp = loaded(make_image(5));
    cp.rdb[1].size_code = static_cast<int16_t>(c);
    cp.rdb[1].fleet_id = 0x123;
    cp.rdb[1].indiv_id = 0x45;
    Image out;
    pack(cp, out);
    EXPECT_EQ(sys_byte(out, 1, 0x05), 0) << c;
    EXPECT_EQ(sys_byte(out, 1, 0x06), 0) << c;
    EXPECT_EQ(sys_byte(out, 1, 0x04) & 0x1F, c);
  }
}

TEST(Pack, DisabledEmergencySubfleetGoesOutAsFleetwide) {
  State cp = loaded(make_image(5));
  cp.rdb[1].emg_size_code = 16;  // Q: the subfleet has bits 15 to 12
  cp.rdb[1].emg_subfleet = disabled;
  cp.rdb[1].emg_indiv_id = 0x123;
  Image out;
  pack(cp, out);
  EXPECT_EQ(sys_byte(out, 1, 0x1D), 0x01);
  EXPECT_EQ(sys_byte(out, 1, 0x1E), 0x23);
}

// Every system's marker goes out as the database holds it: a system out of
// use keeps its marker (an unused system block of a factory codeplug may hold
// 0x1F), except a damaged one, whose checksums packing's caller recomputes.
TEST(Pack, EverySystemsMarkerGoesOutAsTheDatabaseHoldsIt) {
  Image img = make_image(5);
  sys_byte(img, 2, 0x1A) ^= 0x55;  // part A checksum wrong
  State cp = loaded(img);
  mark_not_in_use(cp, 2);      // as the checks do with the bad checksum
  cp.rdb[3].block_marker = 0;  // as the general screen does
  mark_not_in_use(cp, 3);
  mark_not_in_use(cp, 1);      // out of use, intact, its marker 0x1F
  cp.rdb[1].fleet_id = 0x123;  // not written: the system is out of use
  Image out;
  pack(cp, out);
  EXPECT_EQ(sys_byte(out, 1, 0x00), 0x1F);
  EXPECT_EQ(sys_byte(out, 2, 0x00), 0x00);
  EXPECT_EQ(sys_byte(out, 3, 0x00), 0x00);
  for (int n : {1, 2})
    for (int off = 1; off < 64; ++off)
      EXPECT_EQ(sys_byte(out, n, off), sys_byte(cp.codeplug_image, n, off)) << n << " " << off;
}

// The radio-wide call-alert-encode flag lives in the codeplug state: packing
// leaves the Radio Switch Block as unpacking made it (the model's table), on
// every model whatever the flag holds.
TEST(Pack, CallAlertEncodeFlagNeverGoesIntoTheSwitchBlock) {
  for (int code = 1; code <= model_count; ++code)
    for (int flag : {0, 1, 3}) {
      State cp = loaded(make_image(code));
      cp.call_alert_encode = flag;
      Image out;
      pack(cp, out);
      for (int i = L::radio_switch_at; i <= L::radio_switch.checksum(); ++i)
        ASSERT_EQ(out[i], cp.codeplug_image[i]) << code << " flag " << flag << " byte " << i;
      EXPECT_EQ(cp.call_alert_encode, flag);
    }
}

// ---- Byte preservation ---------------------------------------------------------

namespace {

// The bits packing may write, by the layout: everything else of the image
// must come back exactly.
std::array<uint8_t, image_size> writable_bits(const State& cp) {
  std::array<uint8_t, image_size> w{};
  for (int i = 0x030; i <= 0x03F; ++i) w[i] = 0xFF;  // the model's switch block, at unpacking
  w[0x023] = 0x1F;
  w[0x024] = 0xFF;
  w[0x025] = 0xFF;
  w[0x026] = 0x77;
  w[0x027] = 0x77;
  w[0x02B] = 0xFF;
  w[0x02C] = 0x0F;
  const bool known = find_model(cp.model_text) != nullptr;
  for (int n = 1; n <= 6; ++n) {
    const int b = L::system_block_at(n);
    w[b] = 0xFF;
    if (!system_in_use(cp, n)) continue;
    for (int off : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0B, 0x10}) w[b + off] = 0xFF;
    w[b + 0x09] = 0xE1;
    w[b + 0x0A] = 0x59;
    w[b + 0x11] = 0xF0;
    for (int off = 0x12; off <= 0x19; ++off) w[b + off] = 0xFF;
    if (known)
      for (int off = 0x0C; off <= 0x0F; ++off) w[b + off] = 0xFF;
    w[b + 0x1B] = 0xF9;
    for (int off = 0x1C; off <= 0x2B; ++off) w[b + off] = 0xFF;
    for (int off = 0x2D; off <= 0x2F; ++off) w[b + off] = 0xFF;
    w[b + 0x33] = 0x80;
    w[b + 0x34] = 0x1E;
  }
  return w;
}

void expect_preserved(const Image& before, const Image& after, const State& cp,
                      const std::string& what) {
  const auto w = writable_bits(cp);
  for (int i = 0; i < image_size; ++i)
    ASSERT_EQ(before[i] & ~w[i] & 0xFF, after[i] & ~w[i] & 0xFF)
        << what << ": byte 0x" << std::hex << i;
}

}  // namespace

TEST(BytePreservation, WellFormedCodeplugsOfEveryModelComeBackExactly) {
  for (int code = 1; code <= model_count; ++code) {
    const Image img = make_image(code);
    State cp = loaded(img, Source{.from_disk = false});
    Image out;
    pack(cp, out);
    for (int i = 0; i < image_size; ++i)
      ASSERT_EQ(out[i], img[i]) << "model " << code << " byte 0x" << std::hex << i;
  }
}

// A read and a save of a factory codeplug change no byte: unused systems
// keep their markers, the switch block stays the model's.
TEST(BytePreservation, TheSimulatedRadiosFactoryCodeplugsComeBackExactly) {
  for (int code = 1; code <= model_count; ++code) {
    const sim::Memory mem = sim::default_codeplug(code);
    Image img;
    std::copy(mem.begin(), mem.end(), img.begin());
    State cp = loaded(img, Source{.from_disk = false});
    Image out;
    pack(cp, out);
    compute_checksums(out);
    for (int i = 0; i < image_size; ++i)
      ASSERT_EQ(out[i], img[i]) << "model " << code << " byte 0x" << std::hex << i;
  }
}

// Unused system blocks holding the in-use marker (and anything else) come
// back as they were, on every model, also systems beyond the model's count.
TEST(BytePreservation, MarkersOfSystemsNotInUseComeBackExactly) {
  for (int code = 1; code <= model_count; ++code) {
    Image img = make_image(code);
    for (int n = 1; n <= 6; ++n) {
      if (n <= models[static_cast<std::size_t>(code - 1)].systems && n != 1) continue;
      img[L::system_block_at(n)] = 0x1F;
    }
    compute_checksums(img);
    State cp = loaded(img, Source{.from_disk = false});
    mark_not_in_use(cp, 1);  // taken out of use, its marker left 0x1F
    Image out;
    pack(cp, out);
    for (int i = 0; i < image_size; ++i)
      ASSERT_EQ(out[i], img[i]) << "model " << code << " byte 0x" << std::hex << i;
  }
}

// Only the preserved bytes are compared here, with the writable ones masked.
TEST(BytePreservation, TheSimulatedRadiosFactoryCodeplugsKeepEveryByteNotWritten) {
  for (int code = 1; code <= model_count; ++code) {
    const sim::Memory mem = sim::default_codeplug(code);
    Image img;
    std::copy(mem.begin(), mem.end(), img.begin());
    State cp = loaded(img, Source{.from_disk = false});
    EXPECT_TRUE(tracking_genuine(cp.codeplug_image));
    Image out;
    pack(cp, out);
    expect_preserved(img, out, cp, "model " + std::to_string(code));
    EXPECT_TRUE(std::equal(img.begin() + 0x1E0, img.end(), out.begin() + 0x1E0)) << code;
  }
}

TEST(BytePreservation, RandomImagesAndEditsKeepEveryByteNotWritten) {
  std::mt19937 rng(350);
  std::uniform_int_distribution<int> byte(0, 255);
  const char* versions[] = {" 1.0 ", " 2.0 ", "P2.0 ", "X9.9 "};
  for (int round = 0; round < 400; ++round) {
    Image img;
    for (auto& b : img) b = static_cast<uint8_t>(byte(rng));
    // Most rounds a known model, with its systems mostly in use.
    img[L::model_code_at] = static_cast<uint8_t>(round % 9);
    for (int n = 1; n <= 6; ++n)
      if (byte(rng) < 200) img[L::system_block_at(n)] = 0x1F;
    State cp =
        loaded(img, Source{.from_disk = round % 2 == 0, .radio_sw_version = versions[round % 4]});
    // Edit the database at random, far outside the screens' ranges too.
    if (round % 3 == 0)
      for (int n = 1; n <= 6; ++n) {
        sys_rec& r = cp.rdb[n];
        r.fleet_id = static_cast<int16_t>(byte(rng) * 131);
        r.indiv_id = static_cast<int16_t>(-byte(rng));
        r.size_code = static_cast<int16_t>(byte(rng) % 20);
        r.emg_size_code = static_cast<int16_t>(byte(rng) % 20);
        r.subfleet[1] = static_cast<int16_t>(byte(rng) - 100);
        r.failsoft_chan = static_cast<int16_t>(byte(rng) * 9);
        r.control_chan[2] = static_cast<int16_t>(-byte(rng));
        r.trunking_type = static_cast<uint8_t>(byte(rng) % 4);
        r.fast_access = static_cast<uint8_t>(byte(rng) % 5);
        r.call_alert = static_cast<uint8_t>(byte(rng) % 6);
      }
    if (round % 5 == 0)
      for (auto& v : cp.cur_rab.vco) v = static_cast<int16_t>(byte(rng) - 50);
    Image out;
    pack(cp, out);
    expect_preserved(img, out, cp, "round " + std::to_string(round));
    // The spare bytes at the end, byte by byte.
    ASSERT_TRUE(std::equal(img.begin() + 0x1E0, img.end(), out.begin() + 0x1E0));
  }
}
