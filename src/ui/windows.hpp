#pragma once
// ui/windows.hpp: the fixed screen layout: ten windows, colours, the frame, the message and
// status lines, the function-key legends, pop-ups that restore what they
// cover, the key reader and the entry and exit steps of every menu.
#include <string>
#include <string_view>

#include "ui/legends.hpp"
#include "ui/state.hpp"

namespace ui {

// The fixed windows by number.
inline constexpr int win_status = 1;
inline constexpr int win_message = 2;
inline constexpr int win_header = 3;
inline constexpr int win_title = 4;
inline constexpr int win_legend = 8;
inline constexpr int win_work = 9;
inline constexpr int win_full = 10;

void window(Ui& u, int n);
void dwindow(Ui& u, int x1, int y1, int x2, int y2);  // 1-based screen rectangle
void color(Ui& u, int fg, int bg);
uint8_t attr_of(int fg, int bg);
void normal_colour(Ui& u);
void reverse_colour(Ui& u);
void value_colour(Ui& u);

// The characters a status line holds: one more wraps and scrolls the line
// above out of the window.
inline constexpr std::size_t status_width = 37;

void outline(Ui& u);
void message(Ui& u);
void status(Ui& u);
// Set the two message (or status) lines and redraw them.
void set_message(Ui& u, std::string_view line1, std::string_view line2);
void set_status(Ui& u, std::string_view line1, std::string_view line2);
void funkey(Ui& u, int n);

// Waits for one key the mode accepts; beeps at the others.  Mode 8 ends with
// k_timeout when the transmitter time-out runs out; in the other modes the
// time-out, while it counts, ends the wait the same way once.
void keyin(Ui& u, key_code& key, int mode);

void enter(Ui& u, std::string& saved, std::string_view title, int legend);
void exit(Ui& u, std::string_view title, int legend);
void exitrt(Ui& u);

void pop(Ui& u, int x1, int y1, int x2, int y2);
void closepop(Ui& u);

// Transmitter time-out: start with the remaining hundredths; count() brings
// the remaining count up to date from the clock and tells whether it ran out.
void tx_timer_start(Ui& u, int32_t hundredths);
void tx_timer_stop(Ui& u);
bool tx_timer_count(Ui& u);
// Monotonic deadline at which the count runs out.
int64_t tx_timer_deadline(Ui& u);
// A window, prompt or notice opened while the transmitter is keyed: the
// time-out goes on counting while it waits for a key.  True, once, when it
// runs out there: the window then closes (its wait ends with k_timeout) and
// the screen dekeys and shows the time-out as on the screen itself.
bool tx_timer_ran_out_in_window(Ui& u);
// Waits until a key is waiting, or the time-out runs out in the window
// (false).
bool await_key(Ui& u);

}  // namespace ui
