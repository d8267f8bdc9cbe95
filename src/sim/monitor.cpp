/*
 * Turns one radio event into one line of text by looking at the alignment state before and after
 * it. The event's kind selects the wording in describe, and small helpers format the frequency,
 * audio path, softpot levels and memory block. Values without a known name fall back to raw hex,
 * so an unexpected setting still shows. Nothing is kept between calls: what counts as a change
 * comes from the event alone.
 */
#include "sim/monitor.hpp"

#include <cstdio>
#include <vector>

namespace sim {

namespace {

// The signal an audio path feeds to the modulator, and the softpot that sets
// its level.  A path never sent counts as the normal one.
struct PathInfo {
  uint16_t address;
  uint8_t value;
  const char* name;  // as the AUDIO line shows it
  const char* pot;   // the attenuation the TX ON line shows
};
constexpr PathInfo paths[] = {
    {0x0000, 0x00, "NORMAL", "VCO"},
    {0x0100, 0x30, "PHASE TONE", "PHASE"},
    {0x0300, 0x0A, "DTMF", "DTMF"},
    {0x0200, 0x0C, "DATA", "DATA"},
    {0x0100, 0x02, "HIGH SPEED DATA", "HIGH SPEED"},
};

// Address and value must both match, since 0x0100 serves two paths. Returns null for a pair not in
// the table.
const PathInfo* path_info(const std::optional<AudioPath>& a) {
  AudioPath p = a.value_or(AudioPath{0, 0});
  for (const auto& i : paths)
    if (i.address == p.address && i.value == p.value) return &i;
  return nullptr;
}

std::string hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}

// A negative attenuation marks a register value with no matching step, so the raw register is
// shown.
std::string vco_text(const Softpot& s) {
  if (s.vco_attenuation() < 0) return "VCO register " + hex(s.vco, 2);
  return "VCO " + std::to_string(s.vco_attenuation());
}

// DTMF, DATA and HIGH SPEED share the data attenuation and differ only in their label.
std::string pot_text(const std::string& pot, const Softpot& s) {
  if (pot == "VCO") return vco_text(s);
  if (pot == "PHASE") return "PHASE " + std::to_string(s.phase_attenuation());
  return pot + " " + std::to_string(s.data_attenuation());
}

std::string rx_audio_text(const Softpot& s) {
  if (s.mode == 0x58) return "RX AUDIO OPEN";
  if (s.mode == 0x09) return "RX AUDIO CLOSED";
  return "MODE " + hex(s.mode, 2);
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

// The level is left out while no softpot setting is present or when the audio path is unknown.
std::string tx_on(const AlignmentState& a) {
  std::string line = "TX ON " + mhz_text(a.frequency) + " MHz";
  const PathInfo* p = path_info(a.audio);
  if (p && a.softpot) line += ", " + pot_text(p->pot, *a.softpot);
  return line;
}

// With no earlier setting all five parts are listed, otherwise just those that differ. The "was
// &&" in each condition keeps an empty optional from being dereferenced.
std::string softpot_line(const std::optional<Softpot>& was, const Softpot& now) {
  std::vector<std::string> parts;
  auto add = [&](bool changed, std::string text) {
    if (!was || changed) parts.push_back(std::move(text));
  };
  add(was && was->vco != now.vco, vco_text(now));
  add(was && was->phase_attenuation() != now.phase_attenuation(),
      "PHASE " + std::to_string(now.phase_attenuation()));
  add(was && was->data_attenuation() != now.data_attenuation(),
      "DATA " + std::to_string(now.data_attenuation()));
  add(was && was->volume != now.volume, "VOLUME " + std::to_string(now.volume_attenuation()));
  add(was && was->mode != now.mode, rx_audio_text(now));
  if (parts.empty()) return "";
  return "SOFTPOT " + join(parts);
}

std::string block(const Event& e) {
  return "block at " + hex(e.address, 3) + ", " + std::to_string(e.count) + " bytes";
}

}  // namespace

std::string mhz_text(FrequencyWord f) {
  int64_t c = f.centihertz();  // hundredths of a hertz
  char buf[32];
  // 10,000 units are 100 Hz, the fourth decimal of a MHz: 81,551,250,000 gives "815.5125", while
  // 81,551,255,000 needs all eight and gives "815.51255000".
  if (c % 10'000 == 0)
    std::snprintf(buf, sizeof buf, "%lld.%04lld", static_cast<long long>(c / 100'000'000),
                  static_cast<long long>(c / 10'000 % 10'000));
  else
    std::snprintf(buf, sizeof buf, "%lld.%08lld", static_cast<long long>(c / 100'000'000),
                  static_cast<long long>(c % 100'000'000));
  return buf;
}

std::string describe(const Event& e) {
  const AlignmentState& a = e.after;
  switch (e.kind) {
    case Event::Kind::mode:
      if (a.keyed()) return tx_on(a);
      if (a.mode == 0x20) return "TX OFF";
      // Leaving a keyed mode for one other than 0x20 also ends transmission, so the line says
      // both.
      return "MODE " + hex(a.mode, 2) + (e.before.keyed() ? ", TX OFF" : "");
    case Event::Kind::frequency:
      return "FREQUENCY " + mhz_text(a.frequency) + " MHz" +
             (a.frequency.transmit() ? " (transmit)" : " (receive)");
    case Event::Kind::audio: {
      // Address high byte, low byte and value: 0x0100 with 0x30 reads "(1, 0, 0x30)". An audio
      // event must carry a path in its after state.
      std::string raw = "(" + std::to_string(a.audio->address >> 8) + ", " +
                        std::to_string(a.audio->address & 0xFF) + ", " + hex(a.audio->value, 2) +
                        ")";
      const PathInfo* p = path_info(a.audio);
      return p ? std::string("AUDIO ") + p->name + " " + raw : "AUDIO " + raw;
    }
    case Event::Kind::softpot:
      return softpot_line(e.before.softpot, *a.softpot);
    case Event::Kind::pass_open:
      return "PROGRAMMING PASS OPEN";
    case Event::Kind::pass_closed:
      return "PROGRAMMING PASS CLOSED";
    case Event::Kind::write:
      return "PROGRAM " + block(e);
    case Event::Kind::write_refused:
      return "PROGRAM REFUSED " + block(e);
  }
  return "";
}

}  // namespace sim
