#include <string>

#include "ui/screen_io.hpp"
#include "ui/warnings.hpp"
#include "ui/windows.hpp"

namespace ui {

namespace {
// A text of L characters centred in the 50 interior columns.
void centred(Ui& u, int row, std::string_view text) {
  gotoxy(u, 26 - static_cast<int>(text.size()) / 2, row);
  wrstr(u, text);
}

std::string right(int v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

struct Answers {
  bool retry = false, fail = false, abort = false;
};

struct Listed {
  int code;
  const char* row6;
  const char* row7;
  const char* row8;
  const char* prompt;
  Answers answers;
};

constexpr Listed listed[] = {
    {19, "Attempt to Write to Write Protected Disk !!", "Remove Write Protect Tab And Re-Insert Disk Into",
     "Disk Drive. When Ready", "Press F2-Retry or F10-Abort", {true, false, true}},
    {21, "Disk/Device Not Ready !!", "", "When Ready", "Press F2-Retry or F10-Abort", {true, false, true}},
    {25, "Head Seek Error !!", "Retry Operation or Continue", "When Ready", "Press F2-Retry or F8-Continue",
     {true, true, false}},
    {26, "Unknown Disk Type !!", "Insert a Newly Formatted Disk Into Disk Drive.", "When Ready",
     "Press F2-Retry or F10-Abort", {true, false, true}},
    {27, "Sector Not Found !!", "Insert a Newly Formatted Disk Into Disk Drive.", "When Ready",
     "Press F2-Retry or F10-Abort", {true, false, true}},
    {28, "Printer Out Of Paper !!", "Load Paper into Printer.", "When Ready", "Press F2-Retry or F10-Abort",
     {true, false, true}},
    {29, "Printer Offline or Powered off !!", "Make Printer Online and ", "When Ready",
     "Press F2-Retry or F10-Abort", {true, false, true}},
};
}  // namespace

platform::CriticalAnswer critical_error(Ui& u, const platform::CriticalError& e) {
  pop(u, 14, 9, 66, 20);
  color(u, u.colours.value_fg, 4);
  clrwin(u);
  centred(u, 1, "A System Error Has Been Encountered");
  centred(u, 2, "  <----------------------------------->  ");
  centred(u, 4, "Error Code - " + right(e.code, 3));

  Answers allowed;
  const Listed* row = nullptr;
  for (const auto& l : listed)
    if (l.code == e.code) row = &l;
  if (row) {
    centred(u, 6, row->row6);
    centred(u, 7, row->row7);
    centred(u, 8, row->row8);
    centred(u, 9, row->prompt);
    allowed = row->answers;
  } else {
    if (e.code == 31) centred(u, 1, "     General System Failure !!     ");
    centred(u, 2, "Record The Error Code, Class, & Locus And");
    centred(u, 3, "Contact Vantexor Tessolin Division");
    centred(u, 6, "Error Class - " + right(e.error_class, 4));
    centred(u, 7, "Recommended Action - " + right(e.action, 4));
    centred(u, 8, "Locus - " + right(e.locus, 4));
    centred(u, 9, "Press F10 to Return to DOS");
    allowed.abort = true;
  }

  for (;;) {
    key_code k = k_none;
    keyin(u, k, key_mode::function_keys);
    if (k == k_f2 && allowed.retry) {
      closepop(u);
      return platform::CriticalAnswer::retry;
    }
    if (k == k_f8 && allowed.fail) {
      closepop(u);
      return platform::CriticalAnswer::fail;
    }
    if (k == k_f10 && allowed.abort) {
      window(u, win_full);
      color(u, 7, 0);
      clrwin(u);
      cursor(u, true);
      setborder(u);
      u.m.present();
      if (u.m.end_program) u.m.end_program(1);
      return platform::CriticalAnswer::abort;
    }
    beep(u);
    u.menu_key = k_none;
  }
}

void install_critical_handler(Ui& u) {
  u.m.disk.set_critical_hook([&u](const platform::CriticalError& e) { return critical_error(u, e); });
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
  if (code >= 1 && code <= 15) return texts[code];
  return code == 0 ? "" : "Unknown I/O error.";
}

bool iochk(Ui& u, int clear) {
  if (u.io_error == 0) return false;
  if (clear == 1) clrwin(u);
  u.status_line2 = io_error_text(u.io_error);
  return true;
}

void runerror(Ui& u, std::string_view message, int code) {
  pop(u, 14, 9, 66, 20);
  color(u, u.colours.value_fg, 4);
  clrwin(u);
  if (message.size() > 64) message = message.substr(0, 64);
  centred(u, 1, "A Run Time Error Has Occurred");
  centred(u, 2, message);
  centred(u, 3, "Error Code - " + right(code, 4));
  centred(u, 5, "Contact Vantexor Tessolin Division");
  centred(u, 6, "Be Prepared To Give Full Details Which");
  centred(u, 7, "Lead Up To This Error.");
  centred(u, 8, "(Menu Path, Function Attempted, etc...)");
  centred(u, 9, "Press Any Key to Return to DOS");
  normal_colour(u);
  readkey_whole(u);
  closepop(u);
  window(u, win_full);
  cursor(u, true);
  clrwin(u);
  u.m.present();
  if (u.m.end_program) u.m.end_program(2);
}

}  // namespace ui
