// A value is its row: a row added over a spare bit of a system block (bit 7
// of byte 0x0A, which no value reads) is unpacked, packed, exported,
// imported, shown, compared and printed with no other code.
#include <gtest/gtest.h>

#include <string>

#include "cli_fixture.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/schema.hpp"
#include "codeplug_fixture.hpp"
#include "harness.hpp"
#include "printer_fixture.hpp"
#include "report/codeplug_printout.hpp"
#include "shell/shell.hpp"
#include "sim/default_codeplug.hpp"

namespace cs = codeplug::schema;
namespace L = codeplug::layout;

namespace {

constexpr L::Field spare_bit{0x0A, 7, 7};
constexpr uint8_t spare_mask = 0x80;

uint8_t& spare_byte(codeplug::Image& img, int n) {
  return img[L::system_block_at(n) + spare_bit.offset];
}

// The factory codeplug of the six-position model with the spare bit set in
// system 1 and clear in system 2.
codeplug::Image with_spare_bit() {
  codeplug::Image img = sim::default_codeplug(5);
  spare_byte(img, 1) |= spare_mask;
  spare_byte(img, 2) &= static_cast<uint8_t>(~spare_mask);
  codeplug::compute_checksums(img);
  return img;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

}  // namespace

TEST(ValueInOneRow, EveryWayInAndOutFollowsARowAddedOverASpareBit) {
  const cs::TestRow added(
      cs::held_flag_row("SPARE FLAG........", cs::Section::general, spare_bit, 0));
  const codeplug::Image img = with_spare_bit();

  // Unpacking reads it, packing writes it back and nothing else.
  codeplug::State cp;
  codeplug_fixture::load(cp, img);
  const cs::Row& row = cs::row("spare_flag");
  EXPECT_EQ(row.text({&cp, 1}), "Y");
  EXPECT_EQ(row.text({&cp, 2}), "N");
  row.store({&cp, 1}, "N");
  row.store({&cp, 2}, "Y");
  codeplug::Image packed;
  codeplug::pack(cp, packed);
  codeplug::compute_checksums(packed);
  codeplug::Image want = img;
  spare_byte(want, 1) &= static_cast<uint8_t>(~spare_mask);
  spare_byte(want, 2) |= spare_mask;
  codeplug::compute_checksums(want);
  EXPECT_EQ(packed, want);

  // A new system takes the row's default.
  cs::new_system_defaults(cp, 2);
  EXPECT_EQ(row.text({&cp, 2}), "N");

  cli_fixture::CommandPc c;
  c.write("a.cpl", img);
  const cli_fixture::Outcome exported = c.run({"export", c.path("a.cpl")});
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::size_t at = exported.out.find("spare_flag: \"Y\"");
  ASSERT_NE(at, std::string::npos) << exported.out;

  // The text with the value changed imports onto the archive as that one bit.
  std::string text = exported.out;
  text.replace(at, 15, "spare_flag: \"N\"");
  c.write_text("edit.yaml", text);
  const cli_fixture::Outcome imported =
      c.run({"import", c.path("edit.yaml"), "--onto", c.path("a.cpl"), "-o", c.path("b.cpl")});
  ASSERT_EQ(imported.status, 0) << imported.err;
  codeplug::Image cleared = img;
  spare_byte(cleared, 1) &= static_cast<uint8_t>(~spare_mask);
  codeplug::compute_checksums(cleared);
  EXPECT_EQ(c.read("b.cpl"), cleared);

  const cli_fixture::Outcome diff = c.run({"diff", c.path("a.cpl"), c.path("b.cpl")});
  EXPECT_EQ(diff.status, 1);
  EXPECT_EQ(diff.out, "system 1  SPARE FLAG  Y -> N\n");

  const cli_fixture::Outcome shown = c.run({"show", c.path("a.cpl")});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_TRUE(has(shown.out, "SPARE FLAG......................... Y\n")) << shown.out;
  const cli_fixture::Outcome json = c.run({"show", "--json", c.path("a.cpl")});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(has(json.out, "spare_flag")) << json.out;

  // The printout prints it after the other general values of the system.
  testing_support::VirtualPc pc;
  codeplug_fixture::load(pc.app->cp, img);
  pc.run_fn([](App& app) {
    shell::load_legends(app.ui, app.m.disk);
    report::print_codeplug(app);
  });
  ASSERT_EQ(pc.printer.jobs.size(), 1u);
  const std::string printed = printer_fixture::as_text(pc.printer.jobs[0]);
  const auto general = printed.find("Dynamic Regrouping................. Disabled\n");
  const auto spare = printed.find("SPARE FLAG......................... Yes\n");
  ASSERT_NE(spare, std::string::npos) << printed;
  EXPECT_LT(general, spare) << printed;
  EXPECT_TRUE(has(printed, "SPARE FLAG......................... No\n")) << printed;
}
