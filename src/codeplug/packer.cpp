#include "codeplug/packer.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/schema.hpp"

namespace codeplug {

namespace L = layout;
namespace S = layout::sys;

namespace {

int span_get(uint16_t word, BitSpan s) {
  if (s.none()) return 0;
  return (word >> s.lo) & ((1 << s.width()) - 1);
}

// Bits of value beyond the span are cut off, so a value too large cannot spill into a neighbouring
// field: 9 put into three bits at bit 4 leaves 1 there.
uint16_t span_put(uint16_t word, BitSpan s, int value) {
  if (s.none()) return word;
  const int mask = ((1 << s.width()) - 1) << s.lo;
  return static_cast<uint16_t>((word & ~mask) | ((value << s.lo) & mask));
}

uint16_t word_at(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
void put_word(uint8_t* p, uint16_t w) {
  p[0] = static_cast<uint8_t>(w >> 8);
  p[1] = static_cast<uint8_t>(w & 0xFF);
}

// Subfleet slot t (1 to 6) of a system block: enable bit t - 1 of byte 0x0C,
// the low nibble for odd t and the high one for even t.
bool slot_enabled(const uint8_t* blk, int t) { return (blk[S::slot_enable] >> (t - 1)) & 1; }
L::Field slot_field(int t) {
  // Two slots share a byte: slot 4 gives 0x0D + 3 / 2 = 0x0E, high nibble.
  const auto at = static_cast<uint16_t>(S::slot_nibbles + (t - 1) / 2);
  return t % 2 == 1 ? L::Field{at, 3, 0} : L::Field{at, 7, 4};
}
int slot_number(const uint8_t* blk, int t) { return slot_field(t).get(blk); }
void set_slot(uint8_t* blk, int t, int number) {
  // This only ever sets enable bits, so the caller has to clear the byte before writing a new set
  // of slots.
  blk[S::slot_enable] = static_cast<uint8_t>(blk[S::slot_enable] | (1 << (t - 1)));
  slot_field(t).set(blk, number & 0x0F);
}

// The slot of switch entry k, from the Radio Switch Block of the image.
int entry_slot(const Image& img, bool six_position, int k) {
  if (six_position) return L::rsb::six_slot.get(&img[L::rsb::six_entry_at + k - 1]);
  return L::rsb::three_slot.get(&img[L::rsb::three_entry_at + k - 1]);
}
int entry_enable(const Image& img, int k) {
  return L::rsb::three_enable.get(&img[L::rsb::three_entry_at + k - 1]);
}
int slot_limit(bool six_position) { return six_position ? 6 : 3; }

// The presence test and the model limit of system n.
bool system_present(const Image& img, const Model& m, int n) {
  if (m.six_position) {
    if (n <= 3) {
      // The remainder maps systems 1, 2 and 3 to bytes 0x038, 0x036 and 0x037. Systems 4 to 6 have
      // no code here and are turned down by the model's system count below.
      const uint8_t* code = &img[L::rsb::three_entry_at + (n + 1) % 3];
      if (L::rsb::six_presence_low.get(code) == 0 || L::rsb::six_presence_high.get(code) != 0)
        return false;
    }
  } else {
    const int code = L::rsb::presence.get(&img[L::radio_switch_at + n - 1]);
    if (code == 0 || code == 7) return false;
  }
  return n <= m.systems;
}

// The values the schema's rows pack over their own bits.
template <class F>
void each_packed(F f) {
  for (const schema::Row& row : schema::system_rows())
    for (const schema::Kept& k : row.kept)
      if (k.bits) f(k);
}

void decode_subfleets(State& cp, const Image& img, const Model& m, const uint8_t* blk, sys_rec& r) {
  int entries = 0;
  if (m.six_position) {
    entries = 6;
    for (int k = 1; k <= 6; ++k) {
      const int t = entry_slot(img, true, k);
      if (t < 1 || t > 6)
        r.subfleet[k] = not_valid;
      else
        r.subfleet[k] = static_cast<int16_t>(slot_enabled(blk, t) ? slot_number(blk, t) : disabled);
    }
  } else {
    entries = 3;
    for (int k = 1; k <= 3; ++k) {
      const int t = entry_slot(img, false, k);
      const int s = entry_enable(img, k);
      // Entry 2 of the model with the call-alert-encode flag is read when
      // its code is 1; every other entry when its code is 0.
      const bool read = (m.has(Feature::call_alert_enc) && k == 2) ? s == 1 : s == 0;
      if (!read)
        r.subfleet[k] = disabled;
      else if (t == 0)
        r.subfleet[k] = not_valid;
      else
        r.subfleet[k] = static_cast<int16_t>(slot_enabled(blk, t) ? slot_number(blk, t) : disabled);
      if (k == 2) cp.call_alert_encode = s;
    }
  }
  const int largest = largest_subfleet(r.size_code);
  for (int k = 1; k <= entries; ++k)
    if (r.subfleet[k] != disabled && r.subfleet[k] > largest) r.subfleet[k] = not_valid;
}

void decode_system(State& cp, const Image& img, const Model& m, int n) {
  const uint8_t* b = &img[L::system_block_at(n)];
  sys_rec& r = cp.rdb[n];
  r.system_no = static_cast<int16_t>(n);
  r.block_marker = b[S::block_marker];
  r.block_length = b[S::block_length];
  each_packed([&](const schema::Kept& k) { k.set(r, k.bits->decode(b)); });

  // The steps that tie values together: the unit ID words by their size
  // codes, the channels, a disabled failsoft subfleet channel.
  const uint16_t w = word_at(b + S::unit_id_word);
  const UnitId id = decode_unit_id(r.size_code, w);
  r.fleet_id = id.fleet_id;
  r.indiv_id = id.indiv_id;
  r.call_alert_id = call_alert_of(r.size_code, w);

  decode_subfleets(cp, img, m, b, r);

  r.failsoft_chan = decode_channel(b + S::failsoft_chan);
  for (int k = 1; k <= 4; ++k)
    r.control_chan[k] = decode_channel(b + S::control_chan + 2 * (k - 1));

  const UnitId emg = decode_unit_id(r.emg_size_code, word_at(b + S::emg_unit_id_word));
  r.emg_fleet_id = emg.fleet_id;
  r.emg_subfleet = emg.subfleet;
  r.emg_indiv_id = emg.indiv_id;

  for (int k = 1; k <= 6; ++k) {
    const uint8_t* p = b + S::failsoft_sub_chan + 2 * (k - 1);
    r.failsoft_sub_chan[k] = (p[0] & 0x80) ? disabled : decode_channel(p);
  }
}

void pack_system(const State& cp, sys_rec& r, uint8_t* b) {
  b[S::block_length] = static_cast<uint8_t>(r.block_length);
  // Transmission trunking has no emergency PTT ID.
  if (r.trunking_type == 2 && r.emg_ptt_id == 1) r.emg_ptt_id = 0;
  each_packed([&](const schema::Kept& k) { k.bits->encode(b, k.get(r)); });

  // The bits around the values that are set or cleared when packed.
  b[S::system_id_lo] |= 0xC0;
  b[S::zero_byte] = 0;
  b[S::emg_size_code] &= 0x1F;
  std::fill_n(b + S::filler, S::filler_len, uint8_t{0xFF});
  S::part_c_bit.set(b, 0);
  S::part_c_bits.set(b, 0);

  // The steps that tie values together.
  put_word(b + S::unit_id_word, encode_unit_id(r.size_code, r.fleet_id, r.indiv_id));
  encode_channel(b + S::failsoft_chan, r.failsoft_chan, b[S::failsoft_chan + 1] & 0x0F);
  for (int k = 1; k <= 4; ++k) encode_channel(b + S::control_chan + 2 * (k - 1), r.control_chan[k]);

  // A disabled default subfleet has no code in the image: it goes out as
  // fleetwide (0) rather than letting the sentinel's low bits through.
  const int emg_subfleet = r.emg_subfleet == disabled ? 0 : r.emg_subfleet;
  put_word(b + S::emg_unit_id_word,
           encode_unit_id(r.emg_size_code, r.emg_fleet_id, r.emg_indiv_id, emg_subfleet));

  for (int k = 1; k <= 6; ++k) {
    uint8_t* p = b + S::failsoft_sub_chan + 2 * (k - 1);
    if (r.failsoft_sub_chan[k] == disabled) {
      p[0] = 0x80;
      p[1] = 0x00;
    } else {
      encode_channel(p, r.failsoft_sub_chan[k]);
    }
  }

  if (const Model* m = find_model(cp.model_text)) {
    b[S::slot_enable] = 0;
    const int entries = m->six_position ? 6 : 3;
    for (int k = 1; k <= entries; ++k) {
      const int v = r.subfleet[k];
      if (v == disabled || v == not_valid) continue;
      const int t = entry_slot(cp.codeplug_image, m->six_position, k);
      if (t >= 1 && t <= slot_limit(m->six_position)) set_slot(b, t, v);
    }
  }
}

}  // namespace

const SizeCode* size_code_of(int index) {
  if (index < 0 || index >= size_code_count) return nullptr;
  return &size_codes[static_cast<std::size_t>(index)];
}

int largest_subfleet(int size_code) {
  const SizeCode* sc = size_code_of(size_code);
  // Without a row for the size code the limit is the full range of a nibble.
  return sc ? sc->largest_subfleet : 15;
}

UnitId decode_unit_id(int size_code, uint16_t word) {
  UnitId id;
  const SizeCode* sc = size_code_of(size_code);
  if (!sc) return id;
  // The block bits count in steps of block_scale and form the upper byte of the fleet ID. With a
  // scale of 2, block bits 3 and fleet bits 5 give 6 * 256 + 5 = 1541.
  const int block = span_get(word, sc->block) * sc->block_scale;
  id.fleet_id = static_cast<int16_t>(block * 256 + span_get(word, sc->fleet));
  id.subfleet = static_cast<int16_t>(span_get(word, sc->subfleet));
  id.indiv_id = static_cast<int16_t>(span_get(word, sc->indiv));
  return id;
}

uint16_t encode_unit_id(int size_code, int fleet_id, int indiv_id, int subfleet) {
  const SizeCode* sc = size_code_of(size_code);
  if (!sc) return 0;
  uint16_t w = 0;
  // The division reverses the scaling and drops a remainder: with a scale of 2, an upper byte of 7
  // packs as 3 and reads back as 6.
  w = span_put(w, sc->block, ((fleet_id >> 8) & 0xFF) / sc->block_scale);
  w = span_put(w, sc->fleet, fleet_id & 0xFF);
  w = span_put(w, sc->subfleet, subfleet);
  w = span_put(w, sc->indiv, indiv_id);
  return w;
}

int32_t call_alert_of(int size_code, uint16_t word) {
  const SizeCode* sc = size_code_of(size_code);
  if (!sc || sc->indiv.none()) return 0;  // L, N, P hold no fields
  // The subfleet bits taken out, the bits around them closed up.
  const BitSpan s = sc->subfleet;
  // With the subfleet in bits 6 to 4, word 0x1234 has 0x24 above and 4 below, which close up to
  // 0x244.
  const int32_t above = word >> (s.hi + 1);
  const int32_t below = word & ((1 << s.lo) - 1);
  return size_code * 16384 + ((above << s.lo) | below);
}

int16_t decode_channel(const uint8_t* p) {
  // Seven bits of the first byte and the top three of the second form a number from 0 to 1023:
  // 0x12 and 0xA0 give 18 * 8 + 5 = 149.
  return static_cast<int16_t>((p[0] & 0x7F) * 8 + (p[1] >> 5));
}

// The reverse of decode_channel; a number above 1023 loses its upper bits. keep_low fills the five
// bits that the channel does not use.
void encode_channel(uint8_t* p, int n, uint8_t keep_low) {
  p[0] = static_cast<uint8_t>((n >> 3) & 0x7F);
  p[1] = static_cast<uint8_t>(((n & 7) << 5) | (keep_low & 0x1F));
}

rab decode_softpots(const Image& img) {
  namespace R = L::rcb;
  const uint8_t* p = img.data();
  rab r;
  // The image stores these settings inverted, so a raw 0 reads as the maximum and encode_softpots
  // subtracts in the same way.
  r.phase = static_cast<int16_t>(15 - R::phase.get(p));
  r.tx_data = static_cast<int16_t>(15 - R::tx_data.get(p));
  r.volume = static_cast<int16_t>(255 - R::volume.get(p));
  r.tx_dtmf = static_cast<int16_t>(15 - R::tx_dtmf.get(p));
  r.tx_connect = static_cast<int16_t>(15 - R::tx_connect.get(p));
  r.tx_hispeed = static_cast<int16_t>(15 - R::tx_hispeed.get(p));
  const int base = R::vco_base.get(p);
  for (int k = 1; k <= 4; ++k) {
    // The base is at most 31, so this equals 31 - base + offset: base 20 and offset 3 give 14.
    // Base 0 with offset 7 would give 38, which the next step limits to 31.
    const int v = std::abs(base - R::vco_offsets[static_cast<std::size_t>(k - 1)].get(p) - 31);
    r.vco[k] = static_cast<int16_t>(std::min(v, 31));
  }
  return r;
}

void encode_softpots(Image& img, const rab& r) {
  namespace R = L::rcb;
  uint8_t* p = img.data();
  R::phase.set(p, 15 - r.phase);
  R::tx_data.set(p, 15 - r.tx_data);
  R::volume.set(p, 255 - r.volume);
  R::tx_dtmf.set(p, 15 - r.tx_dtmf);
  R::tx_connect.set(p, 15 - r.tx_connect);
  R::tx_hispeed.set(p, 15 - r.tx_hispeed);
  // The smallest setting becomes the shared base and the others are stored as distances from it.
  // Settings 14, 16, 11 and 12 give base 20 and offsets 3, 5, 0 and 1. An offset has three bits,
  // so the settings must lie within 7 of each other.
  const int m = *std::min_element(r.vco.begin(), r.vco.end());
  R::vco_base.set(p, 31 - m);
  for (int k = 1; k <= 4; ++k) R::vco_offsets[static_cast<std::size_t>(k - 1)].set(p, r.vco[k] - m);
}

// A set bit n - 1 means system n is out of use: 0x06 rules out systems 2 and 3.
bool system_in_use(const State& cp, int n) { return ((cp.invalid_systems >> (n - 1)) & 1) == 0; }
void mark_not_in_use(State& cp, int n) {
  cp.invalid_systems = static_cast<uint8_t>(cp.invalid_systems | (1 << (n - 1)));
}
void mark_in_use(State& cp, int n) {
  cp.invalid_systems = static_cast<uint8_t>(cp.invalid_systems & ~(1 << (n - 1)));
}

void unpack(State& cp, Image& work) {
  // 1. The Radio Switch Block is the model's, never the radio's.  A model we
  // do not know keeps the block it came with.
  const Model* known = find_model(cp.model_text);
  if (known)
    std::copy(known->switch_block.begin(), known->switch_block.end(),
              work.begin() + L::radio_switch_at);
  work[L::radio_switch.checksum()] = checksum(work, L::radio_switch);
  std::copy_n(work.begin() + L::radio_switch_at, 16,
              cp.codeplug_image.begin() + L::radio_switch_at);

  // 2, 3
  cp.invalid_systems = 0;
  cp.codeplug_serial.clear();
  for (int i = 0; i < L::serial_len; ++i) {
    const uint8_t c = work[L::serial_at + i];
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    cp.codeplug_serial.push_back(alnum ? static_cast<char>(c) : ' ');
  }

  // 4. An unknown model is read with the rules of the model it most likely is.
  const Model& m = known ? *known : stand_in_model(cp.radio_sw_version);

  // 5
  for (int n = 1; n <= L::system_count; ++n) {
    const bool present = system_present(work, m, n);
    if (!present || work[L::system_block_at(n) + S::block_marker] != S::in_use_marker)
      mark_not_in_use(cp, n);
    decode_system(cp, work, m, n);
  }

  // 6
  cp.cur_rab = decode_softpots(work);
  cp.orig_rab = cp.cur_rab;
}

void pack(State& cp, Image& buf) {
  // Copying the whole image first carries over the bytes that no record describes.
  buf = cp.codeplug_image;
  for (int n = 1; n <= L::system_count; ++n) {
    uint8_t* b = &buf[L::system_block_at(n)];
    sys_rec& r = cp.rdb[n];
    const bool in_use = system_in_use(cp, n);
    // Every system's marker as the database holds it, except that a damaged
    // block out of use never leaves with the in-use marker: its checksums
    // are recomputed before it goes out, and it would come back to life.
    uint8_t marker = static_cast<uint8_t>(r.block_marker);
    // The test has to run before the marker is written, because that byte is itself covered by the
    // part A checksum.
    if (!in_use && marker == S::in_use_marker && system_damaged(cp, buf, n)) marker = 0;
    b[S::block_marker] = marker;
    // A system out of use keeps its old bytes apart from the marker.
    if (in_use) pack_system(cp, r, b);
  }
  encode_softpots(buf, cp.cur_rab);
}

}  // namespace codeplug
