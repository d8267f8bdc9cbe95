#include "app/options.hpp"

namespace app {

std::string usage() {
  return "Usage: kvr350 [options]\n"
         "Service software for the KVR-350/S family of trunked portable radios.\n"
         "\n"
         "  --home DIR        work in DIR (installation file, legend file, HELP\\, drives)\n"
         "  --drive X=DIR     drive letter X (A to E) is the directory DIR\n"
         "                    (default: drives/X under the working directory)\n"
         "  --no-beep         silence the speaker\n"
         "  --mono            monochrome display\n"
         "  --help            show this text\n"
         "  --version         show the program version\n";
}

bool parse_options(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--no-beep") {
      o.no_beep = true;
    } else if (a == "--mono") {
      o.mono = true;
    } else if (a == "--home") {
      if (!value(o.home)) return false;
    } else if (a == "--drive") {
      std::string v;
      if (!value(v)) return false;
      char c = v.empty() ? 0 : static_cast<char>(v[0] & ~0x20);
      if (v.size() < 3 || v[1] != '=' || c < 'A' || c > 'E') {
        error = "--drive wants X=DIR with X one of A to E, not '" + v + "'";
        return false;
      }
      o.drives[static_cast<std::size_t>(c - 'A')] = v.substr(2);
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  return true;
}

}  // namespace app
