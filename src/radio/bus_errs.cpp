#include "radio/bus_errs.hpp"

#include <string>
#include <vector>

#include "platform/serial.hpp"
#include "radio/tx_guard.hpp"
#include "ui/notice.hpp"
#include "ui/ui.hpp"

namespace radio {

namespace {
constexpr const char* warning = "            WARNING ";
constexpr const char* try_again = "Try your last command again.";
constexpr const char* failed_due = "Communication with radio has failed due to";

std::vector<const char*> lines_of(int code) {
  switch (code) {
    case 1:
      return {warning, failed_due, "        > PARITY ERROR <", " ", try_again};
    case 2:
      return {warning,
              failed_due,
              "        > NO RESPONSE <",
              " ",
              "Check that the radio is turned on and the RIB-to-radio",
              "cable is connected."};
    case 3:
      return {warning, "Radio did not give complete response in time",
              "    > INNER-BYTE DELAY ERROR <", " ", try_again};
    case 4:
      return {warning, "Failed to receive valid response from radio due to",
              "       > CHECKSUM ERROR <", " ", try_again};
    case 5:
      return {warning,
              failed_due,
              "        > POWER FAULT <",
              " ",
              "Check that the RIB power cord is plugged in and",
              "the RIB-to-computer cable is connected.Check that",
              "the radio is turned on."};
    case 6:
      return {warning, failed_due, "     > BUS COLLISION ERROR <", " ", try_again};
    case 7:
      return {warning, failed_due, "        > BUS BUSY ERROR <", " ", try_again};
    case 8:
      return {warning, "         > NACK ERROR <", " ", try_again};
    case 9:
      return {warning,
              "Programming failed due to",
              "        > NO-PROG ERROR <",
              " ",
              "Try your last command again.  If this error continues",
              "a technician should examine the codeplug hardware."};
    default:
      return {" ",
              " ",
              "       UNRECOGNIZED ERROR  ",
              " ",
              "Report the conditions leading to this to Trunked",
              "Tessolin.  Try your last command again."};
  }
}

// At most 37 characters: a long device path keeps its end, which names it.
std::string fit(const std::string& s) {
  // A 40-character path becomes "..." and its last 34 characters, 37 in all.
  constexpr std::size_t width = 37;
  if (s.size() <= width) return s;
  return "..." + s.substr(s.size() - (width - 3));
}
}  // namespace

bool show_port_trouble(ui::Ui& u, const Link& link) {
  // A port the system would not give us: say which and why, so nobody goes
  // looking for a power cord when it is a matter of permissions.
  if (link.port && !link.port->open_error().empty()) {
    u.status_line1 = fit("Cannot open " + link.port->device());
    u.status_line2 = fit(link.port->open_error());
  } else if (!link.port && link.uart_initialised) {
    u.status_line1 = "No serial port for the RIB";
    u.status_line2.clear();
  } else {
    return false;
  }
  ui::status(u);
  return true;
}

// link.retries counts over the whole run, so the caller notes it before the transfer and passes it
// as since: 4 before and 7 now gives "Retries on the Bus: 3".
std::string retries_note(const Link& link, long since) {
  const long n = link.retries - since;
  if (n <= 0) return {};
  return "Retries on the Bus: " + std::to_string(n);
}

void bus_errs(ui::Ui& u, const Link& link, int code) {
  // The texts are cleared as the window opens, but a port that cannot be
  // used stays named while it is up, and so does a transmitter that may
  // still be on.
  ui::set_message(u, "", "");
  if (!show_port_trouble(u, link) && u.status_line1 != still_on_line1) ui::set_status(u, "", "");
  ui::Notice w{6, 7, 71, 18, {}, ui::legend::error_window, false, {ui::k_f10}};
  int row = 1;
  for (const char* line : lines_of(code)) w.lines.push_back({2, row++, line});
  w.lines.push_back({5, 10, "    PRESS <F10> TO EXIT    "});
  ui::show_notice(u, w);
}

}  // namespace radio
