#include "radio/bus_error_texts.hpp"

#include <string>
#include <vector>

#include "platform/serial.hpp"
#include "radio/reporter.hpp"

namespace radio {

namespace {
constexpr const char* warning = "            WARNING ";
constexpr const char* try_again = "Try your last command again.";
constexpr const char* failed_due = "Communication with radio has failed due to";

// At most 37 characters: a long device path keeps its end, which names it.
std::string fit(const std::string& s) {
  constexpr std::size_t width = 37;
  if (s.size() <= width) return s;
  return "..." + s.substr(s.size() - (width - 3));
}
}  // namespace

std::vector<const char*> error_lines(int code) {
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

std::optional<std::pair<std::string, std::string>> port_trouble(const Link& link) {
  // A port the system would not give us: say which and why, so nobody goes
  // looking for a power cord when it is a matter of permissions.
  if (link.port && !link.port->open_error().empty())
    return std::pair{fit("Cannot open " + link.port->device()), fit(link.port->open_error())};
  if (!link.port && link.uart_initialised)
    return std::pair{std::string("No serial port for the RIB"), std::string()};
  return std::nullopt;
}

bool show_port_trouble(const Link& link) {
  const auto trouble = port_trouble(link);
  if (!trouble) return false;
  if (link.reporter) link.reporter->port_trouble(trouble->first, trouble->second);
  return true;
}

void show_bus_error(const Link& link, int code) {
  if (link.reporter) link.reporter->command_failed(link, code);
}

std::string retries_note(const Link& link, long since) {
  const long n = link.retries - since;
  if (n <= 0) return {};
  return "Retries on the Bus: " + std::to_string(n);
}

}  // namespace radio
