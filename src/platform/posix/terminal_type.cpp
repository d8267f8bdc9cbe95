// Whether the terminal can show the program at all, asked of the terminal
// database before the screen is taken over.  Apart from terminal.cpp:
// term.h defines macros (lines, columns, ...) that the display code must not
// meet.
#include <string>

#include "platform/posix/terminal.hpp"
// After the program's headers: the library's macros would clash with them.
#include <curses.h>
#include <term.h>

namespace platform {

bool no_color_requested(const char* value) { return value && *value; }

std::string terminal_unusable(const char* term, int fd) {
  if (!term || !*term) return "TERM is not set; set it to your terminal's type";
  const std::string name = term;
  int err = 0;
  if (setupterm(term, fd, &err) != OK) {
    if (err == 1) return "the terminal '" + name + "' cannot place the cursor (hard copy)";
    if (err == -1) return "no terminal database (terminfo) to look up TERM '" + name + "' in";
    return "unknown terminal type '" + name + "' in TERM";
  }
  const char* cup = tigetstr(const_cast<char*>("cup"));
  const bool addressable = cup != nullptr && cup != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!addressable)
    return "the terminal '" + name + "' cannot place the cursor; use a full-screen one";
  return {};
}

}  // namespace platform
