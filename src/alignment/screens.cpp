// The seven alignment screens as data, and the pure pieces of the radio
// operations: the frequency word, the bandsplits and the softpot frame.
#include <cmath>
#include <cstdio>

#include "alignment/align.hpp"
#include "ui/legends.hpp"
#include "vocab/band_plan.hpp"

namespace alignment {

namespace {

using ui::display_only;
using ui::fld_rec;
using ui::selectable;

fld_rec caption(std::string label, int col, int row, int msgno) {
  return {std::move(label), col, row, "", display_only, true, ui::inline_layout, msgno};
}
fld_rec value(std::string label, int col, int row, std::string v, int msgno,
              uint8_t access = selectable) {
  return {std::move(label), col, row, std::move(v), access, true, ui::inline_layout, msgno};
}

const std::string tx_range = "(806.0125 - 824.9875)...";
const std::string tx_is = "TRANSMITTER IS...........";
const std::string original = "ORIGINAL ATTENUATION IS..";

ui::msg_table messages(const std::string& first) {
  return {"", "", first, "Press Up/Down Arrow Keys to Adjust", "Type In Desired Value.", ""};
}

// The one screen with a bandsplit entry. Its last member is nullptr because no single rab field
// holds the value: rab_value() then picks one of the four vco entries by bandsplit.
AlignScreen vco() {
  return {
      vco_screen,
      "VCO",
      ":VCO",
      ui::legend::alignment_screen,
      {caption("BANDSPLIT NUMBER", 2, 4, 3), value("(1 - 4)..........", 18, 4, "1", 3),
       caption("FREQUENCY", 2, 5, 5), value(tx_range, 11, 5, "806.0125", 5),
       caption("VCO ATTENUATION (0-31)", 2, 6, 3), value("...........", 24, 6, "  ", 3),
       value(tx_is, 46, 4, "OFF", 1, display_only), value(original, 46, 5, "  ", 1, display_only)},
      {"", "", "Type in Desired Value, OR", "Press Up/Down Arrow Keys to Adjust",
       "Type in Desired Value.", ""},
      4,
      6,
      8,
      7,
      2,
      31,
      2,
      true,
      "VCO Help",
      "vco.hlp",
      7,
      AudioBytes{0, 0, 0},
      0x40,
      nullptr};
}

AlignScreen phase() {
  return {
      phase_screen,
      "PHASE",
      ":PHASE",
      ui::legend::alignment_screen,
      {caption("FREQUENCY", 2, 4, 5), value(tx_range, 11, 4, "815.5125", 5),
       caption("PHASE ATTENUATION (0-15)", 2, 5, 3), value(".........", 26, 5, "  ", 3),
       value(tx_is, 46, 4, "OFF", 1, display_only), value(original, 46, 5, "  ", 1, display_only)},
      messages("Type In Desired Value, OR"),
      2,
      4,
      6,
      5,
      0,
      15,
      2,
      false,
      "Phase Modulation Help",
      "phase.hlp",
      5,
      AudioBytes{1, 0, 0x30},
      0x48,
      &codeplug::rab::phase};
}

// Uses the 851-869 MHz range, has no transmitter state field, and gives std::nullopt where the
// other screens give audio bytes.
AlignScreen volume() {
  return {volume_screen,
          "VOLUME",
          ":VOLUME",
          ui::legend::trunking_screen,
          {caption("FREQUENCY", 2, 4, 5), value("(851.0125 - 869.9875)...", 11, 4, "860.5125", 5),
           caption("VOLUME ATTENUATION (0-255)", 2, 5, 3), value(".......", 28, 5, "   ", 3),
           value(original, 46, 4, "   ", 1, display_only)},
          messages("Type In Desired Value, OR"),
          2,
          4,
          5,
          0,
          0,
          255,
          3,
          true,
          "Volume Help",
          "volume.hlp",
          4,
          std::nullopt,
          0,
          &codeplug::rab::volume};
}

// The four transmit data and tone entries share one form.
AlignScreen tx_entry(int screen_no, std::string name, std::string suffix, std::string label,
                     std::string dots, int dots_col, std::string help, AudioBytes audio,
                     uint8_t mode, int16_t codeplug::rab::*field) {
  // dots_col is 2 plus the label's length, so the dots start right after the label. "TX HISPEED
  // ATTENUATION (0-15)" has 29 characters, which gives 31, and its 4 dots end at column 35 just as
  // 7 dots from column 28 do. Keep that sum when a label changes.
  return {
      screen_no,
      std::move(name),
      std::move(suffix),
      ui::legend::alignment_screen,
      {caption("FREQUENCY", 2, 4, 5), value(tx_range, 11, 4, "815.5125", 5),
       caption(std::move(label), 2, 5, 3), value(std::move(dots), dots_col, 5, "  ", 3),
       value(tx_is, 46, 4, "OFF", 1, display_only), value(original, 46, 5, "  ", 1, display_only)},
      messages("Type In Desired Value OR"),
      2,
      4,
      6,
      5,
      0,
      15,
      2,
      false,
      std::move(help),
      "data.hlp",
      5,
      audio,
      mode,
      field};
}

// Position counts: screen_of() looks an entry up by its number minus one, so an entry's screen
// number must be its place counted from 1. The table is built on the first call and kept, so
// references into it stay valid.
const std::vector<AlignScreen>& table() {
  static const std::vector<AlignScreen> t = {
      vco(),
      phase(),
      tx_entry(tx_dtmf_screen, "TX DTMF", ":TX DTMF", "TX DTMF ATTENUATION (0-15)", ".......", 28,
               "TXDTMF Help", {3, 0, 0x0A}, 0x48, &codeplug::rab::tx_dtmf),
      tx_entry(tx_connect_screen, "TX CONNECT TONE", ":TX CONNECT TONE",
               "TX CONNECT TONE ATTEN (0-15)", ".....", 30, "TX CONNECT TONE Help", {2, 0, 0x0C},
               0x40, &codeplug::rab::tx_connect),
      volume(),
      tx_entry(tx_data_screen, "TX DATA", ":TX DATA", "TX DATA ATTENUATION (0-15)", ".......", 28,
               "TXDATA Help", {2, 0, 0x0C}, 0x40, &codeplug::rab::tx_data),
      tx_entry(tx_hispeed_screen, "TX HISPEED", ":TX HISPEED", "TX HISPEED ATTENUATION (0-15)",
               "....", 31, "TX DTMF HIGH SPEED Help", {1, 0, 0x02}, 0x48,
               &codeplug::rab::tx_hispeed),
  };
  return t;
}

}  // namespace

// Numbers outside 1 to 7 throw std::out_of_range from at(); 0 becomes a huge index in the cast,
// not a negative one.
const AlignScreen& screen_of(int screen_no) {
  return table().at(static_cast<std::size_t>(screen_no - 1));
}

// Returns a reference into r, so a caller can write through it. bandsplit matters only when the
// screen has no field; vco is indexed from 1, and a bandsplit outside 1 to 4 falls back to entry
// 1.
int16_t& rab_value(codeplug::rab& r, const AlignScreen& s, int bandsplit) {
  return s.field ? r.*(s.field) : r.vco[bandsplit < 1 || bandsplit > 4 ? 1 : bandsplit];
}
int16_t rab_value(const codeplug::rab& r, const AlignScreen& s, int bandsplit) {
  return rab_value(const_cast<codeplug::rab&>(r), s, bandsplit);
}

// A frequency one channel_spacing above its base gives 32: 0x0020 for receive, 0x8020 for
// transmit, since bit 15 carries the direction. The two directions count from different bases.
uint16_t channel_word(double mhz, bool receive) {
  // The radio's word is worked out in single precision, as it always was.
  const double f = static_cast<float>(mhz);
  const auto& band = vocab::standard_band;
  const double base = receive ? band.base : band.low;
  const long n = std::lround(((f - base) / vocab::channel_spacing) * 32);
  const auto word = static_cast<uint16_t>(n & 0xFFFF);
  return receive ? static_cast<uint16_t>(word & 0x7FFF) : static_cast<uint16_t>(word | 0x8000);
}

// There is no range check: the result is always 1 to 4, so baseline_frame() can index vco with it
// directly. 815.5125 gives 3.
int frame_bandsplit(double mhz) {
  if (mhz < 810.75) return 1;
  if (mhz < 815.5) return 2;
  if (mhz < 820.25) return 3;
  return 4;
}

// Unlike frame_bandsplit(), this can refuse: 0 means outside the band or between two splits, as
// 810.74 is.
int bandsplit_of(double f) {
  if (f >= vocab::standard_band.low && f <= 810.7375) return 1;
  if (f >= 810.75 && f <= 815.4875) return 2;
  if (f >= 815.5 && f <= 820.2375) return 3;
  if (f >= 820.26 && f <= vocab::standard_band.gap_top) return 4;
  return 0;
}

// A frequency inside the split asked for, so 2 gives 810.7625; a number outside 1 to 4 gives the
// first.
std::string bandsplit_frequency(int bandsplit) {
  static const char* const f[] = {"806.0125", "810.7625", "815.5125", "824.9875"};
  return f[bandsplit < 1 || bandsplit > 4 ? 0 : bandsplit - 1];
}

namespace {
// Phase needs five bits: the low four travel inverted in phase_data(), the fifth as 4 added to the
// control byte. Phase 18 gives 4 here and 15 - 2 = 13 there.
uint8_t phase_bit(int phase) { return phase > 15 ? 4 : 0; }
// Phase 5 and data 3 give 0xAC: 15 - 5 in the high nibble, 15 - 3 in the low one.
uint8_t phase_data(int phase, int data) {
  return static_cast<uint8_t>(((15 - phase % 16) & 0x0F) << 4 | ((15 - data) & 0x0F));
}
}  // namespace

// The frame carries the attenuations upside down, so volume attenuation 0 sends 255. The data
// nibble starts out from tx_dtmf.
PotFrame baseline_frame(const codeplug::rab& cur, double mhz) {
  return {static_cast<uint8_t>(0xA8 + phase_bit(cur.phase)),
          static_cast<uint8_t>(31 - cur.vco[frame_bandsplit(mhz)]), 9,
          phase_data(cur.phase, cur.tx_dtmf), static_cast<uint8_t>(255 - cur.volume)};
}

// Starts from the stored values and overwrites just the parts the current screen works on, with v
// in place of the stored setting; cur is not changed.
PotFrame live_frame(const codeplug::rab& cur, int screen_no, double mhz, int v) {
  PotFrame f = baseline_frame(cur, mhz);
  switch (screen_no) {
    case vco_screen:
      f.control = static_cast<uint8_t>(0xAA + phase_bit(cur.phase));
      f.vco = static_cast<uint8_t>(31 - v);
      break;
    case phase_screen:
      f.control = static_cast<uint8_t>(0xA8 + phase_bit(v));
      // The data nibble is kept: with v 7, 0xAC becomes 0x8C.
      f.phase_data = static_cast<uint8_t>((f.phase_data & 0x0F) | ((15 - v % 16) & 0x0F) << 4);
      break;
    case volume_screen:
      f.control = phase_bit(cur.phase);
      f.mode = 0x58;
      f.volume = static_cast<uint8_t>(255 - v);
      break;
    default:  // the transmit data and tone entries
      // The four entries share the low nibble, so v replaces the tx_dtmf value that
      // baseline_frame() put there: v 4 turns 0xAC into 0xAB.
      f.phase_data = static_cast<uint8_t>((f.phase_data & 0xF0) | ((15 - v) & 0x0F));
      break;
  }
  return f;
}

}  // namespace alignment
