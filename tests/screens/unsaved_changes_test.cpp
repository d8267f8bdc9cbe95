// Edits that were neither saved nor programmed are named on the status lines
// of the exit confirmation, the Get/Save/Program menu (whose F2 and F3
// replace the codeplug) and the archive read prompt; saving, programming,
// reading or loading takes the note away.
#include <gtest/gtest.h>

#include <string>

#include "harness.hpp"
#include "platform/keyboard.hpp"

using testing_support::VirtualPc;
namespace scan = platform::scan;

namespace {

const std::string note = "Changes not saved or programmed.";

std::string padded(std::string s) {
  s.resize(30, ' ');
  return s;
}

// Status line 1 (nothing else is written to line 2).
std::string status1(const VirtualPc& pc) { return pc.text(42, 4, 37); }
std::string status2(const VirtualPc& pc) { return pc.text(42, 5, 37); }
std::string noted() { return note + std::string(37 - note.size(), ' '); }
const std::string nothing(37, ' ');

}  // namespace

TEST(UnsavedChanges, NamedAtExitAndWhereTheCodeplugIsReplacedUntilSavedOrProgrammed) {
  VirtualPc pc;
  // system 2's fleet on the general screen, confirmed; the screen starts at
  // system 1 after a read or load, at the system it showed last otherwise
  auto edit_fleet = [&pc](const char* fleet, bool from_system_1 = true) {
    pc.keys.fn(4).fn(2);
    if (from_system_1) pc.keys.ext(scan::up);
    pc.keys.tab().tab().tab().tab().keys(fleet).enter().fn(10).keys("Y");
    pc.keys.fn(10);
  };
  auto at = [&pc](const char* where, const std::string& want) {
    pc.keys.checkpoint([&pc, where, want] {
      EXPECT_EQ(status1(pc), want) << where << "\n" << pc.dump();
      EXPECT_EQ(status2(pc), nothing) << where;
    });
  };
  pc.keys.keys(" ").fn(3).fn(2);
  at("menu after a read", nothing);
  pc.keys.fn(10).fn(10);
  at("exit before any edit", nothing);
  pc.keys.keys("n");

  edit_fleet("300");
  pc.keys.fn(10).checkpoint([&] { ASSERT_TRUE(pc.shows("Are You Sure You Wish To Exit?")); });
  at("exit after an edit", noted());
  pc.keys.keys("n");
  at("main menu after staying", nothing);
  pc.keys.fn(3);
  at("Get/Save/Program menu", noted());
  pc.keys.fn(3).checkpoint(
      [&] { ASSERT_TRUE(pc.shows("Name of Codeplug file to Read")) << pc.dump(); });
  at("archive read prompt", noted());
  pc.keys.fn(10);
  at("menu after leaving the prompt", noted());
  pc.keys.fn(7).keys(padded("KEPT")).enter();
  at("menu after saving", nothing);
  pc.keys.fn(10).fn(10);
  at("exit after saving", nothing);
  pc.keys.keys("n");

  edit_fleet("400");
  pc.keys.fn(3);
  at("menu after another edit", noted());
  pc.keys.fn(8);
  at("menu after programming", nothing);

  edit_fleet("500");
  pc.keys.fn(3).fn(3).keys(padded("KEPT")).enter();
  at("menu after loading an archive", nothing);
  pc.keys.fn(10);
  edit_fleet("600");
  pc.keys.fn(3).fn(2);
  at("menu after reading the radio", nothing);
  pc.keys.fn(10);
  edit_fleet("700");
  edit_fleet("400", false);  // the value the radio holds: nothing changed after all
  pc.keys.fn(10);
  at("exit after an edit undone", nothing);
  pc.keys.keys("Y");
  const auto r = pc.run();
  EXPECT_TRUE(r.program_returned);
  EXPECT_TRUE(pc.keys.script_done());
}
