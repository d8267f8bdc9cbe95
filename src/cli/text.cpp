// export and import: an archive as a text and back, on the same checks as
// the screens; the result file appears only when everything passed.
#include "cli/text.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "cli/codeplug_text.hpp"
#include "cli/decoded.hpp"
#include "cli/files.hpp"
#include "cli/messages.hpp"
#include "cli/records.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"

namespace cli::text {

namespace {

namespace fs = std::filesystem;

struct Args {
  std::string command;
  std::vector<std::string> files;
  std::string out, onto, roster, fleet;
  bool json = false, yes = false, next = false, softpots = false;
};

// The words each command takes, and what they need of one another; false with a usage error.
bool parse(const Words& w, Args& a, std::string& why) {
  a.command = w.command;
  a.files = w.operands;
  a.out = w.value("-o");
  a.onto = w.value("--onto");
  a.roster = w.value("--roster");
  a.json = w.has("--json");
  a.yes = w.has("--yes");
  a.next = w.has("--next");
  a.softpots = w.has("--softpots");
  std::optional<std::string> fleet;
  if (!fleet_name(w, fleet, why)) {
    why = a.command + ": " + why;
    return false;
  }
  a.fleet = fleet.value_or("");
  for (const auto& [option, value] : w.given)
    if (option != "--json" && option != "--yes" && option != "--next" && option != "--softpots" &&
        option != "--fleet" && value.empty()) {
      why = a.command + ": " + option + " needs a file name";
      return false;
    }
  const bool is_import = a.command == "import";
  if (is_import && (a.onto.empty() || a.out.empty())) {
    why = a.command + ": " + (a.onto.empty() ? "--onto BASE" : "-o OUT") + " is needed";
    return false;
  }
  if (is_import && a.files[0] == "-" && a.onto == "-") {
    why = a.command + ": standard input ('-') given twice";
    return false;
  }
  return true;
}

}  // namespace

// At most one byte more than a text may have, so that an endless input
// (a device, a pipe that never ends) is refused by its size.
void read_bounded(std::istream& in, std::string& bytes) {
  bytes.clear();
  char buf[65536];
  while (bytes.size() <= max_text_bytes && in.read(buf, sizeof buf).gcount() > 0)
    bytes.append(buf, static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > max_text_bytes) bytes.resize(max_text_bytes + 1);
}

// The whole of a file, or of standard input for "-", as far as a text may
// be; false with the reason.  A FIFO with no writer blocks in the open, as a
// program that reads one should; a signal ends that wait with the signal's
// status, as it ends every other.
bool read_input(Io& io, const std::string& path, std::string& bytes, std::string& why) {
  if (path == "-") {
    if (!io.in) {
      why = "standard input: nothing to read";
      return false;
    }
    read_bounded(*io.in, bytes);
    platform::check_termination();
    return true;
  }
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    why = path + ": it is a directory";
    return false;
  }
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    const int err = errno;
    platform::check_termination();
    why = path + ": " + std::strerror(err);
    return false;
  }
  read_bounded(f, bytes);
  platform::check_termination();
  if (f.bad()) {
    why = path + ": cannot be read";
    return false;
  }
  return true;
}

namespace {

// An archive into the codeplug state cp as the archive read leaves it,
// refused when it fails its checks.
bool load_base(codeplug::State& cp, Io& io, const std::string& path, std::string& why) {
  codeplug::Image img;
  if (!load_archive(io, path, img, why)) return false;
  const Decoded d = decode(cp, img, shown_name(path), true);
  if (const auto bad = d.failed_checks(); !bad.empty()) {
    std::string list;
    for (const std::string& b : bad) list += (list.empty() ? "" : ", ") + b;
    why = shown_name(path) + " fails its checks (" + list + ")";
    return false;
  }
  return true;
}

int cmd_export(codeplug::State& cp, const Args& a, Io& io) {
  const std::string& file = a.files[0];
  const std::string out = a.out.empty() ? "-" : a.out;
  if (const std::string why = unusable_output(out); !why.empty())
    return failed(io, a.command, "cannot write " + out + ": " + why);
  std::string why;
  if (!load_base(cp, io, file, why)) return failed(io, a.command, why);
  const Identity id = identity_of(cp);
  const std::string doc = a.json ? to_json(cp, id) : to_yaml(cp, id, shown_name(file));
  why = write_output(io, out, {reinterpret_cast<const uint8_t*>(doc.data()), doc.size()});
  return why.empty() ? exit_ok : failed(io, a.command, why);
}

int cmd_import(codeplug::State& cp, const Args& a, Io& io) {
  const std::string& file = a.files[0];
  if (a.out == "-" && io.out_terminal)
    return usage_error(io, a.command + ": " + binary_to_terminal);
  if (const std::string why = unusable_output(a.out); !why.empty())
    return failed(io, a.command, "cannot write " + a.out + ": " + why);
  std::string why, text;
  if (!read_input(io, file, text, why)) return failed(io, a.command, why);
  if (!load_base(cp, io, a.onto, why)) return failed(io, a.command, why);
  ImportRules rules;
  rules.softpots = a.softpots;
  const auto refusals = apply_text(text, cp, identity_of(cp), rules);
  if (!refusals.empty()) {
    for (const Refusal& r : refusals)
      io.err << "kvr350 import: " << platform::escape_controls(shown_name(file) + ": " + r.text())
             << "\n";
    return failed(io, a.command, "nothing written");
  }
  // What F7 saves: the database packed with fresh checksums.
  codeplug::Image img;
  codeplug::pack(cp, img);
  codeplug::compute_checksums(img);
  why = write_output(io, a.out, img);
  return why.empty() ? exit_ok : failed(io, a.command, why);
}

}  // namespace

int run_export(App& app, const Words& args, Io& io) {
  Args a;
  std::string why;
  return parse(args, a, why) ? cmd_export(app.cp, a, io) : usage_error(io, why);
}

int run_import(App& app, const Words& args, Io& io) {
  Args a;
  std::string why;
  return parse(args, a, why) ? cmd_import(app.cp, a, io) : usage_error(io, why);
}

int run_apply(App& app, const Words& args, Io& io) {
  Args a;
  std::string why;
  if (!parse(args, a, why)) return usage_error(io, why);
  // Standard input answers the confirmation; the text is a file.
  if (a.files[0] == "-" || a.roster == "-")
    return usage_error(io, std::string("apply: the ") + (a.roster == "-" ? "roster" : "text") +
                               " must be a file, not '-'");
  ApplyArgs apply_args;
  apply_args.text_file = a.files[0];
  apply_args.yes = a.yes;
  apply_args.next = a.next;
  apply_args.fleet = a.fleet;
  if (!read_input(io, a.files[0], apply_args.text, why)) return failed(io, a.command, why);
  apply_args.roster_file = a.roster;
  if (!a.roster.empty() && !read_input(io, a.roster, apply_args.roster, why))
    return failed(io, a.command, why);
  return apply(app, apply_args, io);
}

}  // namespace cli::text
