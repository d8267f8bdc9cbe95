// Factory codeplugs.  Every model gets the tracking header, the default Radio
// Configuration Block with the softpots set mid-range, its Radio Switch
// Block, a few trunked systems with plausible IDs and channels, its serial
// number and model code, the default KORB table and valid checksums.
#include "sim/default_codeplug.hpp"

#include <algorithm>

namespace sim {

namespace {

// Radio Configuration Block 0x020 to 0x02E: the factory settings with the
// softpots in the middle of their ranges (phase, Tx data, DTMF, connect tone
// and high-speed 7 of 15, volume 128 of 255, VCO 15, 14, 13, 12).
constexpr std::array<uint8_t, 15> config_block = {6,  44,  42, 0x10, 0x88, 0x7F, 0x09, 0xAB,
                                                  16, 128, 0,  0x88, 0x08, 255,  255};
constexpr std::array<uint8_t, 10> korb_table = {0, 9, 170, 9, 168, 9, 0, 88, 0, 9};

// A channel number into its two bytes: bits 9-3 in the first byte's bits 6-0,
// bits 2-0 in the second byte's bits 7-5.
void put_channel(uint8_t* p, int n, uint8_t low_bits = 0) {
  p[0] = static_cast<uint8_t>(n >> 3);
  p[1] = static_cast<uint8_t>(((n & 7) << 5) | (low_bits & 0x0F));
}

struct SystemPlan {
  int system_id;
  int size_code;     // index, A = 0
  uint16_t unit_id;  // block, fleet and individual bits by the size code
  uint16_t emg_unit_id;
  int control[4];
  int failsoft;
  int failsoft_sub[6];  // 998: disabled
  uint8_t features[3];  // bytes 0x08, 0x09, 0x0A
  int timeout;
  uint8_t emergency;  // byte 0x1B
  int retries;
  uint8_t subfleets[4];  // slots 1 to 4
};

// Three systems of a metropolitan trunked network and three of neighbours.
//  1: size code B, block 2 fleet 5 unit 17;   2: size code D, block 1 unit 300;
//  3: size code A, block 3 fleet 40 unit 9;   4 to 6 smaller systems.
constexpr SystemPlan plans[6] = {
    {0x2A07,
     1,
     (2 << 13) | (5 << 9) | 17,
     (2 << 13) | (5 << 9) | 1,
     {101, 205, 318, 422},
     412,
     {412, 413, 414, 415, 998, 998},
     {0x57, 0x81, 0x41},
     60,
     0xB0,
     5,
     {1, 2, 3, 4}},
    {0x1B3C,
     3,
     (1 << 13) | 300,
     (1 << 13) | (2 << 9) | 7,
     {37, 88, 640, 0},
     630,
     {630, 631, 998, 998, 998, 998},
     {0x55, 0x80, 0x01},
     45,
     0x30,
     3,
     {5, 9, 12, 2}},
    {0x0C15,
     0,
     (3 << 13) | (40 << 6) | 9,
     (3 << 13) | (40 << 6) | (1 << 4) | 2,
     {512, 513, 514, 515},
     520,
     {520, 521, 522, 998, 998, 998},
     {0x43, 0x00, 0x00},
     30,
     0x10,
     0,
     {0, 1, 2, 3}},
    {0x3301,
     1,
     (0 << 13) | (3 << 9) | 40,
     (0 << 13) | (3 << 9) | 2,
     {150, 151, 0, 0},
     152,
     {998, 998, 998, 998, 998, 998},
     {0x41, 0x00, 0x00},
     60,
     0x00,
     0,
     {1, 2, 3, 0}},
    {0x3402,
     1,
     (1 << 13) | (7 << 9) | 12,
     (1 << 13) | (7 << 9) | 1,
     {260, 261, 0, 0},
     262,
     {998, 998, 998, 998, 998, 998},
     {0x41, 0x00, 0x00},
     60,
     0x00,
     0,
     {1, 2, 3, 0}},
    {0x3503,
     1,
     (2 << 13) | (1 << 9) | 5,
     (2 << 13) | (1 << 9) | 1,
     {700, 701, 0, 0},
     702,
     {998, 998, 998, 998, 998, 998},
     {0x41, 0x00, 0x00},
     60,
     0x00,
     0,
     {1, 2, 3, 0}},
};

// slots: the enable bits of the subfleet slots the model's switch entries use.
void put_system(uint8_t* b, const SystemPlan& p, bool six_positions, uint8_t slots_used) {
  b[0x00] = 0x1F;
  b[0x01] = 0x1A;
  b[0x02] = static_cast<uint8_t>(p.system_id >> 8);
  b[0x03] = static_cast<uint8_t>((p.system_id & 0x3F) | 0xC0);
  b[0x04] = static_cast<uint8_t>(p.size_code);
  b[0x05] = static_cast<uint8_t>(p.unit_id >> 8);
  b[0x06] = static_cast<uint8_t>(p.unit_id);
  b[0x07] = 0;
  b[0x08] = p.features[0];
  b[0x09] = p.features[1];
  b[0x0A] = p.features[2];
  b[0x0B] = static_cast<uint8_t>(p.timeout);
  // Six-position models use slots 1 to 4 here, the others the slots of
  // their switch entries (at most 1 to 3).
  int slots = six_positions ? 4 : 3;
  b[0x0C] = six_positions ? uint8_t{0x0F} : slots_used;
  b[0x0D] = static_cast<uint8_t>(p.subfleets[0] | (p.subfleets[1] << 4));
  b[0x0E] = static_cast<uint8_t>(p.subfleets[2] | (slots > 3 ? p.subfleets[3] << 4 : 0));
  b[0x0F] = 0;
  put_channel(b + 0x10, p.failsoft, 0x00);
  for (int k = 0; k < 4; ++k) put_channel(b + 0x12 + 2 * k, p.control[k]);
  b[0x1B] = p.emergency;
  b[0x1C] = static_cast<uint8_t>(p.size_code);
  b[0x1D] = static_cast<uint8_t>(p.emg_unit_id >> 8);
  b[0x1E] = static_cast<uint8_t>(p.emg_unit_id);
  b[0x1F] = static_cast<uint8_t>(p.retries);
  for (int k = 0; k < 6; ++k) {
    if (p.failsoft_sub[k] == 998) {
      b[0x20 + 2 * k] = 0x80;
      b[0x21 + 2 * k] = 0x00;
    } else {
      put_channel(b + 0x20 + 2 * k, p.failsoft_sub[k]);
    }
  }
  b[0x2D] = b[0x2E] = b[0x2F] = 0xFF;
  // Part C: radio settings the program does not interpret.
  const uint8_t part_c[5] = {0x12, 0x34, 0x05, 0x40, 0x01};
  std::copy(part_c, part_c + 5, b + 0x30);
  std::fill(b + 0x36, b + 0x40, uint8_t{0xFF});
}

}  // namespace

uint8_t block_checksum(std::span<const uint8_t> covered) {
  unsigned sum = 1;
  for (uint8_t b : covered) sum += b;
  return static_cast<uint8_t>(sum % 256);
}

void fix_checksums(std::span<uint8_t, 512> m) {
  auto range = [&](int from, int to) {
    m[static_cast<std::size_t>(to + 1)] = block_checksum(
        m.subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from + 1)));
  };
  range(0x020, 0x02E);
  range(0x030, 0x03E);
  for (int n = 0; n < 6; ++n) {
    int b = 0x040 + 64 * n;
    range(b + 0x00, b + 0x19);
    range(b + 0x1B, b + 0x2B);
    range(b + 0x30, b + 0x34);
  }
  range(0x1C0, 0x1CE);
  range(0x1D0, 0x1D9);
}

