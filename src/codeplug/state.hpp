#pragma once
// codeplug/state.hpp: the codeplug in memory and what travels with it: the image, the decoded
// radio database of six trunked systems, the softpot records and the flags
// of the checks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "codeplug/models.hpp"

namespace codeplug {

inline constexpr int image_size = 512;
using Image = std::array<uint8_t, image_size>;

// Sentinels of subfleet numbers and failsoft subfleet channels.
inline constexpr int16_t disabled = 998;   // entry or channel switched off
inline constexpr int16_t not_valid = 999;  // not valid for this radio or size code

// An array indexed from 1, as the records number their systems, entries and
// channels.
template <class T, std::size_t N>
struct one_based {
  std::array<T, N> v{};
  T& operator[](int k) { return v.at(static_cast<std::size_t>(k - 1)); }
  const T& operator[](int k) const { return v.at(static_cast<std::size_t>(k - 1)); }
  static constexpr int size() { return static_cast<int>(N); }
  auto begin() { return v.begin(); }
  auto end() { return v.end(); }
  auto begin() const { return v.begin(); }
  auto end() const { return v.end(); }
  bool operator==(const one_based&) const = default;
};

// One trunked system, decoded from its system block.
struct sys_rec {
  int16_t system_no = 0;
  one_based<int16_t, 4> control_chan;
  int32_t system_id = 0;
  int16_t fleet_id = 0;  // block * 256 + fleet number
  int32_t univ_system = 0;
  int32_t call_alert_id = 0;
  one_based<int16_t, 6> subfleet;  // 0 to 15, disabled, not_valid
  int16_t indiv_id = 0;
  int16_t size_code = 0;      // 0 to 16 for A to Q
  uint8_t channel_type = 0;   // 0 standard, 1 splinter
  int16_t max_channels = 0;   // 5 or 20
  uint8_t trunking_type = 0;  // 1 message, 2 transmission
  uint8_t failsoft_type = 0;  // 0 none, 1 by fleet, 2 by subfleet
  int16_t failsoft_chan = 0;
  one_based<int16_t, 6> failsoft_sub_chan;  // channel or disabled
  int16_t connect_tone = 0;
  uint8_t talk_permit = 0;  // 1 tone, 2 silent
  int16_t timeout_timer = 0;
  uint8_t call_alert = 0;  // 0 none, 1 decode, 2 encode, 3 both
  uint8_t phone = 0;
  uint8_t fast_access = 0;  // 1 disabled, 2 forced, 3 init_rx
  uint8_t dyn_regroup = 0;
  uint8_t emg_call = 0;
  uint8_t emg_ptt_id = 0;
  uint8_t emg_alarm = 0;
  uint8_t emg_console_ack = 0;
  uint8_t emg_alarm_silent = 0;
  uint8_t emg_tactical = 0;
  uint8_t ptt_id = 0;
  int16_t emg_retries = 0;
  int16_t emg_size_code = 0;
  int16_t emg_indiv_id = 0;
  int16_t emg_fleet_id = 0;
  int16_t emg_subfleet = 0;  // 0 to 15; disabled only in memory
  int16_t block_length = 0;
  int16_t block_marker = 0;
  // Values whose schema row keeps them without a member of their own, by
  // the row's key.
  std::map<std::string, int32_t, std::less<>> held;
  bool operator==(const sys_rec&) const = default;
};

// The softpot (alignment) values.
struct rab {
  int16_t phase = 0;
  one_based<int16_t, 4> vco;  // bandsplits 1 to 4
  int16_t volume = 0;
  int16_t tx_data = 0;
  int16_t tx_dtmf = 0;
  int16_t tx_connect = 0;
  int16_t tx_hispeed = 0;
  bool operator==(const rab&) const = default;
};

using Rdb = one_based<sys_rec, 6>;

struct State {
  Image codeplug_image{};
  Rdb rdb;
  rab cur_rab;   // values being aligned; packed back into the image
  rab orig_rab;  // values as they came from the codeplug

  std::string model_text;
  std::string serial_text = " ";
  std::string radio_sw_version = "     ";
  std::string codeplug_serial;
  std::string data_version = "     ";
  bool codeplug_obtained = false;
  bool from_disk = false;
  // The radio's codeplug exactly as last read whole from it in this run, the
  // serial number read with it and the link's count of memory writes then:
  // while no write has gone out since, it is that radio's backup as it is.
  struct RadioCopy {
    Image image{};
    std::string serial;
    long writes = 0;
  };
  std::optional<RadioCopy> radio_copy;
  // The serial number the check before programming read from the radio.
  std::string checked_serial;
  uint8_t invalid_systems = 0;  // bit n - 1 set: system n not in use
  int call_alert_encode = 0;

  // Results of the checks, rebuilt by every verification.
  bool may_align = false;
  bool may_view = false;
  bool rcb_bad = false;
  bool mob_bad = false;
  bool korb_bad = false;
  int model_index = unknown_model_index;  // of model_text
  int model_class = unknown_model_class;

  // A radio read whose block checksums failed twice: the check window of
  // the first damaged block (2, 5, 4), 100 + n for system n, 0 when intact.
  // Such an image is neither saved nor programmed.
  int read_damage = 0;
  int read_block_size = 64;
  std::string archive_name;
};

}  // namespace codeplug
