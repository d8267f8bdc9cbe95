#pragma once
// cli/records.hpp: the shop's records from the command line: the radios seen, one radio's
// history (what changed at each event, the image after an event as an archive, its softpots
// as a chart), and apply's event of each radio.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "cli/report.hpp"
#include "cli/roster.hpp"
#include "transfer/passes.hpp"

struct App;
class Recorder;

namespace cli {

// Each event with what its image after changed from the radio's image before it (the image after
// the event before, or the event's own image before).  The images are decoded in `scratch`
// (compare), which holds the last one decoded afterwards.
struct Step {
  const store::Event* event;
  std::optional<Difference> diff;  // none when no image before or after is known
};
std::vector<Step> steps(codeplug::State& scratch, const std::vector<store::Event>& events);

int run_radios(App& app, const Words& args, Io& io);
int run_history(App& app, const Words& args, Io& io);

// The fleet NAME of `--fleet NAME` when given, a customer's name: trimmed, not empty, no control
// characters; false, with the usage error in `why` (after the command's name), when it is none.
inline constexpr std::size_t max_fleet_name = 64;
bool fleet_name(const Words& w, std::optional<std::string>& fleet, std::string& why);
// records copy --to URL (copy.cpp).
int run_records(App& app, const Words& args, Io& io);

// An event's outcome as radios, history and jobs show it: a write whose end was never recorded
// as interrupted, with the blocks it may have written and its backup.
std::string outcome_text(const store::Event& e);

// A plan's digest as the records keep it: SHA-256 of its text, in hexadecimal.
std::string plan_digest(const std::string& text);

// apply's (or a bench's) event of one radio (app's codeplug holds the radio as read): the outcome,
// the programming pass when there was one, the plan's name and digest, the roster row when one gave
// the radio its values.  Nothing for a radio whose serial number was not read.
void record_apply(App& app, const std::string& serial, const std::string& outcome,
                  const std::optional<transfer::ProgramOutcome>& pass, const std::string& plan_name,
                  const std::string& plan_text, store::EventKind kind = store::EventKind::apply,
                  std::optional<int64_t> roster_row = std::nullopt);

// The radio given to the fleet in the records (a failure is told as every record's).
void give_fleet(Recorder& recorder, const std::string& serial, const std::string& fleet);

// A roster row that gave a radio its values, kept in the records for its event; its number
// there, or none when nothing is recorded (a failure is told as every record's).
std::optional<int64_t> roster_record(Recorder& recorder, const std::string& roster_file,
                                     const text::RosterRow& row);

}  // namespace cli
