/*
 * Turns the simulator's command line into a RadiosimOptions, through a table whose rows pair an
 * option's spellings and help text with the setter that stores its value. The main loop hands
 * arguments to this table one at a time; a setter that returns false leaves its reason in error,
 * and the program then ends with status 2 before a terminal is opened. Values of the radio itself
 * land in o.setup and are only recorded here: the codeplug and state files are opened later, by
 * apply. The usage text is built from the same table, so parsing and help share one list.
 */
#include "sim/radiosim_options.hpp"

#include <filesystem>

namespace sim {

namespace {

using platform::Completion;
using Row = platform::Option<RadiosimOptions>;

// Makes the setter for one value of the radio. The lambda keeps its own copy of what because it
// lives on in the static table long after this call has returned; a reference would dangle.
Row::set_type radio(RadioValue what) {
  return [what](RadiosimOptions& o, const std::string& name, const std::string& v,
                std::string& error) { return set_radio_value(o.setup, what, name, v, error); };
}

}  // namespace

// The radio's values are also taken as kvr350 spells them (--sim-model ...).
const std::vector<Row>& radiosim_option_table() {
  // Built once, at the first call, and kept until the program ends, so callers may hold the
  // returned reference.
  static const std::vector<Row> table = {
      {{.name = "--model",
        .also = "--sim-model",
        .value = "CODE",
        .help = "model code " + model_code_range() + " or model number (default 5, R40TSE2260_V)",
        .completes = Completion::words,
        .words = model_code_words()},
       radio(RadioValue::model)},
      {{.name = "--sw-version",
        .also = "--sim-sw-version --sim-version",
        .value = "TEXT",
        .help = "radio software version, up to 5 characters, padded as the\n"
                "radio's (\"2.0\" is \" 2.0 \", the default)"},
       radio(RadioValue::sw_version)},
      {{.name = "--serial",
        .also = "--sim-serial",
        .value = "TEXT",
        .help = "serial number, up to 14 ASCII characters, no blank"},
       radio(RadioValue::serial)},
      {{.name = "--codeplug",
        .also = "--sim-codeplug",
        .value = "FILE",
        .help = "start from this 512-byte codeplug archive file",
        .completes = Completion::file},
       radio(RadioValue::codeplug)},
      {{.name = "--state",
        .also = "--sim-state",
        .value = "FILE",
        .help = "keep the radio's memory in FILE across runs (an archive\n"
                "file, read at start when it exists, written after each\n"
                "change; one radio at a time)",
        .completes = Completion::file},
       radio(RadioValue::state)},
      {{.name = "--turnaround",
        .value = "MS",
        .help = "time from a request to its response, 0 to 1000 (default 5)"},
       [](RadiosimOptions& o, const std::string&, const std::string& v, std::string& error) {
         // A refused text leaves turnaround_ms as it was. Fractions pass: "2.5" is stored as 2.5,
         // which main turns into 2500 microseconds, while "5ms" and "-1" are refused.
         if (parse_number(v, 0, 1000, o.turnaround_ms)) return true;
         error = "--turnaround wants milliseconds from 0 to 1000, not '" + v + "'";
         return false;
       }},
      {{.name = "--fault",
        .value = "CODE",
        .help = "fail every command, or with :OPCODE (hex) every command\n"
                "of that opcode, or with @N only its Nth: 1 parity,\n"
                "2 no response, 3 slow, 4 checksum, 5 no echo, 6 broken\n"
                "echo, 7 bus busy, 8 NACK, 9 write refused, 10 framing\n"
                "error, 11 noise before each response",
        .man = "fail every command with fault {CODE}, or with *:*{OPCODE} (in hex, *2:0x5E*) "
               "every command of that opcode, or with *@*{N} only its {N}th, its retries "
               "included (*2:0x59@2*, the second block write): 1 parity, 2 no response, 3 slow, "
               "4 checksum, 5 no echo, 6 broken echo, 7 bus busy, 8 NACK, 9 write refused, "
               "10 framing error, 11 noise before each response.",
        .completes = Completion::words,
        .words = "1 2 3 4 5 6 7 8 9 10 11"},
       [](RadiosimOptions& o, const std::string&, const std::string& v, std::string& error) {
         // Parsed into a plan of its own, so a refused text leaves the setup untouched. "2:0x59@2"
         // gives fault 2, opcode 0x59, after 1 and times 1: one command is let by and the second
         // fails.
         FaultPlan p;
         if (!parse_fault(v, p, error)) return false;
         o.setup.fault = p;
         return true;
       }},
      {{.name = "--link",
        .value = "PATH",
        .help = "also make PATH a symbolic link to the terminal",
        .completes = Completion::file},
       [](RadiosimOptions& o, const std::string&, const std::string& v, std::string& error) {
         o.link = v;
         // Where the link goes is checked before the radio starts.
         std::error_code ec;
         // Made absolute first because a bare name has an empty parent: "radio" given in /tmp is
         // checked against /tmp. With the error_code overloads, a path that cannot be looked up
         // ends in the refusal below instead of an exception.
         const auto dir = std::filesystem::absolute(v, ec).parent_path();
         if (!v.empty() && std::filesystem::is_directory(dir, ec)) return true;
         error = "--link wants a path in an existing directory, not '" + v + "'";
         return false;
       }},
      {{.name = "--quiet",
        .also = "-q",
        .help = "print only the terminal's path, not what the radio is told"},
       platform::set_flag(&RadiosimOptions::quiet)},
      {{.name = "--help", .short_name = "-h", .help = "show this text", .man = "show the options."},
       platform::set_flag(&RadiosimOptions::help)},
      {{.name = "--version", .short_name = "-V", .help = "show the version"},
       platform::set_flag(&RadiosimOptions::version)},
  };
  return table;
}

std::string radiosim_usage() {
  return "Usage: kvr350-radiosim [options]\n"
         "A simulated KVR-350/S radio and interface box on a pseudo-terminal.\n"
         "Options take their value as --option VALUE or --option=VALUE; the radio's\n"
         "options may also be spelt as kvr350 spells them (--sim-model ...).\n"
         "\n" +
         platform::options_help(platform::docs_of(radiosim_option_table()));
}

}  // namespace sim
