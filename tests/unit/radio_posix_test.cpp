// The real serial code: termios2 on a pseudo-terminal served by the
// kvr350-radiosim program, on the real clock.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "harness.hpp"
#include "platform/posix/serial_posix.hpp"
#include "radio/bus_driver.hpp"
#include "radio/port_setup.hpp"
#include "radio/radio_commands.hpp"
#include "radiosim_process.hpp"
#include "state/radio_model.hpp"

#ifdef KVR_RADIOSIM

namespace {

using testing_support::RadiosimProcess;
using testing_support::RealPc;

termios line_of(const std::string& path) {
  termios t{};
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd >= 0) {
    ::tcgetattr(fd, &t);
    ::close(fd);
  }
  return t;
}

TEST(PosixSerial, ReadsSerialAndModelFromTheRadiosim) {
  RadiosimProcess sim({"--model", "7", "--serial", "TT-42"});
  ASSERT_FALSE(sim.path().empty());
  termios before = line_of(sim.path());
  RealPc pc;
  platform::PosixSerial port(pc.clock, sim.path());
  pc.m.serial[0] = &port;
  // scheduling on a busy test machine: the allowance is what it is for
  pc.link.bus_latency_us = 20'000;
  radio::uart_init(pc.r, 1, radio::rib_baud, radio::rib_lcr);
  ASSERT_EQ(port.open_error(), "");
  // (A pseudo-terminal keeps 8 data bits without parity whatever it is
  // told; the input and local modes show the programming.)
  termios during = line_of(sim.path());
  EXPECT_TRUE(during.c_iflag & PARMRK);
  EXPECT_TRUE(during.c_iflag & INPCK);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);

  EXPECT_EQ(radio::read_serial(pc.r), "TT 42         ");
  EXPECT_EQ(pc.link.radio_result, 0);
  EXPECT_EQ(radio::read_model(pc.r), "R40TNR2260_V");
  EXPECT_EQ(pc.link.radio_result, 0);

  radio::uart_restore(pc.r);
  EXPECT_FALSE(port.is_open());
  termios after = line_of(sim.path());
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST(PosixSerial, RadiosimFaultsCrossThePseudoTerminal) {
  RadiosimProcess sim({"--fault", "8"});
  RealPc pc;
  platform::PosixSerial port(pc.clock, sim.path());
  pc.m.serial[0] = &port;
  pc.link.bus_latency_us = 20'000;
  radio::uart_init(pc.r, 1, radio::rib_baud, radio::rib_lcr);
  EXPECT_EQ(radio::set_mode(pc.r, 0x20), radio::rib_nack);
}

TEST(PosixSerial, SecondUserOfAPortIsTurnedAway) {
  RadiosimProcess sim({});
  platform::RealClock clock;
  platform::PosixSerial first(clock, sim.path());
  first.save_settings();
  ASSERT_TRUE(first.is_open());
  platform::PosixSerial second(clock, sim.path());
  second.save_settings();
  EXPECT_FALSE(second.is_open());
  EXPECT_EQ(second.open_error(), "Busy: another program holds it");
  first.restore_settings();
  second.save_settings();
  EXPECT_TRUE(second.is_open());
}

// A port that failed is taken again by the next command: one another
// program held and let go, and an adapter pulled out and plugged back in at
// the same path (a link such as /dev/serial/by-id/... to a new device).
TEST(PosixSerial, NextCommandOpensAPortAgainAfterBusyAndAfterADisconnect) {
  RealPc pc;
  {
    RadiosimProcess sim({"--serial", "HELD-1"});
    int holder = ::open(sim.path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    platform::PosixSerial port(pc.clock, sim.path());
    pc.m.serial[0] = &port;
    pc.link.bus_latency_us = 20'000;
    radio::uart_init(pc.r, 1, radio::rib_baud, radio::rib_lcr);
    EXPECT_EQ(port.open_error(), "Busy: another program holds it");
    EXPECT_NE(radio::set_mode(pc.r, 0x20), radio::rib_ok);
    EXPECT_EQ(port.open_error(), "Busy: another program holds it");  // still held
    ::close(holder);
    EXPECT_EQ(radio::read_serial(pc.r), "HELD 1        ");
    EXPECT_EQ(pc.link.radio_result, radio::rib_ok);
    EXPECT_EQ(port.open_error(), "");
    radio::uart_restore(pc.r);
    EXPECT_FALSE(port.is_open());
  }

  testing_support::TempDir dir;
  const std::filesystem::path link = dir.path() / "ttyUSB-radio";
  auto plug = [&](const std::string& target) {
    const std::filesystem::path tmp = dir.path() / "link.tmp";
    std::filesystem::create_symlink(target, tmp);
    std::filesystem::rename(tmp, link);
  };
  auto first = std::make_unique<RadiosimProcess>(std::vector<std::string>{"--serial", "ONE"});
  plug(first->path());
  radio::Link link_state;
  radio::Radio r{link_state, pc.m};
  platform::PosixSerial port(pc.clock, link.string());
  pc.m.serial[0] = &port;
  link_state.bus_latency_us = 20'000;
  radio::uart_init(r, 1, radio::rib_baud, radio::rib_lcr);
  EXPECT_EQ(radio::read_serial(r), "ONE           ");
  first.reset();  // pulled out
  EXPECT_NE(radio::set_mode(r, 0x20), radio::rib_ok);
  EXPECT_EQ(port.open_error(), "Device disconnected");
  RadiosimProcess second({"--serial", "TWO"});
  plug(second.path());  // plugged back in
  EXPECT_EQ(radio::read_serial(r), "TWO           ");
  EXPECT_EQ(link_state.radio_result, radio::rib_ok);
  EXPECT_EQ(port.open_error(), "");
  radio::uart_restore(r);
}

TEST(PosixSerial, MissingDeviceFailsLikeAPowerFault) {
  RealPc pc;
  platform::PosixSerial port(pc.clock, "/dev/kvr350-no-such-port");
  pc.m.serial[0] = &port;
  radio::uart_init(pc.r, 1, radio::rib_baud, radio::rib_lcr);
  EXPECT_EQ(port.open_error(), "No such device");
  EXPECT_EQ(radio::set_mode(pc.r, 0x20), radio::rib_no_echo);
  EXPECT_EQ(platform::serial_error_text(EACCES), "Permission denied");
}

}  // namespace

