#pragma once
// cli/fleet.hpp: what apply and bench share: one radio's run and its outcome, the wait for the
// next radio, FLEET.LOG's place and its lines.
#include <functional>
#include <optional>
#include <string>

#include "cli/cli.hpp"
#include "cli/roster.hpp"
#include "cli/text.hpp"
#include "platform/text.hpp"
#include "transfer/passes.hpp"

struct App;
namespace platform {
struct Machine;
}

namespace cli::text {

// One radio's run: who it was and how it ended.
struct Outcome {
  std::string said;  // the message, when it is not the text: the backup as its real path
  std::string serial, model;
  bool ok = false;
  std::string text;    // for FLEET.LOG and the message
  std::string advice;  // after a radio failure, what to do: the message's end, not the log's
  const RosterRow* roster_row = nullptr;         // its values, when a roster gave the radio its own
  std::optional<transfer::ProgramOutcome> pass;  // the programming, for the shop's records
};

// Each refusal of a file (the plan or the roster) on a line of its own.
template <class Refusals>
void tell(Io& io, const std::string& file, const Refusals& refusals,
          const std::string& command = "apply") {
  for (const auto& r : refusals)
    io.err << "kvr350 " << command << ": " << platform::escape_controls(file + ": " + r.text())
           << "\n";
}

// One line added to FLEET.LOG: date and time, serial, model, text file,
// outcome, separated by tabs.  Each field escaped: a tab or a line end of a
// name or the radio's never makes a column or a line of its own.
bool log_line(platform::Machine& m, const std::string& name, const ApplyArgs& a, const Outcome& o,
              std::string& why);

// Identity, then one programming pass: the radio's codeplug read (the backup), the plan put
// onto it, the checks, and the blocks that differ written and read back.
Outcome one_radio(App& app, const ApplyArgs& a, const Roster* roster, Io& io);

// Until a radio with another serial number than last answers on the port; its serial number.
// Without a last one (the first radio, or one that could not be read), any radio.  Nothing
// when go_on, asked between the tries, says to stop.
std::optional<std::string> wait_for_next(App& app, Io& io, const std::string& command,
                                         const std::string& last,
                                         const std::function<bool()>& go_on = {});

// Decided before anything else, so that a script without --yes leaves the radio alone.
bool refused_without_terminal(const std::string& command, bool yes, Io& io);

// FLEET.LOG is the shop's, on the data drive; the backups go where the command line keeps
// them, BACKUP of the home, as for program.  Both places are checked before the first radio is
// read: the log's name, or empty, told, when one cannot be used.
std::string fleet_log_place(App& app, const std::string& command, Io& io);

}  // namespace cli::text
