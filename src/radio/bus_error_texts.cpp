/*
 * Turns transaction result codes into the text a technician sees. Each code's text is built from a
 * head and an advice part: the window gets both as separate lines, the one-line form only the
 * advice. Port trouble is judged from the link's own state, not from a code. Both kinds of report
 * go to the link's reporter and are dropped when it has none.
 */
#include "radio/bus_error_texts.hpp"

#include <string>
#include <vector>

#include "platform/serial.hpp"
#include "radio/reporter.hpp"

namespace radio {

namespace {
constexpr const char* warning = "            WARNING ";
constexpr const char* failed_due = "Communication with radio has failed due to";

// What to do, as the window's lines: the command line joins them into one.
std::vector<const char*> advice_lines(int code) {
  switch (code) {
    case 2:
      return {"Check that the radio is turned on and the RIB-to-radio", "cable is connected."};
    case 5:
      return {"Check that the RIB power cord is plugged in and",
              "the RIB-to-computer cable is connected.Check that", "the radio is turned on."};
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
    case 8:
      return {"Try your last command again."};
    case 9:
      return {"Try your last command again.  If this error continues",
              "a technician should examine the codeplug hardware."};
    // Code 0 has no case either, so passing a success here yields the unrecognised error text.
    default:
      return {"Report the conditions leading to this to Trunked",
              "Tessolin.  Try your last command again."};
  }
}

// The window's lines above its advice.
std::vector<const char*> head_lines(int code) {
  // Every head ends with a line of one space, which sets it apart from the advice that follows.
  // Code 8 has three lines, the others four.
  switch (code) {
    case 1:
      return {warning, failed_due, "        > PARITY ERROR <", " "};
    case 2:
      return {warning, failed_due, "        > NO RESPONSE <", " "};
    case 3:
      return {warning, "Radio did not give complete response in time",
              "    > INNER-BYTE DELAY ERROR <", " "};
    case 4:
      return {warning, "Failed to receive valid response from radio due to",
              "       > CHECKSUM ERROR <", " "};
    case 5:
      return {warning, failed_due, "        > POWER FAULT <", " "};
    case 6:
      return {warning, failed_due, "     > BUS COLLISION ERROR <", " "};
    case 7:
      return {warning, failed_due, "        > BUS BUSY ERROR <", " "};
    case 8:
      return {warning, "         > NACK ERROR <", " "};
    case 9:
      return {warning, "Programming failed due to", "        > NO-PROG ERROR <", " "};
    default:
      return {" ", " ", "       UNRECOGNIZED ERROR  ", " "};
  }
}

// At most 37 characters: a long device path keeps its end, which names it.
std::string fit(const std::string& s) {
  constexpr std::size_t width = 37;
  if (s.size() <= width) return s;
  // A 50-character path becomes three dots and its last 34 characters.
  return "..." + s.substr(s.size() - (width - 3));
}
}  // namespace

std::vector<const char*> error_lines(int code) {
  // The pointers refer to string literals, so they stay valid after these vectors are gone.
  std::vector<const char*> lines = head_lines(code);
  for (const char* line : advice_lines(code)) lines.push_back(line);
  return lines;
}

std::string advice(int code) {
  std::string text;
  for (const char* line : advice_lines(code)) text += (text.empty() ? "" : " ") + std::string(line);
  return text;
}

std::optional<std::pair<std::string, std::string>> port_trouble(const Link& link) {
  // A port the system would not give us: say which and why, so nobody goes
  // looking for a power cord when it is a matter of permissions.
  if (link.port && !link.port->open_error().empty())
    return std::pair{fit("Cannot open " + link.port->device()), fit(link.port->open_error())};
  // A null port counts as trouble only once uart_initialised is set; before that the result is
  // empty.
  if (!link.port && link.uart_initialised)
    return std::pair{std::string("No serial port for the RIB"), std::string()};
  return std::nullopt;
}

bool show_port_trouble(const Link& link) {
  const auto trouble = port_trouble(link);
  if (!trouble) return false;
  if (link.reporter) link.reporter->port_trouble(trouble->first, trouble->second);
  // The answer is about the port, so it is true even when no reporter was there to show it.
  return true;
}

void show_bus_error(const Link& link, int code) {
  if (link.reporter) link.reporter->command_failed(link, code);
}

std::string retries_note(const Link& link, long since) {
  // With since at 5 and the counter now at 8, the note says 3.
  const long n = link.retries - since;
  if (n <= 0) return {};
  return "Retries on the Bus: " + std::to_string(n);
}

}  // namespace radio
