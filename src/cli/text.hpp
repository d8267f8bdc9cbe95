#pragma once
// cli/text.hpp: the commands of codeplugs as text: export an archive as a text, import a text onto
// an archive, and apply a text to the radios of a fleet one after another.
#include <string>
#include <vector>

#include "cli/cli.hpp"

struct App;
class Recorder;

namespace cli::text {

// The commands with their words (args[0] is the command); app's settings
// are loaded.
int run_export(App& app, const Words& args, Io& io);
int run_import(App& app, const Words& args, Io& io);
int run_apply(App& app, const Words& args, Io& io);
// jobs and bench (jobs.cpp): the shop's jobs, and a bench serving them.
int run_jobs(App& app, const Words& args, Io& io);
int run_bench(App& app, const Words& args, Io& io);
int run_benches(App& app, const Words& args, Io& io);

// The whole of a file, or of standard input for "-", as far as a text may be; false with the
// reason.
bool read_input(Io& io, const std::string& path, std::string& bytes, std::string& why);

// apply (fleet.cpp): TEXT's name and contents, the options.
struct ApplyArgs {
  std::string text_file, text;
  // The roster's name and bytes; no name: every radio gets the plan alone.
  std::string roster_file, roster;
  bool yes = false, next = false;
  std::string fleet;              // the customer the radios are given to; empty: none named
  std::string command = "apply";  // who tells the messages
  bool names_row = true;          // the outcome names the roster's row (a job names itself)
};
int apply(App& app, const ApplyArgs& a, Io& io);
// The plan (a codeplug text at all) and the roster (whole, against the plan) checked as apply
// checks them before the first radio; false, each refusal told under the command's name and
// then what was not done for it.
struct Roster;
bool plan_and_roster_pass(const std::string& command, const ApplyArgs& a, Roster& roster, Io& io,
                          const std::string& nothing_done = "no radio was read");
// Now as the records keep a time (the recorder's clock when it has one).
std::string record_time(const Recorder& recorder);
// bench (bench.cpp): radio after radio on each of the ports at once (a process each), each taking
// its serial number's waiting job from the records and running it as apply does, the bench's
// heartbeat kept in the records; until Ctrl-C, or the records fail.
struct BenchPortPlan;
int bench(App& app, bool yes, const std::vector<BenchPortPlan>& ports, Io& io);

}  // namespace cli::text
