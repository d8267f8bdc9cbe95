/*
 * Cuts a text into at most two pieces of width characters; whatever the second cannot hold is
 * dropped.
 */
#include "platform/printer.hpp"

namespace platform {

std::vector<std::string> reason_lines(const std::string& reason, std::size_t width) {
  std::vector<std::string> out;
  std::string rest = reason;
  while (!rest.empty() && out.size() < 2) {
    if (rest.size() <= width || out.size() == 1) {
      out.push_back(rest.substr(0, width));
      break;
    }
    // Searching from index width, not width - 1, lets a word that exactly fills the piece stay
    // whole.
    std::size_t cut = rest.rfind(' ', width);
    if (cut == std::string::npos || cut == 0) cut = width;
    out.push_back(rest.substr(0, cut));
    rest = rest.substr(cut);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  }
  return out;
}

}  // namespace platform
