#pragma once
// Printing: the start check and end report every print goes through, and the
// screen print of the work area (F9 on the screens that offer it).
#include <cstdint>
#include <string_view>

#include "ui/state.hpp"

namespace ui {

// The printer's status masked to the failure bits; a machine without a
// printer is a printer that is switched off.
int printer_fault(Ui& u);
// Send one character straight to the printer; its masked status.
int printer_send(Ui& u, uint8_t ch);

// Start of a print: saves the message lines; a printer that is not ready is
// reported and tried once more after 5 s.  True when printing may begin
// (printer_status 0, "Printing" shown with legend 26); false with the
// printer's status in printer_status.
bool print_start(Ui& u);
// End of every print: finishes the printer's job, reports the outcome by
// printer_status for 5 s, then puts back the message lines and shows legend.
void print_end(Ui& u, int legend);

// The identity printed in the screen print's header.
struct PrintIdentity {
  std::string_view sw_version;  // the program's version
  std::string_view model_text;
  std::string_view serial_text;
  std::string_view radio_sw_version;
};

void print_screen_text(Ui& u, const PrintIdentity& id, bool with_radio, bool with_header,
                       bool with_footer, int page, int pages, int legend);

// Names the next print job for the printer: what is printed (the screen's
// title, the codeplug) and the radio's serial number, blanks trimmed.
void title_print_job(Ui& u, std::string_view what, std::string_view serial);

// Screen code to printed character.
uint8_t print_translate(uint8_t screen_char);

}  // namespace ui
