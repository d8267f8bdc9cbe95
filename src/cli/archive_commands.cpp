// The commands of archive files: check, show, diff, on the same decoding as the screens.
#include <algorithm>
#include <filesystem>
#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "alignment/softpots_packing.hpp"
#include "cli/commands.hpp"
#include "cli/config.hpp"
#include "cli/decoded.hpp"
#include "cli/drift.hpp"
#include "cli/files.hpp"
#include "cli/html_report.hpp"
#include "cli/messages.hpp"
#include "cli/records.hpp"
#include "cli/report.hpp"
#include "cli/session.hpp"
#include "cli/text.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/rules.hpp"
#include "codeplug/workimg.hpp"
#include "platform/disk.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/safe_write.hpp"
#include "platform/serial.hpp"
#include "platform/text.hpp"
#include "radio/bus_driver.hpp"
#include "radio/port_setup.hpp"
#include "radio/radio_commands.hpp"
#include "radio/write_pass.hpp"
#include "state/app.hpp"
#include "state/installation_file.hpp"
#include "state/keyed_marker.hpp"
#include "state/radio_model.hpp"
#include "transfer/passes.hpp"
#include "transfer/programming.hpp"
#include "ui/warnings.hpp"

namespace cli {

namespace {
using json_doc = nlohmann::ordered_json;
}  // namespace

// ---- check, show, diff -------------------------------------------------------

int cmd_check(App& app, const Words& a, Io& io) {
  bool all_ok = true;
  json_doc results = json_doc::array();
  for (const std::string& file : a.operands) {
    codeplug::Image img;
    std::string why;
    json_doc result{{"file", file}};
    if (!load_archive(io, file, img, why)) {
      const std::string reason = why.substr(shown_name(file).size() + 2);
      if (!a.has("--json")) io.out << shown(file) << ": FAILED: " << shown(reason) << "\n";
      result["ok"] = false;
      result["error"] = reason;
      results.push_back(std::move(result));
      all_ok = false;
      continue;
    }
    const Decoded d = decode(app.cp, img, file, false);
    const auto bad = d.failed_checks();
    result["ok"] = bad.empty();
    result["model"] = std::string(platform::trim(d.model));
    result["serial"] = std::string(platform::trim(d.serial));
    result["failed"] = bad;
    results.push_back(std::move(result));
    if (a.has("--json")) {
      all_ok = all_ok && bad.empty();
      continue;
    }
    if (bad.empty()) {
      io.out << shown(file) << ": ok (" << trimmed(d.model) << ", serial " << trimmed(d.serial)
             << ")\n";
      continue;
    }
    all_ok = false;
    io.out << shown(file) << ": FAILED:";
    for (std::size_t i = 0; i < bad.size(); ++i) io.out << (i ? ", " : " ") << bad[i];
    io.out << "\n";
  }
  if (a.has("--json"))
    io.out << results.dump(2, ' ', false, json_doc::error_handler_t::replace) << "\n";
  return all_ok ? exit_ok : exit_failed;
}

// Each file in turn; several in JSON are an array of the documents one file gives.
int cmd_show(App& app, const Words& a, Io& io) {
  bool all_ok = true;
  const bool several = a.operands.size() > 1;
  if (several && a.has("--json")) io.out << "[\n";
  for (std::size_t i = 0; i < a.operands.size(); ++i) {
    const std::string& file = a.operands[i];
    if (i > 0) io.out << (a.has("--json") ? ",\n" : "\n");
    codeplug::Image img;
    std::string why;
    if (!load_archive(io, file, img, why)) {
      all_ok = false;
      cli::failed(io, a.command, why);
      if (a.has("--json"))
        io.out << json_doc{{"file", file}, {"error", why}}.dump(2, ' ', false,
                                                                json_doc::error_handler_t::replace)
               << "\n";
      continue;
    }
    const Decoded d = decode(app.cp, img, file, true);
    if (a.has("--json"))
      write_show_json(io.out, app, file, d);
    else
      write_show_text(io.out, app, file, d);
    if (const auto bad = d.failed_checks(); !bad.empty()) {
      std::string list;
      for (const std::string& b : bad) list += (list.empty() ? "" : ", ") + b;
      cli::failed(io, a.command, file + " fails its checks (" + list + ")");
      all_ok = false;
    }
  }
  if (several && a.has("--json")) io.out << "]\n";
  return all_ok ? exit_ok : exit_failed;
}

int cmd_diff(App& app, const Words& a, Io& io) {
  codeplug::Image ia, ib;
  std::string why;
  if (!load_archive(io, a.operands[0], ia, why) || !load_archive(io, a.operands[1], ib, why))
    return failed(io, a, why);
  const Difference diff = compare(app, ia, ib);
  if (a.has("--json"))
    write_diff_json(io.out, diff);
  else
    write_diff_text(io.out, diff);
  return diff.equal() ? exit_ok : exit_failed;
}

}  // namespace cli