const FactoryModel* factory_model(int model_code) {
  if (model_code < 1 || model_code > model_count) return nullptr;
  return &factory_models[static_cast<std::size_t>(model_code - 1)];
}

std::string model_code_range() { return "1 to " + std::to_string(model_count); }

std::string model_code_words() {
  std::string words;
  for (int code = 1; code <= model_count; ++code)
    words += (code > 1 ? " " : "") + std::to_string(code);
  return words;
}

int systems_of_model(int model_code) {
  const FactoryModel* m = factory_model(model_code);
  return m ? m->systems : 0;
}

Memory default_codeplug(int model_code, std::string_view serial) {
  Memory m;
  m.fill(0xFF);
  std::copy(tracking_text.begin(), tracking_text.end(), m.begin());
  std::copy(tracking_bytes.begin(), tracking_bytes.end(), m.begin() + 0x1C);
  std::copy(config_block.begin(), config_block.end(), m.begin() + 0x20);

  const FactoryModel* known = factory_model(model_code);
  // An unknown code: the switch block and systems of the default model.
  const FactoryModel& model = known ? *known : *factory_model(default_model_code);
  const auto& rsb = model.switch_block;
  std::copy(rsb.begin(), rsb.end(), m.begin() + 0x30);
  bool six = rsb[0] < 0x10;  // six-position models list nibble slots there
  int count = model.systems;
  // A radio with six systems has four of them in use; the others all of them
  // up to three.
  int in_use = count == 6 ? 4 : std::min(count, 3);
  // Entries 1 to 3 of the other models name their slot in bits 1 to 0 of
  // 0x036 to 0x038 (0: no slot).
  uint8_t slots_used = 0;
  for (int k = 0; k < 3; ++k)
    if (int t = rsb[static_cast<std::size_t>(6 + k)] & 3; t != 0)
      slots_used = static_cast<uint8_t>(slots_used | (1 << (t - 1)));
  for (int n = 0; n < 6; ++n) {
    uint8_t* b = m.data() + 0x040 + 64 * n;
    if (n < in_use) {
      put_system(b, plans[n], six, slots_used);
    } else {
      std::fill(b, b + 64, uint8_t{0xFF});
      b[0x00] = 0x00;  // not in use
    }
  }
  for (std::size_t i = 0; i < 14; ++i)
    m[0x1C0 + i] = i < serial.size() ? static_cast<uint8_t>(serial[i]) : 0;
  m[0x1CE] = static_cast<uint8_t>(model_code);
  std::copy(korb_table.begin(), korb_table.end(), m.begin() + 0x1D0);
  std::fill(m.begin() + 0x1DB, m.begin() + 0x1E0, uint8_t{0xFF});
  // 0x1E0 to 0x1FF: the radio's own use; not uniform, so that a test sees
  // whether they survive.
  for (int i = 0; i < 32; ++i)
    m[static_cast<std::size_t>(0x1E0 + i)] = static_cast<uint8_t>(0xE0 ^ (i * 7));
  fix_checksums(m);
  return m;
}

}  // namespace sim
