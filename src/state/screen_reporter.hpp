#pragma once
// state/screen_reporter.hpp: the screens' Reporter of the radio link: the communication error
// windows, the port's trouble on the status lines, and the note of a held write pass.
#include "radio/reporter.hpp"

namespace ui {
struct Ui;
}

class ScreenReporter final : public radio::Reporter {
 public:
  explicit ScreenReporter(ui::Ui& u) : u_(u) {}
  // The window of code until F10, with the port's trouble named on the status lines while it
  // is up.  Legend 24 stays up; the caller redraws its own.
  void command_failed(const radio::Link& link, int code) override;
  void port_trouble(const std::string& line1, const std::string& line2) override;
  void pass_held() override;
  // The status lines, drawn over whatever is up: the window, cursor and colour in use are left
  // as they were.
  void transmitter_may_be_on(bool still_on) override;
  void dekeying(bool again) override;

 private:
  // The two status lines drawn, the window, cursor and colour left as they were.
  void status_over(const char* line1, const char* line2);
  ui::Ui& u_;
};
