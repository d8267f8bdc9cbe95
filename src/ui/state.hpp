#pragma once
// ui/state.hpp: the state of the text user interface: current attribute and window, the
// screen texts, colours, legends, the pop-up save area and the transmitter
// time-out timer.  One per program.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.hpp"
#include "ui/keys.hpp"

namespace ui {

struct Colours {
  uint8_t status_fg = 7;
  uint8_t frame_fg = 12;
  uint8_t normal_fg = 7;
  uint8_t title_fg = 15;
  uint8_t message_fg = 15;
  uint8_t value_fg = 15;
  uint8_t popup_fg = 15;
  uint8_t background = 0;
  bool operator==(const Colours&) const = default;
};

// A rectangle in 0-based screen coordinates, both ends included.
struct Rect {
  int left = 0, top = 0, right = 79, bottom = 24;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

struct Legend {
  std::string upper, lower;
};

// Transmitter time-out: remaining hundredths, counted down from the clock.
struct TxTimer {
  bool running = false;
  int32_t remaining = 0;
  int64_t last_tick = 0;  // clock hundredths at the last count
  // It ran out in a window opened meanwhile, which closed for it; the
  // screen's own editor reports the time-out as soon as it runs again.
  bool ran_out_in_window = false;
};

struct PopupSave {
  static constexpr std::size_t max_cells = 1200;
  bool open = false;
  int cursor_col = 0, cursor_row = 0;
  Rect window;  // the window in force when the pop-up opened
  Rect rect;    // the pop-up rectangle
  std::vector<platform::Cell> cells;
};

// The state of a print, shared by the screen print and the codeplug printout.
struct PrintState {
  int column = 1;          // printer column of the next character
  int line_count = 0;      // lines ended on the current page
  int printer_status = 0;  // 0 good, 2 stopped by the user, else the failing status bits
  std::string saved_msg1, saved_msg2;
};

inline constexpr int legend_count = 30;  // legend numbers 2 to 29 are used

struct Ui {
  explicit Ui(platform::Machine& machine) : m(machine) {}
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  platform::Machine& m;
  uint8_t cur_attr = 0;
  Rect win;
  key_code menu_key = k_none;
  std::string screen_title, saved_title;
  std::string msg_line1, msg_line2, status_line1, status_line2;
  Colours colours;
  std::string legend_head;
  std::array<Legend, legend_count> legend;
  int last_msgno = -9999;
  PopupSave popup;
  TxTimer tx_timer;
  int io_error = 0;   // code of the last trapped file operation
  int scale_pos = 0;  // cells of the progress scale filled so far
  PrintState print;
};

}  // namespace ui
