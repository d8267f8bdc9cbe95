#include "state/screen_reporter.hpp"

#include "radio/bus_error_texts.hpp"
#include "radio/tx_guard.hpp"
#include "radio/write_pass.hpp"
#include "ui/legends.hpp"
#include "ui/notice.hpp"
#include "ui/ui.hpp"

void ScreenReporter::command_failed(const radio::Link& link, int code) {
  // The texts are cleared as the window opens, but a port that cannot be
  // used stays named while it is up, and so does a transmitter that may
  // still be on.
  ui::set_message(u_, "", "");
  if (!radio::show_port_trouble(link) && u_.status_line1 != radio::still_on_line1 &&
      u_.status_line1 != radio::dekeying_line1)
    ui::set_status(u_, "", "");
  ui::Notice w{6, 7, 71, 18, {}, ui::legend::error_window, false, {ui::k_f10}};
  int row = 1;
  for (const char* line : radio::error_lines(code)) w.lines.push_back({2, row++, line});
  w.lines.push_back({5, 10, "    PRESS <F10> TO EXIT    "});
  ui::show_notice(u_, w);
}

void ScreenReporter::port_trouble(const std::string& line1, const std::string& line2) {
  u_.status_line1 = line1;
  u_.status_line2 = line2;
  ui::status(u_);
}

void ScreenReporter::pass_held() {
  ui::set_status(u_, radio::finishing_text, "");
  u_.m.present();
}

void ScreenReporter::transmitter_may_be_on(bool still_on) {
  if (!still_on && u_.status_line1 != radio::still_on_line1 &&
      u_.status_line1 != radio::dekeying_line1)
    return;
  if (still_on)
    status_over(radio::still_on_line1, radio::still_on_line2);
  else
    status_over("", "");
}

void ScreenReporter::dekeying(bool again) {
  // Tried again, the warning stays up while the try goes out.
  if (again)
    status_over(radio::still_on_line1, radio::dekeying_again_line2);
  else
    status_over(radio::dekeying_line1, radio::dekeying_line2);
  u_.m.present();
}

void ScreenReporter::status_over(const char* line1, const char* line2) {
  const ui::Rect win = u_.win;
  const uint8_t attr = u_.cur_attr;
  const int col = u_.m.screen.cursor_col(), row = u_.m.screen.cursor_row();
  ui::set_status(u_, line1, line2);
  u_.win = win;
  u_.cur_attr = attr;
  u_.m.screen.set_cursor(col, row);
}