#endif

namespace {

namespace fs = std::filesystem;

// Which allowance a line gets by itself: an adapter on USB and a
// pseudo-terminal deliver late, a port on the board does not; an explicit
// --bus-latency (zero included) wins.
TEST(LineKind, AllowanceByWhatIsBehindTheDevice) {
  testing_support::TempDir sys;
  auto entry = [&](const std::string& tty, const fs::path& device) {
    fs::create_directories(sys.path() / device);
    fs::create_directories(sys.path() / "class" / "tty" / tty);
    fs::create_symlink(sys.path() / device, sys.path() / "class" / "tty" / tty / "device");
  };
  entry("ttyUSB0", "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0");
  entry("ttyACM0", "devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0");
  entry("ttyS0", "devices/pnp0/00:04");
  using platform::LineKind;
  EXPECT_EQ(platform::detect_line_kind("/dev/ttyUSB0", sys.path()), LineKind::usb);
  EXPECT_EQ(platform::detect_line_kind("/dev/ttyACM0", sys.path()), LineKind::usb);
  EXPECT_EQ(platform::detect_line_kind("/dev/ttyS0", sys.path()), LineKind::uart);
  EXPECT_EQ(platform::detect_line_kind("/dev/ttyS9", sys.path()), LineKind::unknown);
  EXPECT_EQ(platform::default_latency_us(LineKind::usb), 20'000);
  EXPECT_EQ(platform::default_latency_us(LineKind::uart), 0);
  EXPECT_EQ(platform::default_latency_us(LineKind::unknown), 0);

  // A pseudo-terminal, by its device number, also through a symbolic link.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string pts = ::ptsname(master);
  fs::create_symlink(pts, sys.path() / "radio");
  EXPECT_EQ(platform::detect_line_kind((sys.path() / "radio").string()), LineKind::pty);
  platform::RealClock clock;
  platform::PosixSerial port(clock, pts);
  EXPECT_EQ(port.latency_allowance_us(), 20'000);
  EXPECT_EQ(port.line_kind(), "pseudo-terminal");

  radio::Link link;
  link.port = &port;
  EXPECT_EQ(radio::latency_allowance_us(link), 20'000);  // the line's own by default
  link.bus_latency_us = 0;
  EXPECT_EQ(radio::latency_allowance_us(link), 0);
  link.bus_latency_us = 5'000;
  EXPECT_EQ(radio::latency_allowance_us(link), 5'000);
  ::close(master);
}

}  // namespace

namespace {

// A refused permission names a group only when its members may open the device, and says
// how to join it; otherwise it says who may open it.
TEST(PosixSerialNames, PermissionAdviceNamesOnlyAGroupThatMayOpenTheDevice) {
  struct Case {
    unsigned mode;
    const char *owner, *group;
    bool now, listed;
    const char *reason, *how;
  };
  const char* const denied = "Permission denied";
  const Case cases[] = {
      {0660, "root", "dialout", false, false, "Permission denied: join group dialout",
       "only group dialout may open it: sudo usermod -aG dialout $USER, then log in again"},
      {0660, "root", "dialout", false, true, "Permission denied: log in again",
       "this login began before joining group dialout; log in again"},
      {0660, "root", "dialout", true, false, denied, ""},
      {0600, "root", "root", false, false, "Permission denied: for root only", ""},
      {0660, "root", "root", false, false, "Permission denied: for root only", ""},
      {0640, "root", "dialout", false, false, "Permission denied: for root only", ""},
      {0600, "ann", "ann", false, false, "Permission denied: for user ann only", ""},
      {0666, "root", "root", false, false, denied, ""},
      {0000, "root", "dialout", false, false, denied, ""},
  };
  for (const Case& c : cases) {
    platform::DeviceAccess a;
    a.mode = c.mode;
    a.owner = c.owner;
    a.group = c.group;
    a.owner_root = a.owner == "root";
    a.group_root = a.group == "root";
    a.in_group_now = c.now;
    a.listed_in_group = c.listed;
    const platform::PermissionAdvice got = platform::permission_advice(a);
    EXPECT_EQ(got.reason, c.reason) << std::oct << c.mode << " " << c.group;
    EXPECT_EQ(got.how, c.how) << std::oct << c.mode << " " << c.group;
    EXPECT_LE(got.reason.size(), 37u);  // the status line's width
  }
}

// A device that everyone may open is refused for another reason than its mode; a stream on
// /dev/null does not make /dev/null the program's terminal.
TEST(PosixSerialNames, PermissionHintAndOwnTerminal) {
  EXPECT_EQ(platform::serial_error_text(EACCES, "/dev/null"), "Permission denied");
  testing_support::TempDir dir;
  const std::string file = (dir.path() / "plain").string();
  {
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fclose(f);
  }
  EXPECT_EQ(platform::serial_error_text(EACCES, file), "Permission denied");
  EXPECT_EQ(platform::serial_error_text(ENOENT, file), "No such device");

  const int saved = ::dup(STDIN_FILENO);
  const int null = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  ::dup2(null, STDIN_FILENO);
  const bool own = platform::is_own_terminal("/dev/null");
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::close(null);
  EXPECT_FALSE(own);
}

}  // namespace
