// The setup screen moves the radio link to another port at once.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "platform/keyboard.hpp"

using testing_support::VirtualPc;
using Settings = platform::SimulatedLine::Settings;

TEST(RadioPorts, SetupScreenMovesTheLinkAtOnce) {
  VirtualPc pc;
  sim::Radio radio2(pc.clock, 3);
  platform::SimulatedLine line2(pc.clock, radio2, "second");
  pc.machine.serial[1] = &line2;
  // The three settings differ from one another, so each check tells whether a line was programmed,
  // put back or never touched.
  const Settings found1{2400, 0x03}, found2{9600, 0x03}, rib{952, 0x1A};
  pc.line->set_settings(found1);
  line2.set_settings(found2);
  pc.keys.keys(" ")
      .checkpoint([&] {
        EXPECT_EQ(pc.line->settings(), rib);
        EXPECT_EQ(line2.settings(), found2);
      })
      .fn(9)
      .tab()
      .tab()
      .keys("2")
      .enter()
      .checkpoint([&] {
        // Moving the link has two halves: the new line gets the program's settings and the old one
        // gets back those it was found with.
        ASSERT_EQ(pc.app->settings.rib_port, 2);
        EXPECT_EQ(pc.app->link.port, &line2);
        EXPECT_EQ(pc.app->link.rib_base, 0x2F8);
        EXPECT_EQ(line2.settings(), rib);
        EXPECT_EQ(pc.line->settings(), found1);
      })
      .fn(9)  // reload: the file still says port 1
      .checkpoint([&] {
        // The reload makes the same move in the other direction, so line2 must return to 9600 and
        // port 1 be programmed a second time.
        EXPECT_EQ(pc.app->settings.rib_port, 1);
        EXPECT_EQ(pc.app->link.port, pc.line.get());
        EXPECT_EQ(pc.line->settings(), rib);
        EXPECT_EQ(line2.settings(), found2);
      });
  pc.run();
}
