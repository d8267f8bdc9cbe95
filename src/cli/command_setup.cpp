// What a command gets before its handler runs and after: the settings, the shop's records
// opened for it (the outbox delivered first), its output checked; the keyboard of no screen.
#include "cli/command_setup.hpp"

#include <ostream>
#include <stdexcept>

#include "cli/command_table.hpp"
#include "cli/files.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"
#include "state/installation_file.hpp"

namespace cli {

void NoKeyboard::wait_input(std::optional<int64_t>) {
  throw std::logic_error("a key was awaited without a screen");
}

void load_settings(App& app) {
  shell::install_defaults(app.settings, app.ui.colours);
  if (!app.m.disk.current_dir().empty() && app.m.disk.exists(shell::install_file))
    shell::read_install(app);
}

int output_checked(Io& io, std::string_view command, int status) {
  if (const std::string why = output_failure(io.out); !why.empty()) {
    io.err << "kvr350 " << command << ": cannot write the output: " << why << "\n";
    return exit_failed;
  }
  return status;
}

StoreForCommand::StoreForCommand(Recorder& r, const Command& c, Io& io) : recorder(r) {
  if (!c.uses_store) return;
  const std::string name = c.doc.name;
  if (const std::string why = recorder.open(); !why.empty()) {
    io.err << "kvr350 " << name << ": " << platform::escape_controls(why) << "; nothing was done\n";
    opened = false;
    return;
  }
  if (c.records_events && recorder.store())
    if (const store::Status s = recorder.store()->writable(c.takes_jobs); !s) {
      io.err << "kvr350 " << name << ": " << platform::escape_controls(s.error)
             << "; the radio was not touched\n";
      opened = false;
      return;
    }
  recorder.tell = [&io, name](const std::string& why) {
    io.err << "kvr350 " << name << ": " << platform::escape_controls(why) << "\n";
  };
  // Events kept while the store was away go first.
  if (const std::string told = recorder.deliver_outbox(); !told.empty())
    io.err << "kvr350 " << name << ": " << platform::escape_controls(told) << "\n";
}

StoreForCommand::~StoreForCommand() { recorder.tell = nullptr; }

}  // namespace cli
