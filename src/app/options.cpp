#include "app/options.hpp"

#include <exception>

#include "cli/cli.hpp"
#include "sim/setup.hpp"

namespace app {

std::string usage() {
  return "Usage: kvr350 [options] [command FILE...]\n"
         "Service software for the KVR-350/S family of trunked portable radios.\n"
         "Options take their value as --option VALUE or --option=VALUE.\n"
         "\n"
         "  --home DIR        work in DIR (installation file, legend file, HELP\\, drives)\n"
         "  --drive X=DIR     drive letter X (A to E) is the directory DIR\n"
         "                    (default: drives/X under the working directory)\n"
         "  --no-beep         silence the speaker\n"
         "  --mono            monochrome display\n"
         "  --port1 DEV       serial device of port 1 (default /dev/ttyS0)\n"
         "  --port2 DEV       serial device of port 2 (default /dev/ttyS1)\n"
         "  --sim             a simulated radio on port 1 instead of a device\n"
         "  --sim-model CODE  its model: code 1 to 7 or model number (default 5,\n"
         "                    R40TSE2260_V)\n"
         "  --sim-sw-version TXT  its software version, up to 5 characters, padded as\n"
         "                    the radio's (\"2.0\" is \" 2.0 \", the default)\n"
         "  --sim-serial TXT  its serial number, up to 14 ASCII characters, no blank\n"
         "  --sim-codeplug F  its codeplug: a 512-byte archive file\n"
         "  --sim-state F     keep its memory in F across runs (an archive file,\n"
         "                    read at start when it exists, written after each change)\n"
         "  --bus-latency MS  allow MS more for echoes and character gaps (default:\n"
         "                    20 on USB serial adapters and pseudo-terminals, else 0)\n"
         "  --trace FILE      add every bus frame to FILE\n"
         "  --printer P       where printing goes: dir:DIR (one file per job in DIR,\n"
         "                    default dir:PRINT), lp or lp:DEST (the lp command),\n"
         "                    dev:PATH (a printer device such as /dev/usb/lp0)\n"
         "  -h, --help        show this text\n"
         "  -V, --version     show the program version\n"
         "Relative paths are taken from the directory the program is started in.\n"
         "\n" +
         cli::usage();
}

std::string try_help() { return cli::try_help; }

bool parse_options(const std::vector<std::string>& args, Options& o, std::string& error) {
  sim::ArgReader r(args);
  while (r.next()) {
    const std::string& a = r.name();
    if (const auto radio = sim::take_radio_option(r, o.sim_radio, false, error)) {
      if (!*radio) return false;
      o.sim = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version" || a == "-V") {
      o.version = true;
    } else if (a == "--no-beep") {
      o.no_beep = true;
    } else if (a == "--mono") {
      o.mono = true;
    } else if (a == "--home") {
      if (!r.value(o.home, error)) return false;
    } else if (a == "--port1" || a == "--port2") {
      std::string& dev = a == "--port1" ? o.port1 : o.port2;
      if (!r.value(dev, error)) return false;
      if (dev.empty()) {
        error = a + " wants a serial device";
        return false;
      }
      (a == "--port1" ? o.port1_given : o.port2_given) = true;
    } else if (a == "--sim") {
      o.sim = true;
    } else if (a == "--bus-latency") {
      std::string v;
      if (!r.value(v, error)) return false;
      double ms = 0;
      if (!sim::parse_number(v, 0, 1000, ms)) {
        error = "--bus-latency wants milliseconds from 0 to 1000, not '" + v + "'";
        return false;
      }
      o.bus_latency_ms = ms;
    } else if (a == "--trace") {
      if (!r.value(o.trace, error)) return false;
      if (o.trace.empty()) {
        error = "--trace wants a file name";
        return false;
      }
    } else if (a == "--printer") {
      std::string v;
      if (!r.value(v, error)) return false;
      if (!platform::parse_printer_choice(v, o.printer, error)) return false;
      o.printer_given = true;
    } else if (a == "--drive") {
      std::string v;
      if (!r.value(v, error)) return false;
      char c = v.empty() ? 0 : static_cast<char>(v[0] & ~0x20);
      if (v.size() < 3 || v[1] != '=' || c < 'A' || c > 'E') {
        error = "--drive wants X=DIR with X one of A to E, not '" + v + "'";
        return false;
      }
      o.drives[static_cast<std::size_t>(c - 'A')] = v.substr(2);
    } else if (a == "--") {
      // The end of the options: the command sees it when it has begun.
      if (!o.command.empty()) o.command.push_back(a);
      const auto rest = r.rest();
      o.command.insert(o.command.end(), rest.begin(), rest.end());
      break;
    } else if (!o.command.empty() || a.empty() || a[0] != '-') {
      o.command.push_back(a);
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
    if (!r.done(error)) return false;
  }
  return true;
}

void resolve_paths(Options& o, const std::filesystem::path& start) {
  auto from_start = [&start](std::string& p) {
    if (!p.empty()) p = (start / p).lexically_normal().string();
  };
  from_start(o.home);
  from_start(o.trace);
  if (o.sim_radio.codeplug) from_start(*o.sim_radio.codeplug);
  if (o.sim_radio.state) from_start(*o.sim_radio.state);
  for (auto& d : o.drives)
    if (d) from_start(*d);
  if (o.printer_given && o.printer.kind == platform::PrinterChoice::Kind::dir)
    from_start(o.printer.where);
}

}  // namespace app
