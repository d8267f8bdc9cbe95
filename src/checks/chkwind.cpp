// The warning window of the codeplug checks.
#include <string>
#include <vector>

#include "checks/checks.hpp"
#include "state/app.hpp"
#include "ui/ui.hpp"

namespace codeplug {

namespace {

// What one window says, and whether its damage is of a kind that defaults can repair. The flag
// alone asks nothing: check_window also weighs the caller's offer and where the codeplug came
// from.
struct Text {
  std::vector<std::string> lines;  // from row 3
  bool offers_reprogramming;       // answered Y/N, unless from a file
};

// Picks the wording by window number. For 1, 2 and 5 it also depends on from_disk: a codeplug from
// a file gets a plain statement, one from the radio ends in the question about reprogramming.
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
    // No offer is made here, and integrity_check ignores what this window returns.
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
    case 10:
      return {{"Mismatch in Codeplug and Radio Serial Numbers !!! Check",
               "if you have changed the Radio you are attempting to program.",
               "Serial Number of Codeplug read was..." + cp.serial_text,
               "Serial Number of current Radio......." + std::string(radio_serial)},
              false};
    // A number without a text, such as 3, gives an empty body and no offer; check_window still
    // shows the window.
    default:
      return {{}, false};
  }
}

}  // namespace

bool check_window(App& app, int n, std::string_view radio_serial) {
  ui::Ui& u = app.ui;
  const Text t = text_of(app.cp, n, radio_serial);
  const bool asks = t.offers_reprogramming && !app.cp.from_disk;

  u.msg_line1.clear();
  u.msg_line2.clear();
  ui::message(u);
  ui::funkey(u, ui::legend::notice);
  ui::pop(u, 6, 7, 69, 19);
  ui::gotoxy(u, 17, 1);
  ui::wrstr(u, "        WARNING");
  for (std::size_t i = 0; i < t.lines.size(); ++i) {
    ui::gotoxy(u, 2, 3 + static_cast<int>(i));
    ui::wrstr(u, t.lines[i]);
  }
  if (asks) {
    ui::gotoxy(u, 2, 9);
    ui::wrstr(u, "PRESS <Y> TO REPROGRAM,");
    ui::gotoxy(u, 2, 10);
    ui::wrstr(u, "ANY OTHER KEY TO LEAVE THE CODEPLUG AS IS.");
  } else {
    ui::gotoxy(u, 2, 10);
    ui::wrstr(u, "PRESS ANY KEY TO CONTINUE");
  }

  const uint8_t ch = ui::readkey_whole(u);
  const bool yes = asks && (ch == 'Y' || ch == 'y');

  u.msg_line1 = "Press Function Key F1-F10 to Select";
  u.msg_line2.clear();
  u.status_line1.clear();
  u.status_line2.clear();
  ui::closepop(u);
  ui::normal_colour(u);
  ui::message(u);
  ui::status(u);
  ui::funkey(u, ui::legend::main_menu);
  return yes;
}

}  // namespace codeplug
