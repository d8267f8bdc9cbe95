#pragma once
// codeplug/layout.hpp: where everything lives in the 512-byte codeplug image: the block map, the
// checksummed ranges, the bytes and bit fields of each block, and the default
// blocks written when a radio is reprogrammed.  Values here read like the
// layout tables; the encodings themselves are in packer.
#include <array>
#include <cstdint>
#include <string_view>

namespace codeplug::layout {

// Bits hi to lo (inclusive, bit 7 the most significant) of a byte.
constexpr int bits(uint8_t byte, int hi, int lo) {
  return (byte >> lo) & ((1 << (hi - lo + 1)) - 1);
}
constexpr uint8_t with_bits(uint8_t byte, int hi, int lo, int value) {
  const int mask = ((1 << (hi - lo + 1)) - 1) << lo;
  return static_cast<uint8_t>((byte & ~mask) | ((value << lo) & mask));
}

// A bit field of one byte, at an offset from some base (the image or the
// start of a system block).
struct Field {
  uint16_t offset;
  uint8_t hi, lo;
  constexpr int get(const uint8_t* base) const { return bits(base[offset], hi, lo); }
  constexpr void set(uint8_t* base, int value) const {
    base[offset] = with_bits(base[offset], hi, lo, value);
  }
};

// A checksummed range: bytes first to last, the checksum byte right after.
struct Range {
  uint16_t first, last;
  constexpr uint16_t checksum() const { return static_cast<uint16_t>(last + 1); }
};

// ---- Tracking header, 0x000 to 0x01F (no checksum) -------------------------
inline constexpr uint16_t tracking_text_at = 0x000;
inline constexpr int tracking_text_len = 28;
inline constexpr int tracking_compare_len = 10;       // what decides "genuine"
inline constexpr uint16_t tracking_bytes_at = 0x01C;  // month, day, year, one more
inline constexpr int tracking_header_len = 32;

// Ours: written only when a radio is reprogrammed with defaults.
inline constexpr std::string_view tracking_text = "VANTEXOR KVR-350/S CODEPLUG ";
inline constexpr std::array<uint8_t, 4> tracking_bytes = {0x0C, 0x16, 0x58, 0x01};
static_assert(tracking_text.size() == tracking_text_len);

// ---- Radio Configuration Block, 0x020 to 0x02F -------------------------------
inline constexpr uint16_t radio_config_at = 0x020;
inline constexpr Range radio_config{0x020, 0x02E};
namespace rcb {  // absolute offsets
inline constexpr Field vco_base{0x023, 4, 0};
inline constexpr Field phase{0x024, 7, 4};
inline constexpr Field tx_data{0x024, 3, 0};
inline constexpr Field volume{0x025, 7, 0};
inline constexpr Field vco_offset1{0x026, 6, 4};
inline constexpr Field vco_offset2{0x026, 2, 0};
inline constexpr Field vco_offset3{0x027, 6, 4};
inline constexpr Field vco_offset4{0x027, 2, 0};
inline constexpr Field tx_dtmf{0x02B, 7, 4};
inline constexpr Field tx_connect{0x02B, 3, 0};
inline constexpr Field tx_hispeed{0x02C, 3, 0};
inline constexpr std::array<Field, 4> vco_offsets = {vco_offset1, vco_offset2, vco_offset3,
                                                     vco_offset4};
}  // namespace rcb
// Defaults of 0x020 to 0x02E; the checksum follows.
inline constexpr std::array<uint8_t, 15> radio_config_defaults = {
    6, 44, 42, 18, 105, 245, 8, 138, 16, 128, 0, 153, 9, 255, 255};

// ---- Radio Switch Block, 0x030 to 0x03F ---------------------------------------
inline constexpr uint16_t radio_switch_at = 0x030;
inline constexpr Range radio_switch{0x030, 0x03E};
namespace rsb {
// Six-position models: entry k (1 to 6) in byte 0x030 + k - 1.
inline constexpr uint16_t six_entry_at = 0x030;
inline constexpr Field six_slot{0, 2, 0};  // relative to the entry's byte
// The other models: entry k (1 to 3) in byte 0x036 + k - 1; their presence
// codes of system n in byte 0x02F + n.
inline constexpr uint16_t three_entry_at = 0x036;
inline constexpr Field three_slot{0, 1, 0};
inline constexpr Field three_enable{0, 5, 4};  // entry 2: also the call-alert-encode flag
inline constexpr Field presence{0, 6, 4};
// Six-position models: presence codes of systems 1 to 3 in 0x038, 0x036, 0x037.
inline constexpr Field six_presence_low{0, 3, 2};   // must not be 0
inline constexpr Field six_presence_high{0, 6, 4};  // must be 0
}  // namespace rsb

// ---- System blocks, 64 bytes each ----------------------------------------------
inline constexpr int system_count = 6;
constexpr uint16_t system_block_at(int n) { return static_cast<uint16_t>(0x040 + 64 * (n - 1)); }

namespace sys {  // offsets relative to the block start
inline constexpr Range part_a{0x00, 0x19};
inline constexpr Range part_b{0x1B, 0x2B};
inline constexpr Range part_c{0x30, 0x34};

inline constexpr uint8_t in_use_marker = 0x1F;
// The length byte a system block carries once it is in use.
inline constexpr uint8_t in_use_length = 26;

inline constexpr uint16_t block_marker = 0x00;
inline constexpr uint16_t block_length = 0x01;
inline constexpr uint16_t system_id_hi = 0x02;
inline constexpr uint16_t system_id_lo = 0x03;  // low 6 bits; bits 7, 6 set when packed
inline constexpr Field size_code{0x04, 4, 0};
inline constexpr Field univ_system{0x04, 7, 5};
inline constexpr uint16_t unit_id_word = 0x05;  // two bytes, high first
inline constexpr uint16_t zero_byte = 0x07;
inline constexpr Field failsoft_subfleet{0x08, 7, 7};
inline constexpr Field channel_standard{0x08, 6, 6};
inline constexpr Field trunking_trans{0x08, 5, 5};
inline constexpr Field failsoft_fleet{0x08, 4, 4};
inline constexpr Field connect_tone{0x08, 3, 1};
inline constexpr Field talk_permit_tone{0x08, 0, 0};
inline constexpr Field call_alert_decode{0x09, 7, 7};
inline constexpr Field call_alert_encode{0x09, 6, 6};
inline constexpr Field dyn_regroup{0x09, 5, 5};
inline constexpr Field ptt_id{0x09, 0, 0};
inline constexpr Field phone{0x0A, 6, 6};
inline constexpr Field fast_access{0x0A, 4, 3};
inline constexpr Field max_channels_20{0x0A, 0, 0};
inline constexpr uint16_t timeout_timer = 0x0B;
inline constexpr uint16_t slot_enable = 0x0C;    // bit t - 1: slot t
inline constexpr uint16_t slot_nibbles = 0x0D;   // slot t in 0x0D + (t - 1) div 2, odd t low
inline constexpr uint16_t failsoft_chan = 0x10;  // channel; 0x11 bits 3 to 0 kept
inline constexpr uint16_t control_chan = 0x12;   // channel k at 0x12 + 2 (k - 1)
inline constexpr Field emg_console_ack{0x1B, 7, 7};
inline constexpr Field emg_tactical{0x1B, 6, 6};
inline constexpr Field emg_alarm{0x1B, 5, 5};
inline constexpr Field emg_call{0x1B, 4, 4};
inline constexpr Field emg_alarm_silent{0x1B, 3, 3};
inline constexpr Field emg_ptt_id{0x1B, 0, 0};
inline constexpr uint16_t emg_size_code = 0x1C;  // bits 4 to 0; 7 to 5 cleared when packed
inline constexpr uint16_t emg_unit_id_word = 0x1D;
inline constexpr uint16_t emg_retries = 0x1F;
inline constexpr uint16_t failsoft_sub_chan = 0x20;  // channel k at 0x20 + 2 (k - 1)
inline constexpr uint16_t filler = 0x2D;             // 0x2D to 0x2F: 0xFF when packed
inline constexpr int filler_len = 3;
inline constexpr Field part_c_bit{0x33, 7, 7};   // cleared when packed
inline constexpr Field part_c_bits{0x34, 4, 1};  // cleared when packed
}  // namespace sys

// ---- Model Option Block, 0x1C0 to 0x1CF ----------------------------------------
inline constexpr Range model_option{0x1C0, 0x1CE};
inline constexpr uint16_t serial_at = 0x1C0;
inline constexpr int serial_len = 14;
inline constexpr uint16_t model_code_at = 0x1CE;

// ---- KORB Mode Table, 0x1D0 to 0x1DF -------------------------------------------
inline constexpr uint16_t korb_at = 0x1D0;
inline constexpr Range korb_table{0x1D0, 0x1D9};
inline constexpr std::array<uint8_t, 10> korb_defaults = {0, 9, 170, 9, 168, 9, 0, 88, 0, 9};

// 0x1E0 to 0x1FF: not interpreted.

}  // namespace codeplug::layout
