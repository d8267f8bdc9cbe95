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
         "  --sim-sw-version TXT  its software version, 5 characters (default \" 2.0 \")\n"
         "  --sim-serial TXT  its serial number, up to 14 characters\n"
         "  --sim-codeplug F  its codeplug: a 512-byte archive file\n"
         "  --bus-latency MS  allow MS more for echoes and character gaps (default:\n"
         "                    20 on USB serial adapters and pseudo-terminals, else 0)\n"
         "  --trace FILE      add every bus frame to FILE\n"
         "  --printer P       where printing goes: dir:DIR (one file per job in DIR,\n"
         "                    default dir:PRINT), lp or lp:DEST (the lp command),\n"
         "                    dev:PATH (a printer device such as /dev/usb/lp0)\n"
         "  --help            show this text\n"
         "  -V, --version     show the program version\n"
         "Relative paths are taken from the directory the program is started in.\n"
         "\n" +
         cli::usage();
}

std::string try_help() { return "Try 'kvr350 --help'."; }

bool parse_options(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    // --option=VALUE is --option VALUE.
    std::optional<std::string> inline_value;
    if (a.rfind("--", 0) == 0) {
      if (auto eq = a.find('='); eq != std::string::npos) {
        inline_value = a.substr(eq + 1);
        a.resize(eq);
      }
    }
    bool took_value = false;
    auto value = [&](std::string& out) {
      took_value = true;
      if (inline_value) {
        out = *inline_value;
        return true;
      }
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version" || a == "-V") {
      o.version = true;
    } else if (a == "--no-beep") {
      o.no_beep = true;
    } else if (a == "--mono") {
      o.mono = true;
    } else if (a == "--home") {
      if (!value(o.home)) return false;
    } else if (a == "--port1") {
      if (!value(o.port1)) return false;
      o.port1_given = true;
    } else if (a == "--port2") {
      if (!value(o.port2)) return false;
      o.port2_given = true;
    } else if (a == "--sim") {
      o.sim = true;
    } else if (a == "--sim-model") {
      std::string v;
      if (!value(v)) return false;
      o.sim_model = sim::parse_model(v);
      if (!o.sim_model) {
        error = "--sim-model wants a model code 1 to 7 or a model number, not '" + v + "'";
        return false;
      }
      o.sim = true;
    } else if (a == "--sim-sw-version" || a == "--sim-version") {
      if (!value(o.sim_version)) return false;
      o.sim = true;
    } else if (a == "--sim-serial") {
      std::string v;
      if (!value(v)) return false;
      o.sim_serial = v;
      o.sim = true;
    } else if (a == "--sim-codeplug") {
      std::string v;
      if (!value(v)) return false;
      o.sim_codeplug = v;
      o.sim = true;
    } else if (a == "--bus-latency") {
      std::string v;
      if (!value(v)) return false;
      double ms = 0;
      if (!sim::parse_number(v, 0, 1000, ms)) {
        error = "--bus-latency wants milliseconds from 0 to 1000, not '" + v + "'";
        return false;
      }
      o.bus_latency_ms = ms;
    } else if (a == "--trace") {
      if (!value(o.trace)) return false;
      if (o.trace.empty()) {
        error = "--trace wants a file name";
        return false;
      }
    } else if (a == "--printer") {
      std::string v;
      if (!value(v)) return false;
      if (!platform::parse_printer_choice(v, o.printer, error)) return false;
      o.printer_given = true;
    } else if (a == "--drive") {
      std::string v;
      if (!value(v)) return false;
      char c = v.empty() ? 0 : static_cast<char>(v[0] & ~0x20);
      if (v.size() < 3 || v[1] != '=' || c < 'A' || c > 'E') {
        error = "--drive wants X=DIR with X one of A to E, not '" + v + "'";
        return false;
      }
      o.drives[static_cast<std::size_t>(c - 'A')] = v.substr(2);
    } else if (a == "--") {
      // The end of the options: the command sees it when it has begun.
      const std::size_t from = o.command.empty() ? i + 1 : i;
      o.command.insert(o.command.end(), args.begin() + static_cast<std::ptrdiff_t>(from),
                       args.end());
      break;
    } else if (!o.command.empty() || a.empty() || a[0] != '-') {
      o.command.push_back(a);
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
    if (inline_value && !took_value) {
      error = "option " + a + " takes no value";
      return false;
    }
  }
  return true;
}

void resolve_paths(Options& o, const std::filesystem::path& start) {
  auto from_start = [&start](std::string& p) {
    if (!p.empty()) p = (start / p).lexically_normal().string();
  };
  from_start(o.home);
  from_start(o.trace);
  if (o.sim_codeplug) from_start(*o.sim_codeplug);
  for (auto& d : o.drives)
    if (d) from_start(*d);
  if (o.printer_given && o.printer.kind == platform::PrinterChoice::Kind::dir)
    from_start(o.printer.where);
}

}  // namespace app
