#include "app/options.hpp"

#include <exception>
#include <string_view>

#include "cli/cli.hpp"
#include "sim/setup.hpp"

namespace app {

namespace {

using platform::Completion;
using Row = platform::Option<Options>;

// A value of the simulated radio: the radio is then on port 1.
Row::set_type radio(sim::RadioValue what) {
  return [what](Options& o, const std::string& name, const std::string& v, std::string& error) {
    if (!sim::set_radio_value(o.sim_radio, what, name, v, error)) return false;
    o.sim = true;
    return true;
  };
}

// A serial device of a port.
bool set_port(std::string& dev, bool& given, const std::string& name, const std::string& v,
              std::string& error) {
  if (v.empty()) {
    error = name + " wants a serial device";
    return false;
  }
  dev = v;
  given = true;
  return true;
}

}  // namespace

const std::vector<Row>& option_table() {
  static const std::vector<Row> table = {
      {{.name = "--home",
        .value = "DIR",
        .help = "work in DIR (installation file, legend file, HELP/, drives)",
        .man = "work in {DIR}: the installation file, the drives, *PRINT/*, *BACKUP/* and "
               "*ALIGN/* live here (see *FILES*).",
        .completes = Completion::directory,
        .setting = true},
       [](Options& o, const std::string&, const std::string& v, std::string&) {
         o.home = v;
         return true;
       }},
      {{.name = "--drive",
        .value = "X=DIR",
        .help = "drive letter X (A to E) is the directory DIR\n"
                "(default: drives/X in the home)",
        .man = "drive letter {X} (A to E) is the directory {DIR} (default *drives/*{X} in the "
               "home).",
        .completes = Completion::words,
        .words = "A= B= C= D= E="},
       [](Options& o, const std::string&, const std::string& v, std::string& error) {
         char c = v.empty() ? 0 : static_cast<char>(v[0] & ~0x20);
         if (v.size() < 3 || v[1] != '=' || c < 'A' || c > 'E') {
           error = "--drive wants X=DIR with X one of A to E, not '" + v + "'";
           return false;
         }
         o.drives[static_cast<std::size_t>(c - 'A')] = v.substr(2);
         return true;
       }},
      {{.name = "--no-beep",
        .help = "silence the speaker",
        .man = "silence the speaker (the terminal bell).",
        .setting = true},
       platform::set_flag(&Options::no_beep)},
      {{.name = "--mono",
        .help = "monochrome display",
        .man = "monochrome display.",
        .setting = true},
       platform::set_flag(&Options::mono)},
      {{.name = "--port1",
        .value = "DEV",
        .help = "serial device of port 1 (default /dev/ttyS0)",
        .man = "the serial device of port 1 (default */dev/ttyS0*); the setup screen's RIB port "
               "chooses between the two ports.",
        .completes = Completion::device,
        .setting = true},
       [](Options& o, const std::string& name, const std::string& v, std::string& error) {
         return set_port(o.port1, o.port1_given, name, v, error);
       }},
      {{.name = "--port2",
        .value = "DEV",
        .help = "serial device of port 2 (default /dev/ttyS1);\n"
                "named, a bench serves port 2 too",
        .man = "the serial device of port 2 (default */dev/ttyS1*); when it is named, *bench* "
               "serves port 2 at the same time as port 1.",
        .completes = Completion::device,
        .setting = true},
       [](Options& o, const std::string& name, const std::string& v, std::string& error) {
         return set_port(o.port2, o.port2_given, name, v, error);
       }},
      {{.name = "--sim",
        .help = "a simulated radio on port 1 instead of a device",
        .man = "a simulated radio on port 1 instead of a device."},
       platform::set_flag(&Options::sim)},
      {{.name = "--sim-model",
        .value = "CODE",
        .help = "its model: code " + sim::model_code_range() +
                " or model number (default 5,\nR40TSE2260_V)",
        .man = "the simulated radio's model: code " + sim::model_code_range() +
               " or model number (default 5, R40TSE2260_V).",
        .completes = Completion::words,
        .words = sim::model_code_words()},
       radio(sim::RadioValue::model)},
      {{.name = "--sim-sw-version",
        .also = "--sim-version",
        .value = "TXT",
        .help = "its software version, up to 5 characters, padded as\n"
                "the radio's (\"2.0\" is \" 2.0 \", the default)",
        .man = "its software version, up to 5 ASCII characters, padded as the radio's (\"2.0\" is "
               "\" 2.0 \", the default)."},
       radio(sim::RadioValue::sw_version)},
      {{.name = "--sim-serial",
        .value = "TXT",
        .help = "its serial number, up to 14 ASCII characters, no blank",
        .man = "its serial number, up to 14 ASCII letters, digits or signs (no blank)."},
       radio(sim::RadioValue::serial)},
      {{.name = "--sim-codeplug",
        .value = "F",
        .help = "its codeplug: a 512-byte archive file",
        .man = "its codeplug: a 512-byte archive file.",
        .completes = Completion::file},
       radio(sim::RadioValue::codeplug)},
      {{.name = "--sim-state",
        .value = "F",
        .help = "keep its memory in F across runs (an archive file,\n"
                "read at start when it exists, written after each change)",
        .man = "keep its memory in {F} across runs (an archive file, read at start when it "
               "exists, written after each change in its own mode), so that a program, a read "
               "and a diff can follow each other. One radio at a time: a second one on the same "
               "file is refused. Each of the *--sim-* options implies *--sim*.",
        .completes = Completion::file},
       radio(sim::RadioValue::state)},
      {{.name = "--bus-latency",
        .value = "MS",
        .help = "allow MS more for echoes and character gaps (default:\n"
                "20 on USB serial adapters and pseudo-terminals, else 0)",
        .man = "extra time (0 to 1000 ms) allowed for each echo and between response "
               "characters (default 20 on a USB serial adapter or a pseudo-terminal, 0 on a "
               "port on the board).",
        .setting = true},
       [](Options& o, const std::string&, const std::string& v, std::string& error) {
         double ms = 0;
         if (!sim::parse_number(v, 0, 1000, ms)) {
           error = "--bus-latency wants milliseconds from 0 to 1000, not '" + v + "'";
           return false;
         }
         o.bus_latency_ms = ms;
         return true;
       }},
      {{.name = "--trace",
        .value = "FILE",
        .help = "add every bus frame to FILE",
        .man = "add every bus frame sent and received to {FILE}.",
        .completes = Completion::file},
       [](Options& o, const std::string&, const std::string& v, std::string& error) {
         if (v.empty()) {
           error = "--trace wants a file name";
           return false;
         }
         o.trace = v;
         return true;
       }},
      {{.name = "--printer",
        .value = "P",
        .help = "where printing goes: dir:DIR (one file per job in DIR,\n"
                "default dir:PRINT), lp or lp:DEST (the lp command),\n"
                "dev:PATH (a printer device such as /dev/usb/lp0)",
        .man = "where printing goes: *dir:*{DIR} (one file per print in {DIR}, default "
               "*dir:PRINT*), *lp* or *lp:*{DEST} (the system's *lp*(1)), *dev:*{PATH} (a "
               "printer device such as */dev/usb/lp0*).",
        .completes = Completion::words,
        .words = "dir: lp lp: dev:",
        .setting = true},
       [](Options& o, const std::string&, const std::string& v, std::string& error) {
         if (!platform::parse_printer_choice(v, o.printer, error)) return false;
         o.printer_given = true;
         return true;
       }},
      {{.name = "--db",
        .value = "URL",
        .help = "the shop's records: sqlite:PATH or a PostgreSQL URI\n"
                "(default $KVR350_DB, else sqlite:kvr350.db in the home)",
        .man = "the shop's records of every radio read or programmed: *sqlite:*{PATH} (a file) "
               "or a PostgreSQL URI such as *postgresql://*{user}*@*{host}*/*{db} or "
               "*postgresql:///*{db}*?host=*{/run/dir} (a server that several benches share); "
               "default *$KVR350_DB*, else the file *kvr350.db* in the home.",
        .setting = true},
       [](Options& o, const std::string&, const std::string& v, std::string& error) {
         if (v.empty()) {
           error = "--db wants a store URL (sqlite:PATH or postgresql://...)";
           return false;
         }
         o.db = v;
         return true;
       }},
      {{.name = "--help",
        .short_name = "-h",
        .help = "show this text",
        .man = "show the options and the commands."},
       platform::set_flag(&Options::help)},
      {{.name = "--version",
        .short_name = "-V",
        .help = "show the program version",
        .man = "show the program version."},
       platform::set_flag(&Options::version)},
  };
  return table;
}

std::string usage() {
  return "Usage: kvr350 [options] [command FILE...]\n"
         "Service software for the KVR-350/S family of trunked portable radios.\n"
         "Options take their value as --option VALUE or --option=VALUE.\n"
         "\n" +
         platform::options_help(platform::docs_of(option_table())) +
         "Relative paths are taken from the directory the program is started in.\n"
         "\n" +
         cli::usage();
}

std::string try_help() { return cli::try_help; }

bool parse_options(const std::vector<std::string>& args, Options& o, std::string& error) {
  platform::ArgReader r(args);
  while (r.next()) {
    const std::string& a = r.name();
    // After a command's name, its help is the command's.
    if (!o.command.empty() && (a == "--help" || a == "-h")) {
      o.command.push_back(r.word());
      continue;
    }
    const Row* row = nullptr;
    std::string value;
    if (const auto taken = platform::take_option(r, option_table(), o, error, &row, &value)) {
      if (!*taken) return false;
      o.named[row->doc.name.substr(2)] = value;
    } else if (a == "--") {
      // The end of the options: the command sees it when it has begun.
      if (!o.command.empty()) o.command.push_back(a);
      const auto rest = r.rest();
      o.command.insert(o.command.end(), rest.begin(), rest.end());
      break;
    } else if (!o.command.empty() || a.empty() || a[0] != '-') {
      // The command reads its own options, "--option=VALUE" as given.
      o.command.push_back(r.word());
      continue;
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
  if (const std::string_view file = "sqlite:";
      o.db && o.db->starts_with(file) && o.db->size() > file.size() && (*o.db)[file.size()] != '/')
    *o.db = std::string(file) + (start / o.db->substr(file.size())).lexically_normal().string();
}

}  // namespace app
