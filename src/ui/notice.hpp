#pragma once
// ui/notice.hpp: a pop-up notice as data: its rectangle, its lines, the
// legend set while it is up and the keys that end it; and the one way to
// wait for a key out of a few.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/keys.hpp"
#include "ui/state.hpp"

namespace ui {

struct NoticeLine {
  int col;  // in the pop-up's interior; 0: centred on the row
  int row;
  std::string text;
};

struct Notice {
  Notice(int left, int top, int right, int bottom, std::vector<NoticeLine> texts = {},
         int legend_set = 0, bool clear = false, std::vector<key_code> ends = {},
         std::optional<std::pair<int, int>> interior = std::nullopt)
      : x1(left),
        y1(top),
        x2(right),
        y2(bottom),
        lines(std::move(texts)),
        legend(legend_set),
        clear_texts(clear),
        end_keys(std::move(ends)),
        colours(interior) {}

  int x1, y1, x2, y2;                          // the rectangle as pop() takes it
  std::vector<NoticeLine> lines;               // the body and the footer
  int legend = 0;                              // shown while the notice is up (0: left as it is)
  bool clear_texts = false;                    // message and status lines cleared first
  std::vector<key_code> end_keys;              // keys that end it; empty: any key
  std::optional<std::pair<int, int>> colours;  // interior fg, bg instead of the pop-up colours
  int key_mode = key_mode::function_keys;      // the key reader's mode for end_keys
};

// Lines under one another from (col, row).
std::vector<NoticeLine> lines_from(int col, int row, const std::vector<std::string>& texts);

// A warning window: "WARNING" on the interior's first row, the body's lines
// under one another at column 2, the footer on the frame's bottom line
// (interior row 10).  Most warnings stand in the same rectangle.
struct Warning {
  int left = 9, top = 7, right = 70, bottom = 18;  // the rectangle as pop() takes it
  int heading_col = 24;                            // where "WARNING" stands
  int body_row = 4;                                // the body's first row
  std::vector<std::string> body;
  int footer_col = 10;
  std::string footer;
  int legend = 0;                          // shown while it is up (0: left as it is)
  bool clear = false;                      // message and status lines cleared first
  std::vector<key_code> end_keys{};        // empty: any key
  int key_mode = key_mode::function_keys;  // the key reader's mode for end_keys
};
Notice warning(const Warning& w);

struct NoticeAnswer {
  key_code key = k_none;  // the end key (end_keys), k_timeout (below), else k_none
  uint8_t ch = 0;         // the character read (any-key notices), 0 for an extended key
  bool yes() const { return ch == 'Y' || ch == 'y'; }
};

// Opens the notice, waits for a key that ends it, closes it (the covered
// screen comes back) and sets the normal colours.  A transmitter time-out
// that runs out meanwhile closes it too (tx_timer_ran_out_in_window).
NoticeAnswer show_notice(Ui& u, const Notice& n);
// The notice drawn and left open (for a caller that waits its own way).
void open_notice(Ui& u, const Notice& n);

// Reads keys (mode 7, or the mode given) until one of keys comes; returns
// it.  Other keys are ignored, or beep.  k_timeout when the transmitter
// time-out runs out meanwhile.  menu_key is k_none afterwards.
key_code wait_keys(Ui& u, const std::vector<key_code>& keys, bool beep_others = false,
                   int mode = key_mode::function_keys);
inline void wait_for_f10(Ui& u) { wait_keys(u, {k_f10}); }

}  // namespace ui
