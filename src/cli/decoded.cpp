// An archive image decoded with the program's own pieces: the archive
// read's state, unpacking, the checksum rules of the verification and the
// schema's texts of every value.
#include "cli/decoded.hpp"

#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/schema.hpp"
#include "platform/text.hpp"

namespace cli {

namespace {

namespace L = codeplug::layout;

// The checks the program makes before it lets a codeplug be viewed, aligned
// or programmed, each by name.  Systems are those the image has in use.
std::vector<CheckResult> integrity(const codeplug::State& cp) {
  const codeplug::Image& img = cp.codeplug_image;
  std::vector<CheckResult> out;
  // The results keep a fixed order, the radio's own checks first and then the systems by number;
  // same() compares them by position.
  out.push_back({"tracking header", codeplug::tracking_genuine(img)});
  out.push_back({"model", codeplug::model_of_code(img[L::model_code_at]) != nullptr});
  out.push_back(
      {"radio configuration block checksum", codeplug::checksum_ok(img, L::radio_config)});
  out.push_back({"model option block checksum", codeplug::checksum_ok(img, L::model_option)});
  out.push_back({"KORB mode table checksum", codeplug::checksum_ok(img, L::korb_table)});
  // Decided once for the whole codeplug: either every system in use has its part B checked or none
  // has.
  const bool part_b = codeplug::part_b_checked(cp);
  for (int n = 1; n <= L::system_count; ++n) {
    if (!codeplug::system_in_use(cp, n)) continue;
    // The part A and part B ranges count from the start of the system's block, the ranges above
    // from the start of the image.
    const uint8_t* b = img.data() + L::system_block_at(n);
    const std::string sys = "system " + std::to_string(n);
    out.push_back({sys + " part A checksum", codeplug::checksum_ok(b, L::sys::part_a)});
    if (part_b) out.push_back({sys + " part B checksum", codeplug::checksum_ok(b, L::sys::part_b)});
  }
  return out;
}

// One entry per softpot row of the schema, in its order, with the value now held beside the
// original one.
std::vector<Softpot> softpots(const codeplug::State& cp) {
  std::vector<Softpot> out;
  // The rows read from these copies, so cp itself stays const.
  codeplug::rab cur = cp.cur_rab, orig = cp.orig_rab;
  for (const auto& r : codeplug::schema::radio_rows())
    if (r.section == codeplug::schema::RadioSection::softpots)
      out.push_back({r.name, r.softpot(cur), r.softpot(orig)});
  return out;
}

// Compares by position: sections in the same order, each with the same rows and texts. Rows are
// compared by address, which works because both sides point into the one schema table.
bool same_screens(const std::vector<codeplug::schema::ShownSection>& a,
                  const std::vector<codeplug::schema::ShownSection>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].section != b[i].section || a[i].values.size() != b[i].values.size()) return false;
    for (std::size_t k = 0; k < a[i].values.size(); ++k)
      if (a[i].values[k].row != b[i].values[k].row || a[i].values[k].value != b[i].values[k].value)
        return false;
  }
  return true;
}

// What the screens of system n hide now of the values that hang on others.
std::vector<codeplug::schema::ShownSection> hidden_values(codeplug::State& cp, int n) {
  namespace cs = codeplug::schema;
  std::vector<cs::ShownSection> out;
  const cs::SysRef v{&cp, n};
  for (cs::Section s : cs::sections) {
    if (!cs::section_present(s, cp)) continue;
    cs::ShownSection sec{s, std::string(cs::section_title(s)), {}};
    for (const cs::Row& r : cs::system_rows())
      if (r.section == s && !r.shown_when.empty() && r.on_model(cp) && !r.shown(v))
        sec.values.push_back({&r, platform::trim(r.text(v))});
    // A section the codeplug has is kept even when it hides nothing, so the list follows the
    // sections present and not what happens to be hidden.
    out.push_back(std::move(sec));
  }
  return out;
}

}  // namespace

bool Decoded::checks_pass() const { return failed_checks().empty(); }

// Names come in the order of the checks; an empty list is what checks_pass() takes as success.
std::vector<std::string> Decoded::failed_checks() const {
  std::vector<std::string> out;
  for (const CheckResult& c : checks)
    if (!c.ok) out.push_back(c.name);
  return out;
}

Decoded decode(codeplug::State& cp, const codeplug::Image& image, const std::string& file_name,
               bool verify) {
  // As the archive read leaves the codeplug in memory.
  cp = codeplug::State{};
  // Unpacking works on a copy, and the caller's image is left as it was.
  codeplug::Image work = image;
  cp.codeplug_image = work;
  cp.codeplug_obtained = true;
  cp.model_text = codeplug::model_text_of_code(work[L::model_code_at]);
  cp.from_disk = true;
  codeplug::unpack(cp, work);
  cp.archive_name = file_name;

  Decoded d;
  d.model = cp.model_text;
  d.model_code = work[L::model_code_at];
  d.serial = cp.codeplug_serial;
  // Must come before verify_blocks: that puts damaged systems out of use, and integrity() skips
  // systems not in use, so the other order would lose the very checks that failed.
  d.checks = integrity(cp);
  if (verify) codeplug::verify_blocks(cp);
  for (int n = 1; n <= L::system_count; ++n) {
    DecodedSystem s;
    s.n = n;
    // Asked after the verification, so a system it put out of use is listed with no screens
    // although its failed check is still in d.checks.
    s.in_use = codeplug::system_in_use(cp, n);
    if (s.in_use) {
      s.screens = codeplug::schema::shown(cp, n);
      s.hidden = hidden_values(cp, n);
    }
    // Systems not in use get an entry too, so systems[n - 1] is system n, and same() can pair two
    // images by index.
    d.systems.push_back(std::move(s));
  }
  d.softpots = softpots(cp);
  return d;
}

// The sizes of the systems are compared first because the loop below indexes both lists by the
// length of a's.
bool same(const Decoded& a, const Decoded& b) {
  if (a.model != b.model || a.model_code != b.model_code || a.serial != b.serial ||
      a.checks != b.checks || a.systems.size() != b.systems.size())
    return false;
  for (std::size_t i = 0; i < a.systems.size(); ++i)
    if (a.systems[i].in_use != b.systems[i].in_use ||
        !same_screens(a.systems[i].screens, b.systems[i].screens) ||
        !same_screens(a.systems[i].hidden, b.systems[i].hidden))
      return false;
  // No size check is needed for results of decode(), which fills both lists from the same schema
  // rows.
  for (std::size_t i = 0; i < a.softpots.size(); ++i)
    if (a.softpots[i].current != b.softpots[i].current ||
        a.softpots[i].original != b.softpots[i].original)
      return false;
  return true;
}

}  // namespace cli
