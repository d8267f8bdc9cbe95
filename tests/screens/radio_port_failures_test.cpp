// A serial device that cannot be opened is named with its reason on the
// status lines at start-up and again with the window of every command that
// failed for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "harness.hpp"
#include "platform/posix/serial_posix.hpp"
#include "refused_port.hpp"

using testing_support::VirtualPc;

namespace {

// Shortens the way the screen is expected to: up to 37 characters stay whole, longer text keeps
// its last 34 behind three dots. A 40-character text loses its first 6, so the end of the path
// survives.
std::string fit37(const std::string& s) {
  return s.size() <= 37 ? s : "..." + s.substr(s.size() - 34);
}

using testing_support::RefusedPort;

// A pseudo-terminal another program holds with its lock.
struct HeldTerminal {
  // Both stay -1 until opened; the test asserts on slave, which covers a failure at an earlier
  // step too.
  int master = -1, slave = -1;
  std::string path;
  HeldTerminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    path = ::ptsname(master);
    slave = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    // An flock lock belongs to one opening of the file, so a second open of the same path
    // conflicts with it even within this process.
    if (slave >= 0) ::flock(slave, LOCK_EX);
  }
  ~HeldTerminal() {
    // Closing the slave also gives up the lock, so the object must outlive the case that needs a
    // busy port.
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
  }
};

// make builds the port and stores in dev the path the first status line must name; line2 is the
// reason expected below it.
struct Reason {
  const char* name;
  std::function<std::unique_ptr<platform::SerialPort>(VirtualPc&, std::string& dev)> make;
  const char* line2;
};

}  // namespace

TEST(PortFailures, DeviceAndReasonAtStartAndWithEveryWindow) {
  HeldTerminal held;
  ASSERT_GE(held.slave, 0);
  const Reason reasons[] = {
      {"no such device",
       [](VirtualPc& pc, std::string& dev) {
         dev = "/dev/kvr350-no-such-port";
         return std::make_unique<platform::PosixSerial>(pc.clock, dev);
       },
       "No such device"},
      {"not a serial port",
       [](VirtualPc& pc, std::string& dev) {
         dev = (pc.home() / "plain-file").string();
         pc.write_file(dev, "x");
         return std::make_unique<platform::PosixSerial>(pc.clock, dev);
       },
       "Not a serial port"},
      {"busy",
       [&held](VirtualPc& pc, std::string& dev) {
         // The holder is captured by reference, as a copy would close the same descriptors in its
         // own destructor.
         dev = held.path;
         return std::make_unique<platform::PosixSerial>(pc.clock, dev);
       },
       "Busy: another program holds it"},
      {"permission denied",
       [](VirtualPc&, std::string& dev) {
         // The reason is handed over as the text for EACCES, since a real refusal would depend on
         // the account running the test.
         dev = "/dev/ttyS0";
         return std::make_unique<RefusedPort>(dev, platform::serial_error_text(EACCES));
       },
       "Permission denied"},
  };
  for (const Reason& r : reasons) {
    VirtualPc pc;
    std::string dev;
    // Fills dev, so it must run before line1 is built from it.
    auto port = r.make(pc, dev);
    pc.machine.serial[0] = port.get();
    const std::string line1 = fit37("Cannot open " + dev);
    auto status_named = [&](const char* when) {
      EXPECT_EQ(pc.text(42, 4, static_cast<int>(line1.size())), line1) << r.name << ", " << when;
      EXPECT_EQ(pc.text(42, 5, static_cast<int>(std::string(r.line2).size())), r.line2)
          << r.name << ", " << when;
    };
    int windows = 0;
    pc.keys.keys(" ")
        .checkpoint([&] { status_named("at start-up"); })
        .fn(3)
        .fn(2)
        .checkpoint([&] {
          // A failed ASSERT leaves only this lambda: windows stays 0 and the script goes on to
          // F10. The count after the run also catches a checkpoint that was never reached.
          ASSERT_TRUE(pc.shows("> POWER FAULT <")) << r.name << "\n" << pc.dump();
          ++windows;
          status_named("with the window");
        })
        .fn(10);
    pc.run();
    EXPECT_EQ(windows, 1) << r.name;
  }
}
