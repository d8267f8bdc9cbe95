#pragma once
// A port whose device the system refused for a reason that cannot be made here (a test run as
// root opens everything): its reason and the advice with it.
#include <string>
#include <utility>

#include "platform/serial.hpp"

namespace testing_support {

class RefusedPort : public platform::SerialPort {
 public:
  RefusedPort(std::string dev, std::string why, std::string hint = {})
      : dev_(std::move(dev)), why_(std::move(why)), hint_(std::move(hint)) {}
  void save_settings() override {}
  void restore_settings() override {}
  void program(uint16_t, uint8_t) override {}
  void write_char(uint8_t) override {}
  bool char_waiting() override { return false; }
  platform::RxChar read_char() override { return {}; }
  void discard_input() override {}
  bool wait_input(int64_t) override { return false; }
  std::string device() const override { return dev_; }
  std::string open_error() const override { return why_; }
  std::string open_hint() const override { return hint_; }

 private:
  std::string dev_, why_, hint_;
};

}  // namespace testing_support
