#pragma once
// cli/records.hpp: the shop's records from the command line: the radios seen, one radio's
// history (what changed at each event, the image after an event as an archive, its softpots
// as a chart), and apply's event of each radio.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli.hpp"
#include "cli/roster.hpp"
#include "transfer/passes.hpp"

struct App;

namespace cli {

int run_radios(App& app, const std::vector<std::string>& args, Io& io);
int run_history(App& app, const std::vector<std::string>& args, Io& io);
// records copy --to URL (copy.cpp).
int run_records(App& app, const std::vector<std::string>& args, Io& io);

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

// A roster row that gave a radio its values, kept in the records for its event; its number
// there, or none when nothing is recorded (a failure is told as every record's).
std::optional<int64_t> roster_record(App& app, const std::string& roster_file,
                                     const text::RosterRow& row);

}  // namespace cli
