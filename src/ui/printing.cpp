/*
 * Takes a print from the ready check to the report of its outcome, and copies the work area of the
 * screen to the printer as plain text. print_screen_text names the job, asks print_start whether
 * the printer is ready, sends the text through ScreenPrint and finishes with print_end, also when
 * the start failed. What ties these together is u.print: printer_status is 0 while all is well,
 * and once it is set ScreenPrint sends no more text. print_start saves the message lines that
 * print_end puts back, so the two belong together.
 */
#include "ui/printing.hpp"

#include <string>

#include "platform/printer.hpp"
#include "ui/screen_io.hpp"
#include "ui/windows.hpp"

namespace ui {

namespace {
constexpr uint8_t cr = 13, lf = 10, ff = 12;
constexpr const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";

// Keeps the last two digits, with a leading zero: 7 gives "07", and a year passed as 124 gives
// "24".
std::string two(int v) { return encint(v % 100, 2, '0'); }

// The printer's reason, if it gave one, on the status lines.
void show_reason(Ui& u) {
  if (!u.m.printer) {
    set_status(u, "No printer attached", "");
    return;
  }
  auto lines = platform::reason_lines(u.m.printer->reason(), status_width);
  if (lines.empty()) return;
  set_status(u, lines[0], lines.size() > 1 ? lines[1] : "");
}

// The printing steps of the screen print: every character is checked for F10
// and goes out only while the status is good.
class ScreenPrint {
 public:
  explicit ScreenPrint(Ui& u) : u_(u), ps_(u.print) {}

  void put(uint8_t c) {
    if (c == 0) c = ' ';
    // Any waiting key is taken out of the buffer here, but only F10 has an effect: status 2 marks
    // the abort and keeps c itself from going out.
    if (ps_.printer_status == 0 && keypressed(u_)) {
      uint8_t scan = 0;
      uint8_t k = readkey_whole(u_, &scan);
      if (k == 0 && scan == platform::scan::f10) {
        ps_.printer_status = 2;
        // Sent directly, because put would drop it now that the status is 2; the result is ignored
        // so that the abort code stands.
        printer_send(u_, ff);
      }
    }
    if (ps_.printer_status == 0) ps_.printer_status = printer_send(u_, c);
  }
  // Fills columns 1 and 2 with blanks first, so a line with text starts at column 3. The column
  // here and line_count in line_break advance even when put drops the characters, so loops that
  // wait for either still end after a failure.
  void text(std::string_view s) {
    while (ps_.column < 3) {
      put(' ');
      ++ps_.column;
    }
    for (char c : s) put(static_cast<uint8_t>(c));
    ps_.column += static_cast<int>(s.size());
  }
  void pad_to(int col) {
    // Makes the left margin before the counting starts; without it pad_to(3) at column 1 would end
    // at column 4.
    text("");
    while (ps_.column < col) text(" ");
  }
  void line_break() {
    put(cr);
    put(lf);
    ps_.column = 1;
    ++ps_.line_count;
  }
  void rule() {
    line_break();
    text(std::string(77, '-'));
    line_break();
  }
  void form_feed() {
    ps_.column = 1;
    ps_.line_count = 0;
    put(ff);
  }

