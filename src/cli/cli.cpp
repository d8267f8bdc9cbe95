// The subcommands.  Each one is the screens' own path without the screens:
// the same radio commands and passes, the same checks before programming,
// the same archive file writing, the same decoding.
#include "cli/cli.hpp"

#include <algorithm>
#include <filesystem>
#include <istream>
#include <ostream>
#include <stdexcept>

#include "alignment/keyed_marker.hpp"
#include "cli/decoded.hpp"
#include "cli/files.hpp"
#include "cli/report.hpp"
#include "cli/session.hpp"
#include "cli/text.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/workimg.hpp"
#include "platform/disk.hpp"
#include "platform/serial.hpp"
#include "platform/text.hpp"
#include "radio/midlevel.hpp"
#include "radio/ribio.hpp"
#include "radio/uartcfg.hpp"
#include "radio/write_pass.hpp"
#include "shell/setupcfg.hpp"
#include "state/app.hpp"
#include "state/radio_model.hpp"
#include "transfer/passes.hpp"
#include "transfer/progcp.hpp"
#include "transfer/safe_write.hpp"
#include "ui/warnings.hpp"

namespace cli {

void NoKeyboard::wait_input(std::optional<int64_t>) {
  throw std::logic_error("a key was awaited without a screen");
}

namespace {

namespace fs = std::filesystem;
namespace io = platform::io;

struct Command {
  const char* name;
  int min_files, max_files;  // max -1: any number
  bool takes_json, takes_yes;
  const char* synopsis;
  const char* what;
};

const Command commands[] = {
    {"read", 1, 1, false, false, "read FILE", "the radio's codeplug into the archive FILE"},
    {"program", 1, 1, false, true, "program FILE [--yes]",
     "FILE into the radio: checks, backup, verify"},
    {"check", 1, -1, false, false, "check FILE...", "the integrity checks of archive files"},
    {"show", 1, 1, true, false, "show FILE [--json]", "the decoded codeplug of an archive file"},
    {"diff", 2, 2, true, false, "diff A B [--json]", "what differs between two archive files"},
    // Codeplugs as text (text.cpp, fleet.cpp), with options of their own.
    {"export", 1, 1, true, false, "export FILE [-o OUT] [--json]", "an archive as a text to edit"},
    {"import", 1, 1, false, false, "import TEXT --onto BASE -o OUT [--softpots]",
     "a text onto an archive"},
    {"apply", 1, 1, false, true, "apply TEXT [--yes] [--next]",
     "a text into the radio, or radio after radio"},
};

const Command* find_command(std::string_view word) {
  for (const Command& c : commands)
    if (word == c.name) return &c;
  return nullptr;
}

struct Args {
  const Command* command = nullptr;
  std::vector<std::string> files;
  bool json = false, yes = false;
};

int usage_error(Io& io, const std::string& why) {
  io.err << "kvr350: " << why << "\n" << try_help << "\n";
  return exit_usage;
}

int failed(Io& io, const Args& a, const std::string& why) {
  io.err << "kvr350 " << a.command->name << ": " << why << "\n";
  return exit_failed;
}

std::string trimmed(std::string_view s) { return platform::trim(s); }

// ---- read ------------------------------------------------------------------

// The part of the codeplug whose checksum read_damage found failing.
std::string damaged_part(int damage) {
  switch (damage) {
    case 2:
      return "the radio configuration block";
    case 4:
      return "the model option block";
    case 5:
      return "the KORB mode table";
    default:
      return "system " + std::to_string(damage - 100);
  }
}

int cmd_read(App& app, const Args& a, Io& io) {
  const std::string& file = a.files[0];
  if (!is_standard(file))
    if (const std::string why = unusable_output(file); !why.empty())
      return failed(io, a, "cannot write " + file + ": " + why + "; the radio was not read");
  RadioSession session(app);
  const radio::Radio r = session.radio();

  const std::string serial = radio::read_serial(r);
  if (app.link.radio_result != 0)
    return failed(io, a, "reading the serial number: " + radio_reason(app, app.link.radio_result));
  const std::string model = radio::read_model(r);
  if (app.link.radio_result != 0)
    return failed(io, a, "reading the model: " + radio_reason(app, app.link.radio_result));
  if (!codeplug::find_model(model))
    io.err << "kvr350 read: warning: the radio's model is not one the program knows\n";
  const std::string version = radio::read_radio_sw_version(r);
  if (app.link.radio_result != 0)
    return failed(io, a,
                  "reading the software version: " + radio_reason(app, app.link.radio_result));
  if (!codeplug::supported_version(version))
    io.err << "kvr350 read: warning: radio software version '" << version << "' is not supported\n";

  // As the screens read: a read whose block checksums fail is read once
  // more, every block confirmed, and refused when it fails again.
  codeplug::Image work;
  app.cp.model_text = model;
  const CodeplugRead got = read_codeplug(app, io, work);
  if (got.code != 0) {
    const std::string where =
        got.block == 0 ? "preparing the radio" : "reading block " + std::to_string(got.block);
    return failed(io, a, where + ": " + radio_reason(app, got.code) + "; no file written");
  }
  const int damage = got.damage;
  if (damage != 0)
    return failed(io, a,
                  "the checksum of " + damaged_part(damage) +
                      " fails in two reads of the radio; no file written");

  if (const std::string why = write_output(io, file, work); !why.empty()) return failed(io, a, why);
  // With the codeplug on standard output, what was read is told on the
  // other stream.
  std::ostream& told = is_standard(file) ? io.err : io.out;
  told << (is_standard(file) ? "standard output" : file) << ": " << trimmed(model) << ", serial "
       << trimmed(serial) << ", software " << trimmed(version) << "\n";
  return exit_ok;
}

// ---- program ---------------------------------------------------------------

std::string consistency_text(const transfer::ConsistencyProblem& p) {
  const std::string sys = "system " + std::to_string(p.system) + ": ";
  switch (p.fault) {
    case transfer::ConsistencyFault::general:
      return sys + "size code, fleet ID and individual ID are not consistent";
    case transfer::ConsistencyFault::general_size_code:
      return sys + "invalid size code";
    case transfer::ConsistencyFault::emergency:
      return sys + "emergency size code, fleet ID, subfleet and individual ID are not consistent";
    case transfer::ConsistencyFault::emergency_size_code:
      return sys + "invalid emergency size code";
  }
  return sys;
}

std::string mismatch_text(const transfer::RadioMatch& m) {
  const char* what = m.mismatch == transfer::Mismatch::version ? "software version"
                     : m.mismatch == transfer::Mismatch::model ? "model"
                                                               : "serial number";
  return std::string("the radio's ") + what + " '" + trimmed(m.radios) +
         "' is not the codeplug's '" + trimmed(m.ours) + "'";
}

bool confirmed(Io& io, const std::string& file, const Decoded& d) {
  return ask(io, "Program the radio " + trimmed(d.model) + " serial " + trimmed(d.serial) +
                     " with " + file + "?");
}

int cmd_program(App& app, const Args& a, Io& io) {
  const std::string& file = a.files[0];
  // Decided before anything else, so that a script without --yes leaves
  // the radio alone.
  if (!a.yes && !io.in_terminal)
    return usage_error(io, "program: not on a terminal; give --yes to program without asking");

  // Standard input answers the confirmation; the archive is a file.
  if (is_standard(file)) return usage_error(io, "program: the archive must be a file, not '-'");

  codeplug::Image img;
  std::string why;
  if (!load_archive(io, file, img, why)) return failed(io, a, why);
  const Decoded d = decode(app, img, file, true);
  if (const auto bad = d.failed_checks(); !bad.empty()) {
    std::string list;
    for (const std::string& b : bad) list += (list.empty() ? "" : ", ") + b;
    return failed(io, a, file + " fails its checks (" + list + "); nothing written");
  }
  // The place of the backup, before the radio is touched.
  if (const std::string place = backup_place_problem(app); !place.empty())
    return failed(io, a, place + "; nothing written");
  if (const auto problems = transfer::consistency_problems(app.cp); !problems.empty()) {
    for (const auto& p : problems) io.err << "kvr350 program: " << consistency_text(p) << "\n";
    return failed(io, a, file + " is not consistent; nothing written");
  }

  RadioSession session(app);
  const transfer::RadioMatch match = transfer::radio_match(app);
  if (match.radio_code != 0)
    return failed(io, a, "checking the radio: " + radio_reason(app, match.radio_code));
  if (!match.ok()) return failed(io, a, mismatch_text(match) + "; nothing written");
  if (!a.yes && !confirmed(io, file, d)) return failed(io, a, "not confirmed; nothing written");

  if (!pack_for_programming(app))
    return failed(io, a, "no memory for the codeplug; nothing written");
  transfer::ProgramOutcome out;
  if (const int code = program_radio(app, io, "program", match.radios, out); code != 0)
    return failed(io, a, "preparing the radio: " + radio_reason(app, code) + "; nothing written");
  platform::check_termination();

  std::string backup;
  if (!out.backup_file.empty()) {
    fs::path p;
    backup = app.m.disk.resolve(out.backup_file, p) == io::ok ? p.string() : out.backup_file;
    io.err << "kvr350 program: the radio's codeplug was kept in " << backup << "\n";
  }
  if (out.complete()) {
    io.out << file << ": programmed into " << trimmed(d.model) << " serial " << trimmed(d.serial)
           << " and verified; backup " << backup << "\n";
    return exit_ok;
  }
  std::string reason = out.line1;
  if (!out.line2.empty()) reason += ": " + out.line2;
  if (out.backup_file.empty()) reason += " (backups go to " + backup_place(app).string() + ")";
  if (out.radio_code != 0) reason += " (" + radio_reason(app, out.radio_code) + ")";
  return failed(io, a, reason);
}

// ---- check, show, diff -------------------------------------------------------

int cmd_check(App& app, const Args& a, Io& io) {
  bool all_ok = true;
  for (const std::string& file : a.files) {
    codeplug::Image img;
    std::string why;
    if (!load_archive(io, file, img, why)) {
      io.out << file << ": FAILED: " << why.substr(shown_name(file).size() + 2) << "\n";
      all_ok = false;
      continue;
    }
    const Decoded d = decode(app, img, file, false);
    const auto bad = d.failed_checks();
    if (bad.empty()) {
      io.out << file << ": ok (" << trimmed(d.model) << ", serial " << trimmed(d.serial) << ")\n";
      continue;
    }
    all_ok = false;
    io.out << file << ": FAILED:";
    for (std::size_t i = 0; i < bad.size(); ++i) io.out << (i ? ", " : " ") << bad[i];
    io.out << "\n";
  }
  return all_ok ? exit_ok : exit_failed;
}

int cmd_show(App& app, const Args& a, Io& io) {
  const std::string& file = a.files[0];
  codeplug::Image img;
  std::string why;
  if (!load_archive(io, file, img, why)) return failed(io, a, why);
  const Decoded d = decode(app, img, file, true);
  if (a.json)
    write_show_json(io.out, app, file, d);
  else
    write_show_text(io.out, app, file, d);
  if (const auto bad = d.failed_checks(); !bad.empty()) {
    std::string list;
    for (const std::string& b : bad) list += (list.empty() ? "" : ", ") + b;
    return failed(io, a, file + " fails its checks (" + list + ")");
  }
  return exit_ok;
}

int cmd_diff(App& app, const Args& a, Io& io) {
  codeplug::Image ia, ib;
  std::string why;
  if (!load_archive(io, a.files[0], ia, why) || !load_archive(io, a.files[1], ib, why))
    return failed(io, a, why);
  const Difference diff = compare(app, ia, ib);
  if (a.json)
    write_diff_json(io.out, diff);
  else
    write_diff_text(io.out, diff);
  return diff.equal() ? exit_ok : exit_failed;
}

// Settings of this computer: the installation file when it can be read
// (the RIB port, the data drive for backups), the defaults otherwise.
void load_settings(App& app) {
  shell::install_defaults(app);
  if (app.m.disk.exists(shell::install_file)) shell::read_install(app);
}

// Output that did not reach its place is a failure, not a result.
int output_checked(Io& io, std::string_view command, int status) {
  if (const std::string why = output_failure(io.out); !why.empty()) {
    io.err << "kvr350 " << command << ": cannot write the output: " << why << "\n";
    return exit_failed;
  }
  return status;
}

}  // namespace

bool is_command(std::string_view word) { return find_command(word) != nullptr; }

std::string usage() {
  std::string s = "Commands (without one, the full-screen program starts):\n";
  for (const Command& c : commands) {
    // A synopsis too long for its column puts the words on a line of their own.
    std::string line = "  kvr350 " + std::string(c.synopsis);
    line = line.size() < 32 ? line + std::string(32 - line.size(), ' ')
                            : line + "\n" + std::string(32, ' ');
    s += line + c.what + "\n";
  }
  s += "  Exit status: 0 done (diff: equal), 1 the radio, a file or a check failed\n"
       "  (diff: they differ), 2 a usage error.\n";
  return s;
}

int run(App& app, const std::vector<std::string>& args, Io& io) {
  if (alignment::keep_keyed_marker(app))
    io.err << "kvr350: an earlier run left the radio keyed; its first radio command will be "
              "the dekey\n";
  Args a;
  if (args.empty()) return usage_error(io, "no command given");
  a.command = find_command(args[0]);
  if (!a.command) return usage_error(io, "unknown command '" + args[0] + "'");
  if (text::handles(a.command->name)) {
    load_settings(app);
    return output_checked(io, a.command->name, text::run(app, args, io));
  }
  bool operands_only = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& w = args[i];
    if (!operands_only && w == "--") {
      operands_only = true;
    } else if (!operands_only && w == "--json" && a.command->takes_json) {
      a.json = true;
    } else if (!operands_only && w == "--yes" && a.command->takes_yes) {
      a.yes = true;
    } else if (!operands_only && w.size() > 1 && w[0] == '-') {
      return usage_error(io, std::string(a.command->name) + ": unknown option '" + w + "'");
    } else {
      a.files.push_back(w);
    }
  }
  const int n = static_cast<int>(a.files.size());
  if (n < a.command->min_files)
    return usage_error(
        io, std::string(a.command->name) + ": missing file (kvr350 " + a.command->synopsis + ")");
  if (a.command->max_files >= 0 && n > a.command->max_files)
    return usage_error(io, std::string(a.command->name) + ": too many arguments (kvr350 " +
                               a.command->synopsis + ")");

  if (a.command->name != std::string_view("read") &&
      a.command->name != std::string_view("program") &&
      std::count(a.files.begin(), a.files.end(), "-") > 1)
    return usage_error(io, std::string(a.command->name) + ": standard input ('-') given twice");

  load_settings(app);
  // The command line keeps its backups in BACKUP of the home, not on the
  // data drive of the full-screen program.
  app.settings.data_drive.clear();
  const std::string name = a.command->name;
  int status = exit_ok;
  if (name == "read")
    status = cmd_read(app, a, io);
  else if (name == "program")
    status = cmd_program(app, a, io);
  else if (name == "check")
    status = cmd_check(app, a, io);
  else if (name == "show")
    status = cmd_show(app, a, io);
  else
    status = cmd_diff(app, a, io);
  return output_checked(io, name, status);
}

}  // namespace cli
