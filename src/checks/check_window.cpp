// The warning window of the codeplug checks.
#include <string>
#include <vector>

#include "checks/checks.hpp"
#include "state/app.hpp"
#include "ui/menu.hpp"
#include "ui/notice.hpp"
#include "ui/ui.hpp"

namespace codeplug {

namespace {

// Builds a numbered warning about a codeplug, shows it, and reports whether the technician agreed
// to a reprogramming. The wording is chosen first, from the window number and from whether the
// codeplug came from disk, and the window is then laid out around it. Nothing is reprogrammed
// here: the caller gets the answer and has to act on it.
struct Text {
  std::vector<std::string> lines;  // from row 3
  bool offers_reprogramming;       // answered Y/N, unless from a file
};

// Only windows 1, 2 and 5 word a file differently. Their file variants still return true for the
// offer, which has no effect because check_window tests from_disk again.
Text text_of(const State& cp, int n, std::string_view radio_serial) {
  const bool file = cp.from_disk;
  switch (n) {
    case 1:
      if (file)
        return {{"Invalid Copyright and Tracking Information in the",
                 "Codeplug. You cannot view or align."},
                true};
      return {{"Invalid Copyright and Tracking Information in the",
               "Codeplug. The Radio must be reprogrammed with default",
               "values to be able to be Aligned or Viewed. This will ",
               "DESTROY any previous Alignment information. Do you", "wish to continue?"},
              true};
    case 2:
      if (file)
        return {{"Invalid Checksum found in Radio Configuration Block of",
                 "the Codeplug. You can only view the codeplug."},
                true};
      return {{"Invalid Checksum found in Radio Configuration Block of",
               "the Codeplug. The Radio must be reprogrammed with default",
               "values in order to Align the the radio. This will ",
               "DESTROY any previous alignment information. Do you", "wish to continue?"},
              true};
    case 4:
      return {{"Invalid Checksum found in Model Option Block of Codeplug.",
               "The Model Number of the Radio may be invalid."},
              false};
    case 5:
      if (file) return {{"Invalid Checksum found in KORB Mode Table of Codeplug."}, true};
      return {{"Invalid Checksum found in KORB Mode Table of Codeplug.",
               "The Radio needs to be reprogrammed with default KORB",
               "values. Do you want to reprogram ?"},
              true};
    case 7:
      return {{"Invalid Radio Software Version and Model Number Combination",
               "Radio Software Version ....1.0 (Kelvaro)",
               "Model Number..............." + cp.model_text + " (Dunmesh)",
               "You may align the radio, but you may not view customer", "information. "},
              false};
    case 8:
      return {{"Invalid Radio Software Version and Model Number Combination.",
               "Radio Software Version.....P2.0 (Kelvaro)",
               "Model Number..............." + cp.model_text + " (Dunmesh)",
               "You may align the radio, but you may not view customer", "information. "},
              false};
    // radio_serial is used by this window alone. It is copied into a std::string because a
    // string_view cannot be appended with + here.
    case 10:
      return {{"Mismatch in Codeplug and Radio Serial Numbers !!! Check",
               "if you have changed the Radio you are attempting to program.",
               "Serial Number of Codeplug read was..." + cp.serial_text,
               "Serial Number of current Radio......." + std::string(radio_serial)},
              false};
    // A number without a text, such as 3, gives an empty body and no offer, but the window is
    // still shown.
    default:
      return {{}, false};
  }
}

}  // namespace

bool check_window(ui::Ui& u, const State& cp, int n, std::string_view radio_serial, bool offer) {
  const Text t = text_of(cp, n, radio_serial);
  // All three must hold: window 1 asks for a codeplug read from the radio, but is a plain notice
  // for one from disk or with offer = false; window 4 never asks.
  const bool asks = offer && t.offers_reprogramming && !cp.from_disk;

  ui::set_message(u, "", "");
  ui::Notice w = ui::warning(
      {.left = 6,
       .right = 69,
       .bottom = 19,
       .heading_col = 25,
       .body_row = 3,
       .body = t.lines,
       .footer_col = 2,
       .footer = asks ? "ANY OTHER KEY TO LEAVE THE CODEPLUG AS IS." : "PRESS ANY KEY TO CONTINUE",
       .legend = ui::legend::notice});
  // Goes in before the last line the notice already holds, so w.lines must not be empty at this
  // point.
  if (asks) w.lines.insert(w.lines.end() - 1, {2, 9, "PRESS <Y> TO REPROGRAM,"});
  // show_notice stands on the left of && so that the window appears even when nothing is asked;
  // with asks first, a plain notice would be skipped. A yes to a plain notice counts as false.
  const bool yes = ui::show_notice(u, w).yes() && asks;

  ui::menu_texts(u, ui::legend::main_menu);
  return yes;
}

}  // namespace codeplug
