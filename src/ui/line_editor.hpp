#pragma once
// ui/line_editor.hpp: the one-line field editor: overwrite typing, Backspace, Del, Ins, Left and
// Right inside a fixed width, and the keys that finish an edit.  It never
// validates; the screen decides what the text means.
#include <string>

#include "ui/state.hpp"

namespace ui {

// Edits text (padded or cut to width) at column col, row row of the current
// window.  key gets the key that finished the edit; a running transmitter
// time-out finishes it with k_timeout and stops the timer.
void edit_field(Ui& u, std::string& text, bool upper, int width, int col, int row, key_code& key);

}  // namespace ui
