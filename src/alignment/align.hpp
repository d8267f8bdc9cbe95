#pragma once
// The alignment screens: the seven screens as data over one skeleton, and
// the radio operations they share (keying, tuning, the softpot frame).
#include <cstdint>
#include <optional>
#include <string>

#include "codeplug/state.hpp"
#include "state/app.hpp"
#include "ui/fields.hpp"

namespace alignment {

inline constexpr int vco_screen = 1, phase_screen = 2, tx_dtmf_screen = 3, tx_connect_screen = 4,
                     volume_screen = 5, tx_data_screen = 6, tx_hispeed_screen = 7;

struct AudioBytes {
  uint8_t hi, lo, d;
};

// One alignment screen: its form, where its fields are, its range and what
// keying it means for the radio.
struct AlignScreen {
  int screen_no;
  std::string name;    // in the alignment record
  std::string suffix;  // of the title
  int legend;
  ui::fld_table fields;
  ui::msg_table messages;
  int freq_field, value_field, orig_field, tx_field;  // 0: none
  int bandsplit_field;                                // VCO only
  int max;                                            // of the attenuation; min is 0
  int width;                                          // of the attenuation's text
  bool block_persists;  // a rejected entry blocks the keys until one is accepted
  std::string help_title, help_file;
  int help_pages;
  std::optional<AudioBytes> audio;  // none: no transmitter on this screen
  uint8_t key_mode;
  int16_t codeplug::rab::*field;  // none on the VCO screen (by bandsplit)

  bool receive() const { return screen_no == volume_screen; }
  bool transmit() const { return audio.has_value(); }
};

const AlignScreen& screen_of(int screen_no);

// The screen's softpot in a record; the bandsplit (1 to 4) matters only for
// the VCO screen.
int16_t& rab_value(codeplug::rab& r, const AlignScreen& s, int bandsplit);
int16_t rab_value(const codeplug::rab& r, const AlignScreen& s, int bandsplit);

// ---- Pure pieces -------------------------------------------------------------

// The set-frequency word of a frequency: 32 counts per 25 kHz step above
// the band's base, bit 15 set for a transmit frequency.
uint16_t channel_word(double mhz, bool receive);
// The bandsplit a softpot frame uses for a frequency.
int frame_bandsplit(double mhz);
// The bandsplit field's value for a frequency; 0 outside the four ranges.
int bandsplit_of(double mhz);
// Default frequency of bandsplit 1 to 4.
std::string bandsplit_frequency(int bandsplit);

// The four data bytes and the control byte of one softpot frame.
struct PotFrame {
  uint8_t control, vco, mode, phase_data, volume;
  bool operator==(const PotFrame&) const = default;
};
PotFrame baseline_frame(const codeplug::rab& cur, double mhz);
PotFrame live_frame(const codeplug::rab& cur, int screen_no, double mhz, int value);

// ---- The screens -------------------------------------------------------------

// Runs one alignment screen; the caller's legend set comes back after it.
void align_screen(App& app, int screen_no, int caller_legend);

// The window after the transmitter time-out dekeyed the radio; F10 closes it.
void timeout_window(ui::Ui& u);

}  // namespace alignment
