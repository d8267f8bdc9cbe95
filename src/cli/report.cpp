// The decoded codeplug laid out as the printout lays it out (label, leader
// dots, value), in JSON for scripts, and the comparison of two images.
#include "cli/report.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>

#include "codeplug/layout.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"

namespace cli {

namespace {

// ---- Text --------------------------------------------------------------------

std::string dotted(const std::string& label, std::size_t width) {
  // Dots fill up to width - 1 and a blank closes the column: "Product" (7) at width 47 gets 39
  // dots and the blank. A label of width - 1 or longer gets no dots but still the blank, so its
  // value starts further right instead of running into the label.
  std::string s = label;
  if (s.size() + 1 < width) s += std::string(width - 1 - s.size(), '.');
  return s + " ";
}

void underlined(std::ostream& out, const std::string& title) {
  out << title << "\n" << std::string(title.size(), '-') << "\n";
}

// ---- JSON --------------------------------------------------------------------

using json = nlohmann::ordered_json;

// A document written out; a byte that is not UTF-8 (a file name) becomes
// the replacement character rather than invalid JSON.
void write_json(std::ostream& out, const json& doc) {
  out << doc.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
}

// ---- Comparison --------------------------------------------------------------

void compare_values(const std::string& where, const std::string& screen, const std::string& name,
                    const std::string& a, const std::string& b, std::vector<Change>& out) {
  // Equal values leave no trace, so callers hand over each pair without testing it first.
  if (a != b) out.push_back({where, screen, name, a, b});
}

// Fields of one screen by name, in the order of the first image, then those
// only the second shows.
void compare_screen(const std::string& where, const codeplug::schema::ShownSection* a,
                    const codeplug::schema::ShownSection* b, std::vector<Change>& out,
                    const std::string& suffix = {}) {
  constexpr const char* not_shown = "(not shown)";
  // At least one of a and b must be given: the title comes from a, and from b when a is null.
  const std::string title = (a ? a->title : b->title) + suffix;
  // The second image's values still unmatched. Each match is erased below, so what is left at the
  // end is shown by b alone. Names must be unique within a screen: a repeated one would overwrite
  // the earlier value here.
  std::map<std::string, std::string> in_b;
  if (b)
    for (const auto& f : b->values) in_b[f.row->name] = f.value;
  if (a)
    for (const auto& f : a->values) {
      const auto it = in_b.find(f.row->name);
      compare_values(where, title, f.row->name, f.value, it == in_b.end() ? not_shown : it->second,
                     out);
      if (it != in_b.end()) in_b.erase(it);
    }
  if (b)
    for (const auto& f : b->values)
      if (in_b.count(f.row->name))
        compare_values(where, title, f.row->name, not_shown, f.value, out);
}

constexpr const char* hidden_suffix = " (hidden)";

// The values hidden in both images that differ.
void compare_hidden(const std::string& where, const codeplug::schema::ShownSection& a,
                    const codeplug::schema::ShownSection& b, std::vector<Change>& out) {
  // Rows are matched by their address in the schema. A row hidden in one image and shown in the
  // other is passed over here; compare_screen already sets its value against "(not shown)".
  for (const auto& fa : a.values)
    for (const auto& fb : b.values)
      if (fa.row == fb.row)
        compare_values(where, a.title + hidden_suffix, fa.row->name, fa.value, fb.value, out);
}

std::vector<Change> changes(const Decoded& a, const Decoded& b) {
  std::vector<Change> out;
  // Trimmed, so a difference in the blanks around the text makes no change here; compare tells
  // such bits later as bytes.
  compare_values("identity", "", "model", platform::trim(a.model), platform::trim(b.model), out);
  compare_values("identity", "", "serial", platform::trim(a.serial), platform::trim(b.serial), out);
  // Checks by name: a system in use in one image only has checks in it only.
  std::map<std::string, bool> checks_b;
  for (const auto& c : b.checks) checks_b[c.name] = c.ok;
  for (const auto& c : a.checks) {
    const auto it = checks_b.find(c.name);
    if (it == checks_b.end()) continue;
    compare_values("check", "", c.name, c.ok ? "good" : "bad", it->second ? "good" : "bad", out);
  }
  // Systems are paired by position and named by the first image's number, so both lists must run
  // in the same order.
  for (std::size_t i = 0; i < a.systems.size() && i < b.systems.size(); ++i) {
    const DecodedSystem& sa = a.systems[i];
    const DecodedSystem& sb = b.systems[i];
    const std::string where = "system " + std::to_string(sa.n);
    if (sa.in_use != sb.in_use)
      compare_values(where, "", "in use", sa.in_use ? "yes" : "no", sb.in_use ? "yes" : "no", out);
    // The same model shows the same screens; another model (already a change
    // of its own) may show one more.  A system in use in one image only
    // has its values against "(not shown)".  Of the values hidden in both,
    // those that differ.
    const std::size_t n = std::max(sa.screens.size(), sb.screens.size());
    // With n the longer of the two lists, at most one side is null for any k, which compare_screen
    // relies on.
    for (std::size_t k = 0; k < n; ++k)
      compare_screen(where, k < sa.screens.size() ? &sa.screens[k] : nullptr,
                     k < sb.screens.size() ? &sb.screens[k] : nullptr, out);
    for (const auto& ha : sa.hidden)
      for (const auto& hb : sb.hidden)
        if (ha.section == hb.section) compare_hidden(where, ha, hb, out);
    // Hidden values of the system in use are told too, against "(not shown)" on the other side.
    // Their titles carry the hidden suffix, which change_key strips again so that compare finds
    // them by the plain section title.
    if (sa.in_use != sb.in_use)
      for (const auto& h : sa.in_use ? sa.hidden : sb.hidden)
        compare_screen(where, sa.in_use ? &h : nullptr, sa.in_use ? nullptr : &h, out,
                       hidden_suffix);
  }
  // Softpots are paired by position as well, and their current values are what is compared.
  for (std::size_t i = 0; i < a.softpots.size() && i < b.softpots.size(); ++i)
    compare_values("softpot", "", a.softpots[i].name, std::to_string(a.softpots[i].current),
                   std::to_string(b.softpots[i].current), out);
  return out;
}

// " bits 4-1", " bit 7, bits 2-0": the bits of a mask, highest first; empty for none.
std::string bits_text(int mask) {
  std::string runs;
  for (int k = 7; k >= 0; --k) {
    if (!(mask & (1 << k))) continue;
    // Extends the run downwards from its highest bit. For mask 0x87, bit 7 stands alone because
    // bit 6 is clear, then k = 2 runs down to 0, giving " bit 7, bits 2-0".
    int low = k;
    while (low > 0 && (mask & (1 << (low - 1)))) --low;
    runs += (runs.empty() ? " " : ", ") +
            (low == k ? "bit " + std::to_string(k)
                      : "bits " + std::to_string(k) + "-" + std::to_string(low));
    // The loop's own step then goes on below the run, so none of its bits is told twice.
    k = low;
  }
  return runs;
}

std::string hex3(int v) {
  // Room for "0x", five digits and the terminator; %03X pads to three digits but does not cut
  // longer values.
  char b[8];
  std::snprintf(b, sizeof b, "0x%03X", v);
  return b;
}

}  // namespace

void write_show_text(std::ostream& out, const App& app, const std::string& file, const Decoded& d) {
  constexpr std::size_t head = 47, field = 36;
  out << dotted("Product", head) << app.family_name << "\n";
  out << dotted("Model Number", head) << platform::escape_controls(d.model) << "\n";
  out << dotted("Serial Number", head) << platform::escape_controls(d.serial) << "\n";
  out << dotted("Codeplug obtained from", head) << "Disk\n";
  out << dotted("Disk File Name", head) << platform::escape_controls(file) << "\n";
  // Two passes over the same list: systems in use first, then the others. The label stands before
  // the first system of a pass and blanks of the same width before the rest; a pass that finds no
  // system prints nothing, not even its label.
  for (const bool in_use : {true, false}) {
    bool first = true;
    for (const DecodedSystem& s : d.systems) {
      if (s.in_use != in_use) continue;
      const std::string label = !first   ? std::string(head, ' ')
                                : in_use ? dotted("Number of Programmed Systems", head)
                                         : dotted("Invalid Systems", head);
      out << label << "system #" << s.n << "\n";
      first = false;
    }
  }
  out << dotted("Integrity Checks", head);
  const auto bad = d.failed_checks();
  if (bad.empty()) out << "passed\n";
  // The first failure continues the label's line, so it gets no indent; later ones are indented to
  // the value column.
  for (std::size_t i = 0; i < bad.size(); ++i)
    out << (i ? std::string(head, ' ') : std::string()) << "FAILED: " << bad[i] << "\n";

  for (const DecodedSystem& s : d.systems) {
    // Systems out of use appear in the list above but get no section of their own.
    if (!s.in_use) continue;
    const std::string title = "TRUNKED SYSTEM #" + std::to_string(s.n);
    out << "\n"
        << std::string(title.size(), '-') << "\n"
        << title << "\n"
        << std::string(title.size(), '-') << "\n";
    for (const codeplug::schema::ShownSection& screen : s.screens) {
      out << "\n";
      underlined(out, screen.title);
      for (const codeplug::schema::Shown& f : screen.values)
        out << dotted(f.row->name, field) << f.value << "\n";
    }
  }

  out << "\n";
  underlined(out, "SOFTPOT ALIGNMENT VALUES");
  out << std::string(field, ' ') << "CURRENT  ORIGINAL\n";
  for (const Softpot& p : d.softpots) {
    std::string cur = std::to_string(p.current);
    // Nine characters, the width of "CURRENT  " in the heading, so the original value falls under
    // ORIGINAL.
    cur.resize(9, ' ');
    out << dotted(std::string(p.name) + " Attenuation", field) << cur << p.original << "\n";
  }
}

void write_show_json(std::ostream& out, const App& app, const std::string& file, const Decoded& d) {
  json doc;
  // The name goes in raw: JSON escapes control characters itself, and write_json replaces bytes
  // that are not UTF-8.
  doc["file"] = file;
  doc["product"] = app.family_name;
  doc["model"] = platform::trim(d.model);
  doc["model_code"] = d.model_code;
  doc["serial"] = platform::trim(d.serial);
  doc["checks"] = json::array();
  for (const CheckResult& c : d.checks) doc["checks"].push_back({{"name", c.name}, {"ok", c.ok}});
  doc["systems"] = json::array();
  // Unlike the text printout, systems out of use are listed here too, marked by in_use.
  for (const DecodedSystem& s : d.systems) {
    json screens = json::array();
    for (const codeplug::schema::ShownSection& sc : s.screens) {
      json fields = json::array();
      for (const codeplug::schema::Shown& f : sc.values)
        fields.push_back({{"name", f.row->name}, {"key", f.row->key}, {"value", f.value}});
      screens.push_back({{"title", sc.title}, {"fields", std::move(fields)}});
    }
    doc["systems"].push_back(
        {{"system", s.n}, {"in_use", s.in_use}, {"screens", std::move(screens)}});
  }
  doc["softpots"] = json::array();
  for (const Softpot& p : d.softpots)
    doc["softpots"].push_back({{"name", p.name}, {"current", p.current}, {"original", p.original}});
  write_json(out, doc);
}

namespace {

namespace L = codeplug::layout;

// The bits of a field, as a mask of its byte.
uint8_t mask_of(const L::Field& f) {
  // For hi 4 and lo 1 this is ((1 << 4) - 1) << 1 = 0x1E. A whole byte, hi 7 and lo 0, needs 1 <<
  // 8, which the unsigned arithmetic holds before the cast.
  return static_cast<uint8_t>(((1u << (f.hi - f.lo + 1)) - 1) << f.lo);
}

std::string screen_of(const std::string& title) {
  // A change to a hidden value must be found under the same key as one to a shown value, so the
  // suffix is dropped.
  return title.ends_with(hidden_suffix) ? title.substr(0, title.size() - std::strlen(hidden_suffix))
                                        : title;
}

std::string change_key(const std::string& where, const std::string& screen,
                       const std::string& name) {
  // The separator is a control character, so the three parts cannot run together into another
  // change's key.
  return where + '\x1f' + screen_of(screen) + '\x1f' + name;
}

// The values a decoded system shows or hides, by row.
std::map<const codeplug::schema::Row*, std::string> values_of(const DecodedSystem& s) {
  // Keyed by the address of the schema row, so the same row matches across images. emplace keeps
  // the first value, so a shown one wins over a hidden one.
  std::map<const codeplug::schema::Row*, std::string> out;
  for (const auto* list : {&s.screens, &s.hidden})
    for (const auto& sec : *list)
      for (const auto& f : sec.values) out.emplace(f.row, f.value);
  return out;
}

// The codes of the record a row is made of, as a text ("11", "3/0").
std::string codes_of(const codeplug::schema::Row& r, const codeplug::sys_rec& rec) {
  // Parts without a getter are skipped; a row with none gives an empty text, which compares equal
  // in both images.
  std::string t;
  for (const auto& k : r.kept)
    if (k.get) t += (t.empty() ? "" : "/") + std::to_string(k.get(rec));
  return t;
}

std::string with_code(const std::string& text, const std::string& code) {
  return (text.empty() ? std::string() : text + " ") + "(code " + code + ")";
}

}  // namespace

// Works by elimination: the changed values are listed first, then the differing bits those changes
// account for are struck off, with rows of equal text but different codes added on the way, and
// what is left is reported as bytes.
Difference compare(App& app, const codeplug::Image& a, const codeplug::Image& b) {
  namespace cs = codeplug::schema;
  Difference diff;
  const Decoded da = decode(app.cp, a, "", false);
  // Copied before the second decode overwrites app.cp; the raw codes of both images are needed
  // further down.
  const codeplug::State sa = app.cp;
  const Decoded db = decode(app.cp, b, "", false);
  const codeplug::State sb = app.cp;
  diff.changes = changes(da, db);

  // Every differing bit is told: by a value it changes, or as a bit of its byte.  open holds
  // the bits not yet told.
  std::array<uint8_t, codeplug::image_size> open{};
  // XOR leaves a 1 for each differing bit: 0x5A against 0x58 leaves 0x02.
  for (std::size_t i = 0; i < open.size(); ++i) open[i] = a[i] ^ b[i];
  std::set<std::string> told;
  // Holds the changes found by value. Those added further down are not entered here; the code that
  // adds them clears their bits itself.
  for (const Change& c : diff.changes) told.insert(change_key(c.where, c.screen, c.name));
  // Clearing a bit twice does no harm, so rows that share bits may each tell them.
  auto tell = [&](std::size_t at, uint8_t mask) { open[at] &= static_cast<uint8_t>(~mask); };
  // The bits that belong to a value of either image.
  std::array<uint8_t, codeplug::image_size> owned{};
  auto own = [&](std::size_t at, uint8_t mask) { owned[at] |= mask; };

  for (std::size_t i = 0; i < da.systems.size() && i < db.systems.size(); ++i) {
    const DecodedSystem& xa = da.systems[i];
    const DecodedSystem& xb = db.systems[i];
    const std::string where = "system " + std::to_string(xa.n);
    const std::size_t base = L::system_block_at(xa.n);
    // The change of "in use" accounts for the whole marker byte.
    if (xa.in_use != xb.in_use) tell(base + L::sys::block_marker, 0xFF);
    const auto va = values_of(xa), vb = values_of(xb);
    // A row known to both images is visited once.
    std::set<const cs::Row*> rows;
    for (const auto* m : {&va, &vb})
      for (const auto& [r, v] : *m) rows.insert(r);
    for (const cs::Row* r : rows) {
      const std::string screen(cs::section_title(r->section));
      // Both shown and hidden changes count, since the key carries the plain section title.
      bool explained = told.count(change_key(where, screen, r->name)) != 0;
      // Two codes that read as the same text ("?" for either): both codes.
      const auto ta = va.find(r), tb = vb.find(r);
      if (!explained && ta != va.end() && tb != vb.end()) {
        // Needs the undecoded records, because the texts are equal at this point: codes 11 and 12
        // that both read "?" become "? (code 11)" and "? (code 12)".
        const std::string ca = codes_of(*r, sa.rdb[xa.n]), cb = codes_of(*r, sb.rdb[xb.n]);
        if (ca != cb) {
          diff.changes.push_back(
              {where, screen, r->name, with_code(ta->second, ca), with_code(tb->second, cb)});
          explained = true;
        }
      }
      for (const L::Field& f : r->bits) {
        // Owned whether or not the value changed. If the row explains nothing, its differing bits
        // stay open and come out at the end as single bits of this byte.
        own(base + f.offset, mask_of(f));
        if (explained) tell(base + f.offset, mask_of(f));
      }
    }
  }

  // The identity and the softpots.
  for (int k = 0; k < L::serial_len; ++k) {
    // All serial bytes are owned, but they are told only when the trimmed serial changed.
    own(L::serial_at + static_cast<std::size_t>(k), 0xFF);
    if (told.count(change_key("identity", "", "serial")))
      tell(L::serial_at + static_cast<std::size_t>(k), 0xFF);
  }
  own(L::model_code_at, 0xFF);
  // Models with different codes may read alike; a change with both codes is then added, so the
  // byte is told either way.
  if (da.model_code != db.model_code) {
    if (!told.count(change_key("identity", "", "model")))
      diff.changes.push_back({"identity", "", "model",
                              with_code(platform::trim(da.model), std::to_string(da.model_code)),
                              with_code(platform::trim(db.model), std::to_string(db.model_code))});
    tell(L::model_code_at, 0xFF);
  }
  // The four VCO attenuations are one base and four offsets: one of them changed moves the
  // base, and the offsets of the others with it.
  const auto vco = [](const cs::RadioRow& r) {
    // A row belongs to the group when one of its fields lies in the byte of the shared base.
    return std::any_of(r.bits.begin(), r.bits.end(),
                       [](const L::Field& f) { return f.offset == L::rcb::vco_base.offset; });
  };
  bool vco_told = false;
  for (const cs::RadioRow& r : cs::radio_rows())
    if (r.section == cs::RadioSection::softpots && vco(r))
      vco_told |= told.count(change_key("softpot", "", r.name)) != 0;
  for (const cs::RadioRow& r : cs::radio_rows())
    if (r.section == cs::RadioSection::softpots)
      for (const L::Field& f : r.bits) {
        // Radio rows carry offsets from the start of the image, so no block base is added.
        own(f.offset, mask_of(f));
        if (told.count(change_key("softpot", "", r.name)) || (vco_told && vco(r)))
          tell(f.offset, mask_of(f));
      }

  // A checksum that follows the bytes it covers, or whose check tells its own change.
  auto checksum = [&](std::size_t base, L::Range range, const std::string& check) {
    // With an empty check name there is no result to look up, and the covered bytes alone decide.
    bool covered = told.count(change_key("check", "", check)) != 0;
    // Compares the images and not open, because bytes already told by a value still explain a new
    // checksum. The range includes its last byte. If neither a covered byte nor the check's result
    // differs, the checksum byte stays open and is reported.
    for (std::size_t k = base + range.first; k <= base + range.last; ++k) covered |= a[k] != b[k];
    if (covered) tell(base + range.checksum(), 0xFF);
  };
  checksum(0, L::radio_config, "radio configuration block checksum");
  checksum(0, L::radio_switch, "");
  checksum(0, L::model_option, "model option block checksum");
  checksum(0, L::korb_table, "KORB mode table checksum");
  for (int n = 1; n <= L::system_count; ++n) {
    const std::string sys = "system " + std::to_string(n);
    checksum(L::system_block_at(n), L::sys::part_a, sys + " part A checksum");
    checksum(L::system_block_at(n), L::sys::part_b, sys + " part B checksum");
    checksum(L::system_block_at(n), L::sys::part_c, "");
  }

  // Runs last, once every tell has been made. Neighbouring bytes of no value join into one range:
  // 0x010 to 0x012 give a single entry. An entry with bits stands for one owned byte and is not
  // extended, so it also splits a run.
  for (int i = 0; i < codeplug::image_size; ++i) {
    const uint8_t bits = open[static_cast<std::size_t>(i)];
    if (bits == 0) continue;
    // A byte of a value: the bits that no value tells.
    if (owned[static_cast<std::size_t>(i)] != 0)
      diff.bytes.push_back({i, i, bits});
    else if (!diff.bytes.empty() && diff.bytes.back().bits == 0 && diff.bytes.back().last == i - 1)
      diff.bytes.back().last = i;
    else
      diff.bytes.push_back({i, i, 0});
  }
  return diff;
}

void write_diff_text(std::ostream& out, const Difference& d) {
  for (const Change& c : d.changes) {
    // The screen's title is left out of the text; the JSON form carries it.
    const std::string where = c.where == "softpot" ? "softpot " + c.name : c.where + "  " + c.name;
    out << where << "  " << c.a << " -> " << c.b << "\n";
  }
  for (const ByteRange& r : d.bytes) {
    // bits_text gives nothing for a mask of 0, so a lone byte of no value prints just its address.
    if (r.first == r.last)
      out << "byte " << hex3(r.first) << bits_text(r.bits) << "\n";
    else
      out << "bytes " << hex3(r.first) << "-" << hex3(r.last) << "\n";
  }
}

void write_diff_json(std::ostream& out, const Difference& d) {
  json doc;
  doc["equal"] = d.equal();
  doc["changes"] = json::array();
  for (const Change& c : d.changes)
    doc["changes"].push_back(
        {{"where", c.where}, {"screen", c.screen}, {"name", c.name}, {"a", c.a}, {"b", c.b}});
  doc["bytes"] = json::array();
  for (const ByteRange& r : d.bytes) {
    json o{{"first", r.first}, {"last", r.last}};
    // Left out when the entry means whole bytes; otherwise bit numbers, highest first, so a mask
    // of 0x06 gives [2, 1].
    if (r.bits != 0) {
      o["bits"] = json::array();
      for (int k = 7; k >= 0; --k)
        if (r.bits & (1 << k)) o["bits"].push_back(k);
    }
    doc["bytes"].push_back(std::move(o));
  }
  write_json(out, doc);
}

}  // namespace cli
