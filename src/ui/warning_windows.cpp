/*
 * Shows one of six numbered warnings in a pop-up and waits until it is dismissed. warning_window
 * takes the texts from lines_of, places them row by row in a Notice, adds the footer and hands it
 * to show_notice, whose answer is not used.
 */
#include <array>
#include <string>
#include <vector>

#include "ui/notice.hpp"
#include "ui/screen_io.hpp"
#include "ui/warnings.hpp"
#include "ui/windows.hpp"

namespace ui {

namespace {
const std::string warning_title = "            WARNING ";

// The position in the list is the row in the window, so an empty text keeps a row free. Ten texts
// fit above the footer, and warning 2 uses all ten. A number outside 1 to 6 gives no lines, and
// the window then has the footer alone.
std::vector<std::string> lines_of(int n, std::string_view version) {
  switch (n) {
    case 1:
      return {warning_title, "VCO modulation attenuations varied by more than 7 units from",
              "band to band.  Your codeplug HAS NOT BEEN PROGRAMMED! ",
              "Please check the alignment again.  If you cannot bring",
              "the radio into spec, the radio hardware is defective."};
    case 2:
      return {warning_title,
              "This radio has an UNKNOWN MODEL NUMBER !!!",
              "This version of the KVR-350/S Area Eng. Service Software",
              "supports the following models:  R40TLG2260_V, R40TNE2260_V,",
              "R40TNG2260_V, R40TSH2260_V, R40TSE2260_V, R40TSY2260_V,",
              "R40TNR2260_V.",
              "",
              "You have either an invalid codeplug or an incompatible",
              "version of the Area Eng. Service Software. You may align",
              "the radio, but you may not view customer information."};
    case 3:
      return {warning_title,
              "This Radio Software Version is NOT SUPPORTED.",
              "This version of the KVR-350/S Area Eng. Service Software is",
              "designed to support Radio Software Versions through 2.0.",
              "This radio has Radio Software Version " + std::string(version),
              "You may align the radio, but you may not view customer",
              "information."};
    case 4:
      return {warning_title, "Your radio will be DEKEYED when you change the",
              "frequency.  Changing the frequency with the transmitter",
              "ON could damage the radio hardware."};
    case 5:
      return {warning_title, "You entered a value greater than the maximum.",
              "Your softpot attenuation has been equated to",
              "the maximum possible attenuation value."};
    case 6:
      return {warning_title, "You entered a value less than the minimum.",
              "Your softpot attenuation has been equated to",
              "the minimum possible attenuation value."};
    default:
      return {};
  }
}
}  // namespace

void warning_window(Ui& u, int n, std::string_view version) {
  // This rectangle leaves an interior 61 columns wide and 10 rows high. Texts start at column 2,
  // so 60 characters fit on a row.
  Notice w{6, 7, 69, 19, {}};
  auto lines = lines_of(n, version);
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].empty()) w.lines.push_back({2, static_cast<int>(i) + 1, lines[i]});
  // Row 11 is one below the interior, on the frame's bottom line.
  w.lines.push_back({5, 11, "    PRESS ANY KEY TO CONTINUE    "});
  u.menu_key = k_none;
  show_notice(u, w);
}

}  // namespace ui
