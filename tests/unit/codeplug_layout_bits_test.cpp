// Where each value of a system block lives, written out here from the layout
// tables as byte offsets and masks, independently of the layout header, the
// schema and the packer: the schema claims exactly these bits, unpacking
// reads a value from them and from nothing else, and packing a new value
// writes only them.  A value packed and unpacked at the same wrong bit fails
// here.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "codeplug/checksum.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/schema.hpp"
#include "codeplug_fixture.hpp"
#include "platform/text.hpp"
#include "sim/default_codeplug.hpp"

using namespace codeplug;
namespace schema = codeplug::schema;

namespace {

using Masks = std::map<uint16_t, uint8_t>;  // block offset -> bits

struct Place {
  const char* key;
  Masks bits;
  // Texts to store, the first that differs from the factory value is used.
  std::vector<const char*> others;
  // Bits a new value may move besides its own (the unit ID word is arranged
  // by the size code; transmission trunking clears the emergency PTT ID).
  Masks also;
  // Shown only with failsoft BY SUBFLEET, which the image is given first.
  bool by_subfleet = false;
};

Masks channel_at(uint16_t first) { return {{first, 0x7F}, {uint16_t(first + 1), 0xE0}}; }
// A failsoft subfleet channel: bit 7 of the first byte says disabled, which
// is packed as 0x80, 0x00, so the whole second byte is the value's.
Masks disabled_or_channel_at(uint16_t first) {
  return {{first, 0xFF}, {uint16_t(first + 1), 0xFF}};
}
const Masks unit_word = {{0x05, 0xFF}, {0x06, 0xFF}};
const Masks emg_unit_word = {{0x1D, 0xFF}, {0x1E, 0xFF}};
const Masks subfleet_bits = {{0x0C, 0x3F}, {0x0D, 0xFF}, {0x0E, 0xFF}, {0x0F, 0xFF}};

const std::vector<Place>& places() {
  static const std::vector<Place> p = {
      {"valid_system", {{0x00, 0xFF}}, {}, {}},
      {"system_id", {{0x02, 0xFF}, {0x03, 0x3F}}, {"1C32", "0001"}, {}},
      {"size_code", {{0x04, 0x1F}}, {"D", "B"}, unit_word},
      {"fleet", unit_word, {"001", "002"}, {}},
      {"individ_id", unit_word, {"002", "003"}, {}},
      {"univ_sys_id", {{0x04, 0xE0}}, {"SYS #2", "SYS #3"}, {}},
      {"call_alert_id", unit_word, {}, {}},
      {"talk_permit", {{0x08, 0x01}}, {"SILENT", "TONE"}, {}},
      {"channel_type", {{0x08, 0x40}}, {"SPLINTER", "STANDARD"}, {}},
      {"trunking_type", {{0x08, 0x20}, {0x09, 0x01}}, {"TRANS", "MESSAGE"}, {{0x1B, 0x01}}},
      {"20_channels", {{0x0A, 0x01}}, {"N", "Y"}, {}},
      {"timeout_timer", {{0x0B, 0xFF}}, {"90", "91"}, {}},
      {"connect_tone_hz", {{0x08, 0x0E}}, {"5", "6"}, {}},
      {"connect_tone_freq", {{0x08, 0x0E}}, {}, {}},
      {"call_alert_dec", {{0x09, 0x80}}, {"N", "Y"}, {}},
      {"phone_enable", {{0x0A, 0x40}}, {"N", "Y"}, {}},
      {"call_alert_enc", {{0x09, 0x40}}, {"N", "Y"}, {}},
      {"control_chan_1", channel_at(0x12), {"851.0125", "851.0375"}, {}},
      {"control_chan_2", channel_at(0x14), {"851.0125", "851.0375"}, {}},
      {"control_chan_3", channel_at(0x16), {"851.0125", "851.0375"}, {}},
      {"control_chan_4", channel_at(0x18), {"851.0375", "851.0625"}, {}},
      {"fast_access", {{0x0A, 0x18}}, {"FORCED", "INIT_RX"}, {}},
      {"dynamic_regroup", {{0x09, 0x20}}, {"Y", "N"}, {}},
      {"failsoft", {{0x08, 0x90}}, {"NONE", "BY FLEET"}, {}},
      {"failsoft_channel", channel_at(0x10), {"851.0125", "851.0375"}, {}},
      {"failsoft_subfleet_chan_a",
       disabled_or_channel_at(0x20),
       {"851.0125", "DISABLED"},
       {},
       true},
      {"failsoft_subfleet_chan_b",
       disabled_or_channel_at(0x22),
       {"851.0125", "DISABLED"},
       {},
       true},
      {"failsoft_subfleet_chan_c",
       disabled_or_channel_at(0x24),
       {"851.0125", "DISABLED"},
       {},
       true},
      {"failsoft_subfleet_chan_d",
       disabled_or_channel_at(0x26),
       {"851.0125", "DISABLED"},
       {},
       true},
      {"failsoft_subfleet_chan_e",
       disabled_or_channel_at(0x28),
       {"851.0125", "DISABLED"},
       {},
       true},
      {"failsoft_subfleet_chan_f",
       disabled_or_channel_at(0x2A),
       {"851.0125", "DISABLED"},
       {},
       true},
      {"subfleet_a", subfleet_bits, {"2", "1"}, {}},
      {"subfleet_b", subfleet_bits, {"3", "1"}, {}},
      {"subfleet_c", subfleet_bits, {"1", "2"}, {}},
      {"subfleet_d", subfleet_bits, {"1", "2"}, {}},
      {"subfleet_e", subfleet_bits, {"1", "2"}, {}},
      {"subfleet_f", subfleet_bits, {"1", "2"}, {}},
      {"subfleet_number_is", subfleet_bits, {"2", "1"}, {}},
      {"emrg_type", {{0x1B, 0x70}}, {"TACT", "NONTACT"}, {}},
      {"emrg_call_enable", {{0x1B, 0x10}}, {"N", "Y"}, {}},
      {"emrg_alarm", {{0x1B, 0x28}}, {"SILENT", "NON-SILENT"}, {}},
      {"emrg_console_ack_reqd", {{0x1B, 0x80}}, {"N", "Y"}, {}},
      {"emrg_ptt_id_enable", {{0x1B, 0x01}}, {"Y", "N"}, {}},
      {"emrg_retry_ctr", {{0x1F, 0xFF}}, {"2", "4"}, {}},
      {"emrg_default_size_code", {{0x1C, 0x1F}}, {"C", "A"}, emg_unit_word},
      {"emrg_default_fleet", emg_unit_word, {"001", "002"}, {}},
      {"emrg_default_subfleet", emg_unit_word, {"1", "2"}, {}},
      {"emrg_default_indiv_id", emg_unit_word, {"002", "003"}, {}},
  };
  return p;
}

// Bits of a system block that no value reads: kept, cleared when packed, or
// not interpreted at all.
const Masks unread = {
    {0x01, 0xFF}, {0x03, 0xC0}, {0x07, 0xFF}, {0x09, 0x1E}, {0x0A, 0xA6}, {0x0C, 0xC0},
    {0x10, 0x80}, {0x11, 0x1F}, {0x12, 0x80}, {0x13, 0x1F}, {0x14, 0x80}, {0x15, 0x1F},
    {0x16, 0x80}, {0x17, 0x1F}, {0x18, 0x80}, {0x19, 0x1F}, {0x1B, 0x06}, {0x1C, 0xE0},
    {0x21, 0x1F}, {0x23, 0x1F}, {0x25, 0x1F}, {0x27, 0x1F}, {0x29, 0x1F}, {0x2B, 0x1F},
    {0x2D, 0xFF}, {0x2E, 0xFF}, {0x2F, 0xFF}, {0x30, 0xFF}, {0x31, 0xFF}, {0x32, 0xFF},
    {0x33, 0xFF}, {0x34, 0xFF}, {0x36, 0xFF}, {0x37, 0xFF}, {0x38, 0xFF}, {0x39, 0xFF},
    {0x3A, 0xFF}, {0x3B, 0xFF}, {0x3C, 0xFF}, {0x3D, 0xFF}, {0x3E, 0xFF}, {0x3F, 0xFF},
};

Image factory(const Model& m, bool by_subfleet = false) {
  Image img = sim::default_codeplug(m.code);
  if (by_subfleet) {  // and every subfleet slot enabled, so each channel is its own
    uint8_t* b = &img[layout::system_block_at(1)];
    b[0x08] = static_cast<uint8_t>((b[0x08] | 0x80) & ~0x10);
    b[0x0C] |= 0x3F;
    sim::fix_checksums(img);
  }
  return img;
}

State loaded(const Image& img) {
  State cp;
  codeplug_fixture::load(cp, img);
  return cp;
}

Image flipped(const Image& img, const Masks& bits) {
  Image out = img;
  for (const auto& [offset, mask] : bits) out[layout::system_block_at(1) + offset] ^= mask;
  sim::fix_checksums(out);
  return out;
}

// The rows of the system shown on the factory codeplug of the model.
std::vector<const schema::Row*> shown_rows(State& cp) {
  std::vector<const schema::Row*> out;
  for (const schema::Row& row : schema::system_rows())
    if (row.on_model(cp) && (!row.shown || row.shown({&cp, 1}))) out.push_back(&row);
  return out;
}

TEST(LayoutBits, TheSchemaClaimsTheBitsOfTheLayout) {
  for (const schema::Row& row : schema::system_rows()) {
    if (row.bits.empty()) continue;
    Masks claimed;
    for (const layout::Field& f : row.bits)
      claimed[f.offset] |= static_cast<uint8_t>(((1 << (f.hi - f.lo + 1)) - 1) << f.lo);
    const Place* place = nullptr;
    for (const Place& p : places())
      if (row.key == p.key) place = &p;
    ASSERT_NE(place, nullptr) << row.key << " has bits the layout table here does not list";
    EXPECT_EQ(claimed, place->bits) << row.key;
  }
}

TEST(LayoutBits, AValueIsReadFromItsBitsAndFromNoOthers) {
  for (const Model& m : models) {
    for (const Place& p : places()) {
      const Image img = factory(m, p.by_subfleet);
      State base = loaded(img);
      const auto rows = shown_rows(base);
      const schema::Row* row = schema::find_row(p.key);
      ASSERT_NE(row, nullptr) << p.key;
      if (std::find(rows.begin(), rows.end(), row) == rows.end()) continue;
      State cp = loaded(flipped(img, p.bits));
      EXPECT_NE(row->text({&cp, 1}), row->text({&base, 1})) << p.key << ' ' << m.number;
    }
    for (const bool by_subfleet : {false, true}) {
      const Image img = factory(m, by_subfleet);
      State base = loaded(img);
      State cp = loaded(flipped(img, unread));
      for (const schema::Row* row : shown_rows(base))
        EXPECT_EQ(row->text({&cp, 1}), row->text({&base, 1})) << row->key << ' ' << m.number;
    }
  }
}

TEST(LayoutBits, PackingANewValueWritesOnlyItsBits) {
  for (const Model& m : models) {
    for (const Place& p : places()) {
      const Image img = factory(m, p.by_subfleet);
      State plain = loaded(img);
      Image before = plain.codeplug_image;
      pack(plain, before);
      State cp = loaded(img);
      const schema::Row* row = schema::find_row(p.key);
      const auto rows = shown_rows(cp);
      if (p.others.empty() || !row->store || std::find(rows.begin(), rows.end(), row) == rows.end())
        continue;
      const std::string was(platform::trim(row->text({&cp, 1})));
      const char* other = nullptr;
      for (const char* t : p.others)
        if (was != t && !other) other = t;
      ASSERT_NE(other, nullptr) << p.key;
      row->store({&cp, 1}, other);
      Image after = cp.codeplug_image;
      pack(cp, after);
      bool moved = false;
      const int at = layout::system_block_at(1);
      for (int i = 0; i < 64; ++i) {
        const uint8_t diff = before[at + i] ^ after[at + i];
        if (!diff) continue;
        moved = true;
        const auto own = p.bits.find(static_cast<uint16_t>(i));
        const auto extra = p.also.find(static_cast<uint16_t>(i));
        const uint8_t allowed = static_cast<uint8_t>((own == p.bits.end() ? 0 : own->second) |
                                                     (extra == p.also.end() ? 0 : extra->second));
        EXPECT_EQ(diff & ~allowed, 0)
            << p.key << " -> " << other << " moved byte 0x" << std::hex << i << ' ' << m.number;
      }
      EXPECT_TRUE(moved) << p.key << " -> " << other << " wrote nothing " << m.number;
      State back = loaded([&] {
        Image full = after;
        compute_checksums(full);
        return full;
      }());
      EXPECT_EQ(platform::trim(row->text({&back, 1})), other) << p.key << ' ' << m.number;
    }
  }
}

}  // namespace