 private:
  Ui& u_;
  // Refers to u.print itself, so print_end can read the status after this class has done its work.
  PrintState& ps_;
};
}  // namespace

int printer_fault(Ui& u) {
  if (!u.m.printer) return platform::lpt::io_error;
  return u.m.printer->status() & platform::lpt::fault_mask;
}

int printer_send(Ui& u, uint8_t ch) {
  if (!u.m.printer) return platform::lpt::io_error;
  return u.m.printer->send(ch) & platform::lpt::fault_mask;
}

// Any code above 0x7F that is not listed becomes a dot, so 0xCD prints as '.'; codes 0x01 to 0x7F
// pass unchanged.
uint8_t print_translate(uint8_t c) {
  switch (c) {
    case 0x00:
      return ' ';
    case 0xB1:
      return 'X';
    case 0xB3:
    case 0xBF:
    case 0xC0:
      return '|';
    case 0xB4:
    case 0xC3:
      return 'I';
    case 0xC4:
      return '-';
    case 0xC5:
    case 0xD9:
    case 0xDA:
      return '+';
    default:
      return c > 0x7F ? '.' : c;
  }
}

void title_print_job(Ui& u, std::string_view what, std::string_view serial) {
  if (!u.m.printer) return;
  auto trim = [](std::string_view t) {
    const std::size_t first = t.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string();
    return std::string(t.substr(first, t.find_last_not_of(' ') - first + 1));
  };
  std::string title = trim(what);
  const std::string number = trim(serial);
  if (!number.empty()) title += (title.empty() ? "" : " ") + number;
  u.m.printer->set_job_title(title);
}

bool print_start(Ui& u) {
  PrintState& ps = u.print;
  ps.saved_msg1 = u.msg_line1;
  ps.saved_msg2 = u.msg_line2;
  ps.printer_status = printer_fault(u);
  if (ps.printer_status != 0) {
    set_message(u, "Printer Not Ready!", "");
    set_status(u, "", "");
    show_reason(u);
    beep(u);
    delay(u, 5000);
    // The second look decides: a printer made ready during the delay prints as usual, else the
    // status stays here for print_end to report.
    ps.printer_status = printer_fault(u);
    if (ps.printer_status != 0) return false;
  }
  set_status(u, "Printing.  Please Wait.", "");
  set_message(u, "Press F10 to abort.", "");
  funkey(u, legend::printing);
  u.m.present();  // the printer may keep us a while: show that it is at work
  return true;
}

void print_end(Ui& u, int legend) {
  PrintState& ps = u.print;
  // The job is over for the printer too; a spooler or file that could not
  // take it makes the print a failed one, however well the characters went.
  if (u.m.printer) {
    int done = u.m.printer->end_job(ps.printer_status == 2) & platform::lpt::fault_mask;
    // A fault found only at the end replaces a good status; an abort or an earlier failure keeps
    // its own code.
    if (ps.printer_status == 0) ps.printer_status = done;
  }
  set_status(u, "", "");
  if (ps.printer_status != 0 && ps.printer_status != 2) show_reason(u);
  // The whole values 0 and 2 are compared before paper_out is tested as a bit, because 2 is the
  // user's abort and not a set of printer bits.
  if (ps.printer_status == 0) {
    u.msg_line1 = "Print Complete!";
  } else if (ps.printer_status == 2) {
    u.msg_line1 = "Print Aborted!";
    beep(u);
  } else if (ps.printer_status & platform::lpt::paper_out) {
    u.msg_line1 = "Printer Out of Paper. Print Aborted.";
    beep(u);
  } else {
    u.msg_line1 = "Print Aborted!";
    beep(u);
  }
  u.msg_line2.clear();
  message(u);
  delay(u, 5000);
  set_status(u, "", "");
  set_message(u, ps.saved_msg1, ps.saved_msg2);
  funkey(u, legend);
}

void print_screen_text(Ui& u, const PrintIdentity& id, bool with_radio, bool with_header,
                       bool with_footer, int page, int pages, int legend) {
  // The message and status calls move the cursor and end in the work window, so both window and
  // cursor are kept here and put back last.
  const Rect saved_win = u.win;
  const int cur_col = u.m.screen.cursor_col(), cur_row = u.m.screen.cursor_row();
  PrintState& ps = u.print;
  ps.column = 1;
  ps.line_count = 0;
  ScreenPrint p(u);

  title_print_job(u, u.screen_title, id.serial_text);
  if (print_start(u)) {
    if (with_header) {
      ps.line_count = 0;
      const platform::DateTime t = u.m.clock.wall();
      p.line_break();
      p.text("VANTEXOR Area Eng. Service Software");
      p.pad_to(71);
      // Index into months, three letters each: March gives 2, and offset 6 holds "Mar". A month
      // outside 1 to 12 prints as "Jan".
      const int m = (t.month >= 1 && t.month <= 12) ? t.month - 1 : 0;
      p.text(two(t.day) + " " + std::string(months + 3 * m, 3) + " " + two(t.year - 1900));
      p.line_break();
      p.text("KVR-350/S FAMILY OF RADIOS");
      p.pad_to(75);
      p.text(two(t.hour) + ":" + two(t.minute));
      p.line_break();
      p.text("Version  " + std::string(id.sw_version));
      p.rule();
      if (with_radio) {
        p.text("Model:    " + std::string(id.model_text));
        p.pad_to(56);
        p.text(" ");
        p.line_break();
        p.text("Serial:   " + std::string(id.serial_text));
        p.pad_to(56);
        p.text(" ");
        p.line_break();
        p.text("Software: " + std::string(id.radio_sw_version));
        p.pad_to(56);
        p.text(" ");
        p.rule();
      }
      p.text(u.screen_title);
      p.pad_to(with_radio ? 56 : 60);
      p.text("SCREEN PRINT UTILITY");
      p.rule();
    }
    if (ps.printer_status == 0) {
      // The work window, whatever window the caller left selected.
      window(u, win_work);
      const Rect w = u.win;
      for (int row = 1; row <= w.height(); ++row) {
        for (int col = 1; col <= w.width(); ++col) {
          // col and row count from 1 while w holds 0-based screen positions: with w.left 1, col 1
          // reads screen column 1.
          uint8_t c = u.m.screen.at(w.left + col - 1, w.top + row - 1).ch;
          p.text(std::string(1, static_cast<char>(print_translate(c))));
        }
        p.line_break();
      }
    }
    // Blank lines fill the page up to 60 lines, header included, so the footer stands at the same
    // height with or without a header.
    if (with_footer && ps.printer_status == 0) {
      while (ps.line_count < 60) p.line_break();
      p.text("VANTEXOR, Inc.");
      p.pad_to(67);
      p.text("Page " + encint(page, 2, ' ') + " of " + encint(pages, 2, ' '));
      p.line_break();
      p.form_feed();
    }
  }
  print_end(u, legend);
  u.win = saved_win;
  u.m.screen.set_cursor(cur_col, cur_row);
}

}  // namespace ui
