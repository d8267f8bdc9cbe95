/*
 * Shows system errors in a notice window and turns the key pressed into an answer for the disk
 * layer. The hook set by install_critical_handler leads to critical_error, which returns retry or
 * fail with the window closed, or clears the screen and ends the program on abort. A run-time
 * error uses the same notice but accepts any key and ends with another exit code. I/O result codes
 * take a quieter path: iochk only sets the text of a status line.
 */
#include <string>

#include "ui/notice.hpp"
#include "ui/screen_io.hpp"
#include "ui/warnings.hpp"
#include "ui/windows.hpp"

namespace ui {

namespace {
// Pads on the left and never cuts: 19 in width 3 becomes one blank and 19, while 12345 in width 4
// keeps its five digits.
std::string right(int v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

struct Answers {
  bool retry = false, fail = false, abort = false;
};

// The texts fill rows 6 to 9 of the notice. The prompt is only text; answers decides which keys
// count, so the two must be changed together.
struct Listed {
  int code;
  const char* row6;
  const char* row7;
  const char* row8;
  const char* prompt;
  Answers answers;
};

constexpr Listed listed[] = {
    {19,
     "Attempt to Write to Write Protected Disk !!",
     "Remove Write Protect Tab And Re-Insert Disk Into",
     "Disk Drive. When Ready",
     "Press F2-Retry or F10-Abort",
     {true, false, true}},
    {21,
     "Disk/Device Not Ready !!",
     "",
     "When Ready",
     "Press F2-Retry or F10-Abort",
     {true, false, true}},
    {25,
     "Head Seek Error !!",
     "Retry Operation or Continue",
     "When Ready",
     "Press F2-Retry or F8-Continue",
     {true, true, false}},
    {26,
     "Unknown Disk Type !!",
     "Insert a Newly Formatted Disk Into Disk Drive.",
     "When Ready",
     "Press F2-Retry or F10-Abort",
     {true, false, true}},
    {27,
     "Sector Not Found !!",
     "Insert a Newly Formatted Disk Into Disk Drive.",
     "When Ready",
     "Press F2-Retry or F10-Abort",
     {true, false, true}},
    {28,
     "Printer Out Of Paper !!",
     "Load Paper into Printer.",
     "When Ready",
     "Press F2-Retry or F10-Abort",
     {true, false, true}},
    {29,
     "Printer Offline or Powered off !!",
     "Make Printer Online and ",
     "When Ready",
     "Press F2-Retry or F10-Abort",
     {true, false, true}},
};
// The system-error notice: white on red, texts centred.
Notice error_notice(Ui& u, std::vector<NoticeLine> lines) {
  // The text colour comes from the colour set in use; only the red background, 4, is fixed.
  return {
      14, 9, 66, 20, std::move(lines), 0, false, {}, std::pair<int, int>{u.colours.value_fg, 4}};
}
}  // namespace

platform::CriticalAnswer critical_error(Ui& u, const platform::CriticalError& e) {
  std::vector<NoticeLine> lines = {{0, 1, "A System Error Has Been Encountered"},
                                   {0, 2, "  <----------------------------------->  "},
                                   {0, 4, "Error Code - " + right(e.code, 3)}};
  Answers allowed;
  const Listed* row = nullptr;
  for (const auto& l : listed)
    if (l.code == e.code) row = &l;
  if (row) {
    lines.insert(lines.end(),
                 {{0, 6, row->row6}, {0, 7, row->row7}, {0, 8, row->row8}, {0, 9, row->prompt}});
    allowed = row->answers;
  } else {
    // Row 1 already has the heading. This text comes later in the list and is padded to the same
    // 35 characters, so it covers the heading when the lines are drawn in order.
    if (e.code == 31) lines.push_back({0, 1, "     General System Failure !!     "});
    lines.insert(lines.end(), {{0, 2, "Record The Error Code, Class, & Locus And"},
                               {0, 3, "Contact Vantexor Tessolin Division"},
                               {0, 6, "Error Class - " + right(e.error_class, 4)},
                               {0, 7, "Recommended Action - " + right(e.action, 4)},
                               {0, 8, "Locus - " + right(e.locus, 4)},
                               {0, 9, "Press F10 to Return to DOS"}});
    // A code outside the table offers no retry, only F10.
    allowed.abort = true;
  }
  // The drive's directory, named on the status lines: the window speaks of
  // disks, the technician has to find a directory.
  if (!e.dir.empty()) {
    const std::string d = std::string(1, e.drive) + ": ";
    // Not ready has two causes here: the path exists but is no directory, or it does not exist at
    // all.
    if (e.code == platform::crit::not_ready)
      u.status_line1 = "Drive " + d + (e.dir_exists ? "is not a directory" : "directory missing");
    else if (e.code == platform::crit::write_protect)
      u.status_line1 = "Drive " + d + "is write-protected";
    else
      u.status_line1 = "Drive " + d;
    const std::string p = e.dir.string();
    // A long path keeps its end, the part that tells directories apart: one of 50 characters shows
    // three dots and its last 34, 37 in all.
    u.status_line2 = p.size() <= 37 ? p : "..." + p.substr(p.size() - 34);
    // The current window is kept across the status call and put back, so the notice opens from the
    // window the caller had.
    const auto win = u.win;
    status(u);
    u.win = win;
  }
  open_notice(u, error_notice(u, std::move(lines)));

  std::vector<key_code> answers;
  if (allowed.retry) answers.push_back(k_f2);
  if (allowed.fail) answers.push_back(k_f8);
  if (allowed.abort) answers.push_back(k_f10);
  key_code answer = wait_keys(u, answers, true);
  // The transmitter time-out ran out while the window waited: the
  // operation fails, as with F8, so the screen can dekey the radio.
  while (answer == k_timeout) answer = allowed.fail ? k_f8 : wait_keys(u, answers, true);
  // A time-out cannot reach this point, because the loop above has turned it into F8 or gone on
  // waiting. That leaves the default branch for F10.
  switch (answer) {
    case k_f2:
      closepop(u);
      return platform::CriticalAnswer::retry;
    case k_f8:
      closepop(u);
      return platform::CriticalAnswer::fail;
    default:
      // The notice is not closed on its own, since the whole screen is wiped. This is presented
      // before end_program, which may not come back; without that hook the caller receives abort.
      window(u, win_full);
      color(u, 7, 0);
      clrwin(u);
      cursor(u, true);
      setborder(u);
      u.m.present();
      if (u.m.end_program) u.m.end_program(1);
      return platform::CriticalAnswer::abort;
  }
}

// The hook holds a reference to u, so u must live as long as the disk object can call it.
void install_critical_handler(Ui& u) {
  u.m.disk.set_critical_hook(
      [&u](const platform::CriticalError& e) { return critical_error(u, e); });
}

std::string io_error_text(int code) {
  static const char* const texts[] = {"",
                                      "Hard Data error (parity, CRC, etc.)",
                                      "Invalid Device Name.",
                                      "Invalid Operation.",
                                      "File System internal error.",
                                      "Device Offline.",
                                      "Lost File.",
                                      "Invalid File Name.",
                                      "Device Full.",
                                      "Unknown Device.",
                                      "File Not Found.",
                                      "Protected File (write protected?).",
                                      "File In Use.",
                                      "File Not Open.",
                                      "Data Format error.",
                                      "Line Too Long."};
  // The empty entry at index 0 lets the code serve as the index. Negative codes and those above 15
  // get the unknown text.
  if (code >= 1 && code <= 15) return texts[code];
  return code == 0 ? "" : "Unknown I/O error.";
}

// The error code is left set, so a second call reports it again until other code resets it. A
// clear of 1 wipes the current window first.
bool iochk(Ui& u, int clear) {
  if (u.io_error == 0) return false;
  if (clear == 1) clrwin(u);
  u.status_line2 = io_error_text(u.io_error);
  return true;
}

void runerror(Ui& u, std::string_view message, int code) {
  if (message.size() > 64) message = message.substr(0, 64);
  open_notice(u, error_notice(u, {{0, 1, "A Run Time Error Has Occurred"},
                                  {0, 2, std::string(message)},
                                  {0, 3, "Error Code - " + right(code, 4)},
                                  {0, 5, "Contact Vantexor Tessolin Division"},
                                  {0, 6, "Be Prepared To Give Full Details Which"},
                                  {0, 7, "Lead Up To This Error."},
                                  {0, 8, "(Menu Path, Function Attempted, etc...)"},
                                  {0, 9, "Press Any Key to Return to DOS"}}));
  normal_colour(u);
  readkey_whole(u);
  closepop(u);
  window(u, win_full);
  cursor(u, true);
  clrwin(u);
  u.m.present();
  // Exit code 2 tells this ending from the 1 of an aborted critical error. Without the hook the
  // function simply returns to its caller.
  if (u.m.end_program) u.m.end_program(2);
}

}  // namespace ui
