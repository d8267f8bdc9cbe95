// Port selection: which port, what it is set to, and putting both back.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "platform/posix/shutdown.hpp"
#include "radio/port_setup.hpp"
#include "radio/radio_commands.hpp"
#include "state/radio_model.hpp"

namespace {

using Settings = platform::SimulatedLine::Settings;

class Ports : public ::testing::Test {
 protected:
  Ports() {
    pc.line->set_settings(found1);
    pc.machine.serial[1] = &line2;
    line2.set_settings(found2);
  }
  testing_support::VirtualPc pc;
  sim::Radio radio2{pc.clock, 3};
  platform::SimulatedLine line2{pc.clock, radio2, "second"};
  radio::Radio r{pc.app->link, pc.machine};
  const Settings found1{2400, 0x03}, found2{9600, 0x1B};
  const Settings rib{952, 0x1A};
};

TEST_F(Ports, RibPortSelectsTheBase) {
  struct {
    int rib_port;
    uint16_t base;
    int index;
  } cases[] = {{1, 0x3F8, 0}, {2, 0x2F8, 1}, {0, 0x3F8, 0}, {3, 0x3F8, 0}, {-1, 0x3F8, 0}};
  for (auto c : cases) {
    radio::uart_init(r, c.rib_port, radio::rib_baud, radio::rib_lcr);
    EXPECT_EQ(r.link.rib_base, c.base) << "rib_port " << c.rib_port;
    EXPECT_EQ(r.link.port, pc.machine.serial[static_cast<std::size_t>(c.index)]);
    radio::uart_restore(r);
  }
  EXPECT_EQ(r.link.divisor_programmed, 121);
  EXPECT_EQ(r.link.lcr_programmed, 0x9A);
}

TEST_F(Ports, RestorePutsBothBackWhicheverWasUsed) {
  radio::uart_init(r, 2, radio::rib_baud, radio::rib_lcr);
  EXPECT_EQ(line2.settings(), rib);
  EXPECT_EQ(pc.line->settings(), found1);
  // the setup screen moves the RIB to port 1: restore, then init again
  radio::uart_restore(r);
  radio::uart_init(r, 1, radio::rib_baud, radio::rib_lcr);
  EXPECT_EQ(line2.settings(), found2);
  EXPECT_EQ(pc.line->settings(), rib);
  // the first command goes to the new port
  EXPECT_EQ(radio::read_model(r), "R40TSE2260_V");
  EXPECT_EQ(radio2.commands().size(), 0u);
  radio::uart_restore(r);
  EXPECT_EQ(pc.line->settings(), found1);
  EXPECT_EQ(line2.settings(), found2);
}

TEST_F(Ports, EveryWayOutRestoresThePorts) {
  radio::uart_init(r, 1, radio::rib_baud, radio::rib_lcr);
  EXPECT_EQ(pc.line->settings(), rib);
  platform::run_shutdown();  // what an abort or a signal runs
  EXPECT_EQ(pc.line->settings(), found1);
}

}  // namespace
