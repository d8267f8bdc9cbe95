// What the screen says about bus work is on the terminal before that work
// starts, not only at the next pause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xfer_files_fixture.hpp"

using namespace xfer_files;

namespace {

// Port 1 as the program sees it, noting for each request frame that starts
// how many commands the radio had taken and what the terminal showed.
class WatchedPort : public platform::SerialPort {
 public:
  WatchedPort(VirtualPc& pc) : pc_(pc), port_(*pc.line) {}
  struct Start {
    std::size_t commands_before;
    platform::Screen shown;
  };
  std::vector<Start> starts;

  void save_settings() override { port_.save_settings(); }
  void restore_settings() override { port_.restore_settings(); }
  void program(uint16_t b, uint8_t l) override { port_.program(b, l); }
  void write_char(uint8_t ch) override {
    // Characters of one frame follow at 10.5 ms; frames are further apart.
    const int64_t now = pc_.clock.now_us();
    if (last_write_ < 0 || now - last_write_ > 15'000)
      starts.push_back({pc_.radio->commands().size(), pc_.display.frames.empty()
                                                          ? platform::Screen{}
                                                          : pc_.display.frames.back()});
    last_write_ = now;
    port_.write_char(ch);
  }
  bool char_waiting() override { return port_.char_waiting(); }
  platform::RxChar read_char() override { return port_.read_char(); }
  void discard_input() override { port_.discard_input(); }
  bool wait_input(int64_t d) override { return port_.wait_input(d); }
  std::string device() const override { return port_.device(); }
  std::string open_error() const override { return port_.open_error(); }

 private:
  VirtualPc& pc_;
  platform::SerialPort& port_;
  int64_t last_write_ = -1;
};

}  // namespace

TEST(BusTexts, ShownBeforeTheFrameTheyName) {
  VirtualPc pc;
  pc.display.recording = true;
  WatchedPort port(pc);
  pc.machine.serial[0] = &port;
  std::size_t read_from = 0, program_from = 0;
  to_menu(pc).checkpoint([&] { read_from = port.starts.size(); }).fn(2).checkpoint([&] {
    ASSERT_TRUE(pc.app->cp.codeplug_obtained);
    program_from = port.starts.size();
  });
  pc.keys.fn(8).checkpoint([&] { EXPECT_EQ(pc.radio->count(0x59), 10); });
  pc.run();

  // The read: serial, model and version, then the close that prepares the
  // radio: its frame goes out under "Preparing to Read Codeplug...".
  ASSERT_GT(port.starts.size(), read_from + 4);
  EXPECT_EQ(text(port.starts[read_from + 3].shown, 24, 14, 29), "Preparing to Read Codeplug...");
  EXPECT_EQ(text(port.starts[read_from + 4].shown, 24, 14, 29), "Preparing to Read Codeplug...");
  // Programming: version, model and serial are checked, then the pass
  // starts under its title.
  ASSERT_GT(port.starts.size(), program_from + 3);
  EXPECT_EQ(text(port.starts[program_from + 3].shown, 30, 8, 21), "PROGRAM CODEPLUG DATA");
  // Every frame counted here went to the radio once: no retries hid one.
  EXPECT_EQ(port.starts.back().commands_before + 1, pc.radio->commands().size());
}

// A transfer that needed retries says how many on the status lines.
TEST(BusTexts, RetriesOfATransferOnTheStatusLines) {
  for (const int faults : {0, 2}) {
    VirtualPc pc;
    pc.display.recording = true;
    if (faults)
      pc.radio->inject(
          {.fault = sim::Fault::parity_error, .opcode = 0x79, .after = 5, .times = faults});
    to_menu(pc).fn(2).checkpoint([&] { ASSERT_TRUE(pc.app->cp.codeplug_obtained); });
    pc.run();
    EXPECT_EQ(pc.app->link.retries, faults);
    const platform::Screen* done = status_frame(pc, "Codeplug Read Complete");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(text(*done, 42, 5, 22), faults ? "Retries on the Bus: 2 " : std::string(22, ' '))
        << faults;
  }
}
