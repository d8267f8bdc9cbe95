#pragma once
// What the codeplug text tests share: a program that exports an archive as a text, the factory
// codeplug of a model, and random valid images.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cli_fixture.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/fleetmap.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/schema.hpp"
#include "codeplug_fixture.hpp"
#include "sim/default_codeplug.hpp"

namespace text_fixture {

namespace cs = codeplug::schema;

using cli_fixture::Outcome;

struct TextPc : cli_fixture::CommandPc {
  std::string exported(const std::string& archive) {
    const Outcome r = run({"export", path(archive)});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
};

inline codeplug::Image factory(int model) {
  const auto mem = sim::default_codeplug(model);
  codeplug::Image img{};
  std::copy_n(mem.begin(), img.size(), img.begin());
  return img;
}

// The text with the first from replaced by to; the line it is on.
inline std::string replaced(std::string text, const std::string& from, const std::string& to,
                            int* line = nullptr) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at == std::string::npos) return text;
  if (line) *line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
  return text.replace(at, from.size(), to);
}

// The text with the value of the first key replaced (its comment kept).
inline std::string with_value(std::string text, const std::string& key, const std::string& value,
                              int* line = nullptr) {
  const std::size_t at = text.find(" " + key + ": ");
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return text;
  if (line) *line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + at, '\n'));
  const std::size_t from = at + key.size() + 3;
  const std::size_t end = std::min(text.find("  #", from), text.find('\n', from));
  return text.replace(from, end - from, value);
}

// The text without its heading line, which names the file.
inline std::string body(const std::string& text) { return text.substr(text.find('\n')); }

// A valid codeplug with random values: every list value one of its list, the
// numbers and channels in range, fleet maps that fit.
inline codeplug::Image random_image(std::mt19937& rng, int model) {
  codeplug::State cp;
  codeplug_fixture::load(cp, factory(model));
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  for (int n = 1; n <= 6; ++n) {
    if (!codeplug::system_in_use(cp, n)) continue;
    const cs::SysRef ref{&cp, n};
    codeplug::sys_rec& r = cp.rdb[n];
    // The fleet maps first: they decide the subfleet lists.
    for (int tries = 0; tries < 1000; ++tries) {
      const std::string letters = "ABCDEFGHIJKMOQ";
      r.size_code = static_cast<int16_t>(letters[static_cast<std::size_t>(pick(14))] - 'A');
      r.fleet_id = static_cast<int16_t>(pick(0x800));
      r.indiv_id = static_cast<int16_t>(pick(0x800));
      if (cs::fleet_map_holds(cs::size_letter(r.size_code), platform::hex_text(r.fleet_id, 3),
                              platform::hex_text(r.indiv_id, 3)))
        break;
    }
    r.emg_size_code = r.size_code;
    r.emg_fleet_id = r.fleet_id;
    r.emg_indiv_id = r.indiv_id;
    r.system_id = pick(0x10000) & ~0xC0;
    r.timeout_timer = static_cast<int16_t>(pick(256));
    r.channel_type = static_cast<uint8_t>(pick(2));
    for (int k = 1; k <= 4; ++k) r.control_chan[k] = static_cast<int16_t>(pick(760));
    for (const cs::Row& row : cs::system_rows()) {
      if (!row.store || !row.on_model(cp) || row.codec != cs::Codec::choice) continue;
      const cs::Choices* list = row.choices_for ? row.choices_for(ref) : row.choices;
      if (!list || (row.shown && !row.shown(ref))) continue;
      const auto& items = list->items;
      const cs::Verdict ok = row.check(
          ref, items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))].text);
      if (ok.accepted) row.store(ref, ok.text);
    }
    const auto call_alert =
        cs::derived_call_alert(cs::size_letter(r.size_code), platform::hex_text(r.fleet_id, 3),
                               platform::hex_text(r.indiv_id, 3));
    if (call_alert) cs::row("call_alert_id").store(ref, *call_alert);
  }
  codeplug::Image img;
  codeplug::pack(cp, img);
  codeplug::compute_checksums(img);
  return img;
}

}  // namespace text_fixture
