// The command table and its dispatcher: each command's row (its help, manual page and
// completion texts, its options, its operands and its handler) and the one way a command line
// is read and run.  The handlers live by theme: the radio (radio_commands), archive files
// (archive_commands), codeplugs as text (text, fleet, fleet_radio), the records (records, copy,
// drift, html_report), jobs and benches (jobs, bench, bench_ports), the settings (config).  What a
// command gets before it runs is in command_setup, the general help in general_help.
#include "cli/cli.hpp"

#include <algorithm>
#include <ostream>

#include "cli/command_setup.hpp"
#include "cli/command_table.hpp"
#include "cli/commands.hpp"
#include "cli/config.hpp"
#include "cli/drift.hpp"
#include "cli/html_report.hpp"
#include "cli/messages.hpp"
#include "cli/records.hpp"
#include "cli/session.hpp"
#include "cli/text.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"
#include "state/keyed_marker.hpp"

namespace cli {

namespace {

using platform::Completion;
// Options that rows of the table share are defined once here, so that "--yes" reads the same in
// the help of program, apply and bench. They have to stand above the table: objects at namespace
// scope in one source file are initialized in the order they are written, and the rows below take
// their values from these.
const platform::OptionDoc yes{.name = "--yes", .help = "program without asking"};
// Used by the rows whose handler can answer in JSON. A row without it, such as report or read,
// does not list the option, and its handler is then not expected to look for it.
const platform::OptionDoc json{.name = "--json", .help = "JSON instead of text"};
// Only the program row takes this one. The import row spells out a "--softpots" of its own because
// the word means something else there: it applies the softpots named in a text to an archive, and
// no radio is involved. A change of wording here therefore does not reach import.
const platform::OptionDoc softpots{.name = "--softpots",
                                   .help = "the softpots too, as Program Softpots writes them"};
// Shared by export, import and history. The name and the other spelling stand for one option, and
// "OUT" is the placeholder the synopses use for its value. The history row lists it once although
// both "--event" and "--at" need it, so the handler has to see to that pairing.
const platform::OptionDoc output{.name = "-o",
                                 .also = "--output",
                                 .value = "OUT",
                                 .help = "the result file (- standard output)",
                                 .completes = Completion::file};

// One row is all that run needs to know of a command. Operand limits are checked there before the
// handler is called, with -1 for no upper limit. A verb counts as an operand: "jobs add TEXT" has
// two, "records copy" one. Where words are optional or depend on a verb or option, the minimum is
// 0 and the handler must check the rest itself, as for "report --csv FILE" without DIR. Fields
// left out keep their defaults, and designated initializers must follow the order of the
// declaration. Names must be unique, since a lookup stops at the first match.
const Command commands[] = {
    {.doc =
         {.name = "read",
          .synopsis = "read FILE",
          .what = "the radio's codeplug into the archive FILE",
          .man =
              "read the radio's identity and codeplug and save the 512 bytes as the archive file "
              "{FILE}; the file appears only when the whole read succeeded.",
          .example = "kvr350 --port1 /dev/ttyUSB0 read radio.cpl"},
     .min_operands = 1,
     .max_operands = 1,
     .run = cmd_read,
     .uses_home = true,
     .uses_store = true,
     .records_events = true},
    {.doc =
         {.name = "program",
          .synopsis = "program FILE [--yes] [--softpots]",
          .what = "FILE into the radio: checks, backup, verify",
          .man =
              "the checks before programming (the archive's integrity, the trunking values, the "
              "radio's model and serial number against the archive's), then the radio's own "
              "codeplug kept in *BACKUP/* of the home, the programming and the read-back "
              "verification of the 40-byte blocks in which the radio holds other bytes than the "
              "archive; a radio that holds the archive already is told so and nothing is written "
              "(a radio whose softpots alone differ is told which). With *--softpots* the two "
              "softpot blocks go in the same pass, backed up and read back the same way, as "
              "Program Softpots writes them (refused, nothing written, when the VCO attenuations "
              "lie more than 7 apart). Asks first on a terminal, needs *--yes* otherwise.",
          .options = {yes, softpots},
          .example = "kvr350 program radio.cpl --yes"},
     .min_operands = 1,
     .max_operands = 1,
     .run = cmd_program,
     .uses_home = true,
     .uses_store = true,
     .records_events = true},
    {.doc = {.name = "check",
             .synopsis = "check FILE... [--json]",
             .what = "the integrity checks of archive files",
             .man =
                 "the integrity checks of each archive file, one line per file; with *--json* an "
                 "array of one object per file (*file*, *ok*, *model*, *serial*, the *failed* "
                 "checks, or the *error* of a file that is no archive).",
             .options = {json},
             .example = "kvr350 check *.cpl"},
     .min_operands = 1,
     .max_operands = -1,
     .run = cmd_check},
    {.doc = {.name = "show",
             .synopsis = "show FILE... [--json]",
             .what = "the decoded codeplug of archive files",
             .man =
                 "the decoded codeplug of each file: identity, every system in use, the softpots; "
                 "with several files in JSON, an array of their documents.",
             .options = {json},
             .example = "kvr350 show radio.cpl --json"},
     .min_operands = 1,
     .max_operands = -1,
     .run = cmd_show},
    {.doc = {.name = "diff",
             .synopsis = "diff A B [--json]",
             .what = "what differs between two archive files",
             .man =
                 "what differs between two archive files, value by value (two codes that read as "
                 "one text with both codes), then the differing bytes that belong to no value and "
                 "the differing bits of a value's byte that no value holds: status 0 only when "
                 "every byte is equal.",
             .options = {json},
             .example = "kvr350 diff before.cpl after.cpl"},
     .min_operands = 2,
     .max_operands = 2,
     .run = cmd_diff},
    // Codeplugs as text (text.cpp, fleet.cpp), with options of their own.
    {.doc = {.name = "export",
             .synopsis = "export FILE [-o OUT] [--json]",
             .what = "an archive as a text to edit",
             .man =
                 "the codeplug of an archive file as a text to edit: a YAML document (JSON with "
                 "*--json*) of format *kvr350-codeplug/1*, the identity, systems 1 to 6 with their "
                 "general, failsoft, subfleet and emergency values in the screens' words, and the "
                 "softpots, with the allowed values beside each key.",
             .options = {output, json},
             .example = "kvr350 export radio.cpl -o plan.yaml"},
     .min_operands = 1,
     .max_operands = 1,
     .run = text::run_export,
     .data_drive = true},
    {.doc = {.name = "import",
             .synopsis = "import TEXT --onto BASE -o OUT [--softpots]",
             .what = "a text onto an archive",
             .man =
                 "the values a text names applied to the archive {BASE}, checked with the screens' "
                 "own rules, the consistency checks and the model's features; every byte the text "
                 "does not name keeps the base's value, the softpots change only with "
                 "*--softpots*. {OUT} appears only when everything passed.",
             .options = {{.name = "--onto",
                          .value = "BASE",
                          .help = "the archive the text is applied to",
                          .completes = Completion::file},
                         output,
                         {.name = "--softpots", .help = "apply the text's softpots too"}},
             .example = "kvr350 import plan.yaml --onto radio.cpl -o new.cpl"},
     .min_operands = 1,
     .max_operands = 1,
     .run = text::run_import,
     .data_drive = true},
    {.doc =
         {.name = "apply",
          .synopsis = "apply TEXT [--roster FILE] [--fleet NAME] [--yes] [--next]",
          .what = "a text into the radio, or radio after radio",
          .man =
              "for a fleet: reads the radio, imports {TEXT} onto its codeplug (the radio keeps "
              "its own identity and softpots), runs the checks before programming, programs it "
              "with the backup and read-back of *program* (only the blocks the plan changes; a "
              "radio that holds the plan already is left alone), and adds a line to *FLEET.LOG* "
              "on the data drive; with *--next* it then waits for the next radio (another serial "
              "number on the port), until Ctrl-C. With *--roster* each radio then gets its own "
              "values from the roster {FILE}, a CSV file whose header is *serial* and key paths "
              "of the text (*systems.1.general.individ_id*, ...), one row per radio; the roster "
              "is checked whole before the first radio is read (known keys, values that pass, "
              "serial numbers given once, no individual ID twice in a system of the same system "
              "ID and fleet), and a radio it does not name is left untouched. With *--fleet* "
              "{NAME} "
              "each radio read (of the roster, when one is given) is given to the fleet {NAME}, "
              "a customer's, in the shop's records: a radio keeps the fleet it was last given.",
          .options = {{.name = "--roster",
                       .value = "FILE",
                       .help = "each radio's own values from a CSV roster",
                       .completes = Completion::file},
                      {.name = "--fleet",
                       .value = "NAME",
                       .help = "give each radio to the fleet NAME in the records"},
                      yes,
                      {.name = "--next", .help = "then the next radio, until Ctrl-C"}},
          .example = "kvr350 apply plan.yaml --roster roster.csv --yes --next"},
     .min_operands = 1,
     .max_operands = 1,
     .run = text::run_apply,
     .uses_home = true,
     .uses_store = true,
     .data_drive = true,
     .records_events = true},
    // The shop's records (records.cpp).
    {.doc =
         {.name = "radios",
          .synopsis = "radios [--json] [--fleet NAME] [--model M] [--outcome TEXT] [--job STATE] "
                      "[--seen-before DATE] [--sort serial|seen] [--no-header]",
          .what = "the radios in the shop's records",
          .man =
              "one line per radio in the shop's records (see *--db*): serial number, model, "
              "software version, when it was last seen, its last event and that event's outcome, "
              "and the state of its latest job. The filters keep the radios of model {M}, those "
              "whose last outcome contains {TEXT} (in any case), those whose latest job is in "
              "{STATE} (*none* for no job), and those last seen before {DATE} (ISO 8601: a day, "
              "*2027-01-05*, taken as its midnight UTC, or a time with *Z* or an offset); "
              "*--sort seen* lists the longest unseen first; *--fleet* {NAME} keeps the radios of "
              "that fleet (a customer's, given by *apply* or *jobs add*).",
          .options =
              {json,
               {.name = "--fleet", .value = "NAME", .help = "only the radios of the fleet NAME"},
               {.name = "--model", .value = "M", .help = "only the radios of model M"},
               {.name = "--outcome",
                .value = "TEXT",
                .help = "only those whose last outcome contains TEXT"},
               {.name = "--job",
                .value = "STATE",
                .help = "only those whose latest job is in STATE (none: no job)",
                .completes = Completion::words,
                .words = "waiting running done failed none"},
               {.name = "--seen-before",
                .value = "DATE",
                .help = "only those last seen before DATE (ISO 8601)"},
               {.name = "--sort",
                .value = "KEY",
                .help = "serial (the default) or seen (longest unseen first)",
                .completes = Completion::words,
                .words = "serial seen"},
               {.name = "--no-header", .help = "no heading line (for scripts)"}},
          .operand = Completion::none,
          .example = "kvr350 radios --job failed --sort seen"},
     .min_operands = 0,
     .max_operands = 0,
     .run = run_radios,
     .uses_home = true,
     .uses_store = true,
     .data_drive = true},
    {.doc =
         {.name = "history",
          .synopsis = "history SERIAL [--json] [--event N -o OUT] [--at TIME -o OUT] [--svg OUT]",
          .what = "a radio's events and what each changed",
          .man =
              "the events of the radio with serial number {SERIAL}, oldest first: number, time "
              "(UTC), bench, user, kind and outcome, each with the values its programming "
              "changed, as *diff* shows them. With *--event* {N} *-o* {OUT}, the radio's codeplug "
              "after event {N} as the archive file {OUT}, which *program* puts back into the "
              "radio (*program --softpots* its alignment too); with *--at* {TIME} *-o* {OUT}, "
              "the codeplug it held at {TIME} (ISO 8601 with Z or an offset, "
              "2026-12-22T09:30:00Z): the image after the last event that ended by then; with "
              "*--svg* {OUT}, the radio's ten softpots across its events as a line chart.",
          .options =
              {json,
               {.name = "--event", .value = "N", .help = "the image after event N (with -o)"},
               {.name = "--at", .value = "TIME", .help = "the image held at TIME (with -o)"},
               output,
               {.name = "--svg",
                .value = "OUT",
                .help = "the softpots across the events as an SVG chart",
                .completes = Completion::file}},
          .operand = Completion::serial,
          .example = "kvr350 history 473CFR0815A001 --event 3 -o before.cpl"},
     .min_operands = 1,
     .max_operands = 1,
     .run = run_history,
     .uses_home = true,
     .uses_store = true,
     .data_drive = true},
    {.doc = {.name = "drift",
             .synopsis = "drift [--threshold N] [--json]",
             .what = "the radios whose alignment moved",
             .man = "the radios whose softpot moved by {N} steps or more since its first record "
                    "(default 4) or whose VCO bandsplits spread by 6 or more (the limit Program "
                    "Softpots enforces is 7), worst first, each with why; *--json* gives every "
                    "softpot's first and last value, its move since the first record and since the "
                    "last alignment (Program Softpots or a restore).",
             .options =
                 {{.name = "--threshold", .value = "N", .help = "the steps that count as drift"},
                  json},
             .operand = Completion::none,
             .example = "kvr350 drift --threshold 3 --json"},
     .min_operands = 0,
     .max_operands = 0,
     .run = run_drift,
     .uses_home = true,
     .uses_store = true},
    {.doc =
         {.name = "report",
          .synopsis = "report DIR [--fleet NAME] [--csv FILE]",
          .what = "the records as pages to open in a browser",
          .man =
              "a static report of the shop's records in the folder {DIR} (a new or empty one, or "
              "a report made before, which it replaces whole): *index.html*, the fleet table "
              "(serial, fleet, model, software, last seen, last event and outcome, job state, "
              "drift), sortable and filterable, the drifted radios on top; a page per radio with "
              "its softpots' drift and chart, its events (what each changed, the codeplug after "
              "it as an archive file beside the page) and its jobs; *jobs.html*, the jobs by "
              "plan. Nothing in it is fetched from elsewhere. With *--fleet* {NAME}, only that "
              "fleet's radios, events and jobs; with *--csv* {FILE}, the fleet table as CSV too "
              "(or alone, without {DIR}).",
          .options = {{.name = "--fleet",
                       .value = "NAME",
                       .help = "only the radios, events and jobs of the fleet NAME"},
                      {.name = "--csv",
                       .value = "FILE",
                       .help = "the fleet table as CSV",
                       .completes = Completion::file}},
          .operand = Completion::directory,
          .example = "kvr350 report out --fleet ACME --csv fleet.csv"},
     .min_operands = 0,
     .max_operands = 1,
     .run = run_report,
     .uses_home = true,
     .uses_store = true},
    {.doc = {.name = "records",
             .synopsis = "records copy --to URL",
             .what = "the shop's records copied into another store",
             .man =
                 "*records copy --to* {URL} copies every radio of the store in use (see *--db*), "
                 "with its events, jobs, plans, roster rows and fleet, into the store {URL} (made "
                 "when it does not exist: a SQLite file or a PostgreSQL server, as *--db* names "
                 "them), one transaction per radio, and tells per radio what it copied and what "
                 "was there already. Run again, it copies only what is new: events, jobs and "
                 "roster rows are known by their ids, and those made before ids existed by their "
                 "content. A store that cannot be written is refused before anything is copied; "
                 "the store in use is only read.",
             .options = {{.name = "--to", .value = "URL", .help = "the store to copy into"}},
             .operand = Completion::none,
             .verbs = {{"copy", Completion::none}},
             .example = "kvr350 records copy --to 'postgresql:///kvr?host=/run/kvr'"},
     .min_operands = 0,
     .max_operands = 1,
     .run = run_records,
     .uses_home = true,
     .uses_store = true},
    // The shop's work (jobs.cpp, bench.cpp).
    {.doc =
         {.name = "jobs",
          .synopsis = "jobs [--json] [add TEXT --roster FILE [--fleet NAME] | cancel SERIAL | "
                      "retry SERIAL | retry --gone]",
          .what = "the shop's jobs: list, add, cancel, retry",
          .man =
              "without a word, one line per job in the shop's records: its number, the radio's "
              "serial number, its state (*waiting*, *running*, *done* or *failed*), the bench "
              "that took it, when, and its outcome. *jobs add* {TEXT} *--roster* {FILE} adds one "
              "waiting job per row of the roster, the plan's text and the row, after the plan "
              "and the roster are checked whole as *apply* checks them (and no radio of the "
              "roster has a job waiting or running), with *--fleet* {NAME} each radio given to "
              "that fleet; *jobs cancel* {SERIAL} fails the radio's "
              "waiting job as cancelled; *jobs retry* {SERIAL} puts the radio's running or "
              "failed job back to waiting (a bench stopped in the middle of a job leaves it "
              "running); *jobs retry --gone* puts back every running job whose bench is gone "
              "(not seen for two minutes, see *benches*), each of which the list tells as "
              "\"running "
              "on bench X, gone since ...\", the time of its last heartbeat.",
          .options = {json,
                      {.name = "--roster",
                       .value = "FILE",
                       .help = "the roster of the jobs to add",
                       .completes = Completion::file},
                      {.name = "--fleet",
                       .value = "NAME",
                       .help = "give the roster's radios to the fleet NAME"},
                      {.name = "--gone",
                       .help = "with retry: every running job whose bench is gone"}},
          .verbs = {{"add", Completion::file},
                    {"cancel", Completion::serial},
                    {"retry", Completion::serial}},
          .example = "kvr350 jobs add plan.yaml --roster roster.csv"},
     .min_operands = 0,
     .max_operands = 2,
     .run = text::run_jobs,
     .uses_home = true,
     .uses_store = true,
     .data_drive = true},
    {.doc =
         {.name = "bench",
          .synopsis = "bench [--yes] [--name NAME] [--port DEV]...",
          .what = "serve the shop's jobs, radio after radio",
          .man =
              "a bench on the RIB port, or on port 1 and port 2 at once when a device is named "
              "for port 2 (*--port2* {DEV}): waits, on each port, for a radio, reads its serial "
              "number, takes the "
              "radio's waiting job from the shop's records (no two benches ever take the same "
              "job), runs it as *apply* does (checks, backup, programming of the blocks that "
              "differ, verification, *FLEET.LOG*, the event, of kind *bench*), marks the job done "
              "or failed with its outcome, and waits for the next radio (another serial number "
              "on the port), until Ctrl-C, which lets the radios being written finish. A radio "
              "with no job waiting is told and left alone. Records that go away are waited for: "
              "the radio on the port is finished, its event kept in *OUTBOX* of the home, and no "
              "new job is taken until they answer (told once a minute). With *--port* {DEV} (given "
              "up to "
              "8 times) the bench serves exactly the devices named, each at once, one radio each. "
              "While it waits it keeps its heartbeat in the records every 30 seconds (see "
              "*benches*). On a terminal, a bench of several ports shows one line per port at the "
              "foot of the screen: its radio, what it is doing and the pass's progress.",
          .options = {yes,
                      {.name = "--name",
                       .value = "NAME",
                       .help = "the bench's name in the records (default: the host name)"},
                      {.name = "--port",
                       .value = "DEV",
                       .help = "serve the device DEV (repeatable, up to 8 ports at once)",
                       .completes = Completion::device}},
          .operand = Completion::none,
          .example = "kvr350 --db postgresql:///kvr?host=/run/kvr bench --yes --name bench-1"},
     .min_operands = 0,
     .max_operands = 0,
     .run = text::run_bench,
     .uses_home = true,
     .uses_store = true,
     .data_drive = true,
     .records_events = true,
     .takes_jobs = true},
    {.doc = {.name = "benches",
             .synopsis = "benches [--json]",
             .what = "the shop's benches and what each is doing",
             .man = "one line per bench that has kept its heartbeat in the shop's records: its "
                    "name, its state (*waiting*, *programming* while a radio's job is on one of "
                    "its ports, *gone* when not seen for two minutes), its host, its program's "
                    "version, when it started, when it was last seen, and each port's device "
                    "with the radio and job on it.",
             .options = {json},
             .operand = Completion::none,
             .example = "kvr350 benches --json"},
     .min_operands = 0,
     .max_operands = 0,
     .run = text::run_benches,
     .uses_home = true,
     .uses_store = true},
    {.doc = {.name = "config",
             .synopsis = "config [--json]",
             .what = "the settings in force and where each came from",
             .man = "each setting in force (*home*, *db*, *port1*, *port2*, *bus-latency*, "
                    "*printer*, *no-beep*, *mono* and a bench's *name*) and where it came from: a "
                    "settings file and its line, a variable, an option or the default (see "
                    "*FILES*); a password in the store's URL is shown as ***. *KVR350_NAME*={NAME} "
                    "shows the settings of the bench of that name.",
             .options = {json},
             .operand = Completion::none,
             .example = "kvr350 config --json"},
     .min_operands = 0,
     .max_operands = 0,
     .run = run_config},
    {.doc = {.name = "help",
             .synopsis = "help [COMMAND]",
             .what = "a command's synopsis, options and an example",
             .man = "the synopsis of {COMMAND}, what it does, its options and an example, as "
                    "*kvr350* {COMMAND} *--help* prints them; without {COMMAND}, the program's "
                    "options and commands.",
             .operand = Completion::command,
             .example = "kvr350 help history"},
     .min_operands = 0,
     .max_operands = 1,
     .run = cmd_help},
};

}  // namespace

// A view of the table itself, not a copy: the rows belong to this file, last as long as the
// program's static objects and cannot be changed through the view. The order is the one written
// above, so moving a row changes the order for whoever walks it.
std::span<const Command> command_table() { return commands; }

// Finds the row by comparing whole names, case included: "program" matches, "prog" and "Program"
// do not, and an empty word matches nothing because no row has an empty name. The pointer leads
// into the static table, so the caller neither frees it nor needs to copy the row, but must test
// it for null first.
const Command* find_command(std::string_view word) {
  // The loop variable has to stay a reference. Its address is what the function returns, and the
  // address of a copy would dangle as soon as the loop moved on.
  for (const Command& c : commands)
    if (word == c.doc.name) return &c;
  // Null is the ordinary answer for an unknown word, not a failure. The callers here each give it
  // their own meaning: is_command and uses_home answer false, and run turns it into a usage error.
  return nullptr;
}

// Tests the name alone, by the same exact match that run uses, so a word accepted here is one that
// run will dispatch. Nothing is said about the words after it: "diff" is a command even when its
// two files are missing, while an option such as "--json" is not.
bool is_command(std::string_view word) { return find_command(word) != nullptr; }

// Builds a fresh list on every call, in table order, and hands it to the caller, who may sort or
// change it without touching the table. Use command_table instead where the operand limits, the
// flags or the handler are needed.
std::vector<CommandDoc> command_docs() {
  std::vector<CommandDoc> d;
  // Copies only the descriptive part of the row. The handler, the limits and the flags such as
  // uses_store stay behind, so nothing can be run from the result.
  for (const Command& c : commands) d.push_back(c.doc);
  return d;
}

// Reads the flag from the command's row. An unknown word gives false, the same answer as a known
// command without the flag, so a caller who must tell the two apart asks is_command as well. For
// example "read" gives true, and "export" gives false although its row sets data_drive: the two
// flags are independent.
bool uses_home(std::string_view command) {
  const Command* c = find_command(command);
  // The pointer is tested first, and the short circuit keeps the flag from being read through null
  // when the word is no command.
  return c && c->uses_home;
}

// Runs one command line and returns its exit status. The first element of args must be the command
// word; the rest are its operands and options. After the check for a keyed radio, the stages go
// from cheap to costly: find the row, read the words, answer a request for help, check the
// operands, and only then load the settings, open the records and call the handler. A mistyped
// line is thus refused before the records are opened. Keep new checks of the words above the
// loading of the settings.
int run(App& app, const std::vector<std::string>& args, Io& io) {
  // A radio an earlier run left keyed is dekeyed before anything else, whatever the command.
  if (alignment::keep_keyed_marker(app.tx_guard, app.m)) {
    // The settings are needed here already, ahead of their usual place, because the session on the
    // next line is built from app. On this path they are loaded a second time further down, before
    // the command itself, so loading them must stay repeatable within one run.
    load_settings(app);
    // The session needs a name although nothing refers to it: an unnamed temporary would end with
    // its own statement, before the dekey is tried. As it stands it lasts through the dekey and
    // the message about it, and ends with this block, before the command's handler can start work
    // of its own on the port.
    const RadioSession session(app);
    // Both outcomes are told on the error stream, which keeps standard output free for a command's
    // own text or JSON. Neither ends the run: control goes on to the command line below, and the
    // exit status comes from there. The reason of a failed dekey passes through escape_controls,
    // so control characters in it are not sent to the terminal as they are.
    if (alignment::dekey_left_keyed(app.tx_guard, app.ui))
      io.err << "kvr350: an earlier run left the radio keyed; it is dekeyed now\n";
    else
      io.err << "kvr350: an earlier run left the radio keyed, and the dekey was not answered ("
             << platform::escape_controls(radio_reason(app, app.tx_guard.result()))
             << "): the radio may still be transmitting; switch the radio off\n";
  }
  // This has to come before the first use of args[0] and of args.begin() + 1, both of which are
  // undefined for an empty vector. It comes after the keyed check on purpose of order: even a line
  // without a command gets the radio dekeyed first.
  if (args.empty()) return usage_error(io, "no command given");
  const Command* command = find_command(args[0]);
  // From here on command is not null, which the rest of the function relies on. The word is quoted
  // in the message just as it was typed, so a wrong case or a stray option in the command's place
  // can be seen.
  if (!command) return usage_error(io, "unknown command '" + args[0] + "'");
  // The name labels the messages below and is handed to output_checked together with the status.
  // Since the match was exact, it is the same text as args[0].
  const std::string& name = command->doc.name;
  Words a;
  std::string why;
  // The row's own description is passed along, so the words are read against the options of this
  // command, and the text of a refusal comes back in why. With the command alone on the line,
  // begin() + 1 equals end() and the list is simply empty. For "diff a.cpl b.cpl --json" three
  // words are passed, of which the two files count as operands.
  if (!read_words(command->doc, {args.begin() + 1, args.end()}, a, why))
    return usage_error(io, why);
  // Help is answered before the operands are counted, so "program --help" works without a FILE. It
  // also comes before the settings and the records, so a store that cannot be opened does not
  // stand in its way.
  if (a.help) {
    io.out << command_help(command->doc);
    // Help goes through the same last step as a command's output: the text is written first, then
    // the stream and the intended status are handed to output_checked, whose result becomes the
    // exit status.
    return output_checked(io, name, exit_ok);
  }
  // The count is made signed to match the limits in the table, where -1 is a real value with a
  // meaning of its own.
  const int n = static_cast<int>(a.operands.size());
  // The noun for the message below. Of the rows with a minimum above 0, only history takes a
  // serial number; the others take files. A new command that requires some other kind of operand
  // needs a case here, or its users are told that a file is missing.
  const std::string missing =
      command->doc.operand == platform::Completion::serial ? "serial number" : "file";
  // A minimum of 0 never fails here. For "diff a.cpl" the count is 1 against a minimum of 2, and
  // the message says "diff: missing file", followed by the synopsis that shows both operands.
  if (n < command->min_operands)
    return usage_error(io,
                       name + ": missing " + missing + " (kvr350 " + command->doc.synopsis + ")");
  // A negative maximum means no upper limit, as for check and show, so it has to be excluded
  // before the comparison: 1 > -1 would refuse every file. A maximum of 0 refuses any operand at
  // all, as in "config x".
  if (command->max_operands >= 0 && n > command->max_operands)
    return usage_error(io, name + ": too many arguments (kvr350 " + command->doc.synopsis + ")");
  // Standard input can be read to its end only once, so a second "-" would find nothing left.
  // "diff - b.cpl" passes; "diff - -" has the right number of operands and is stopped here. Only
  // operands that are exactly "-" count, and the rule holds for every command, so handlers need
  // not repeat it.
  if (std::count(a.operands.begin(), a.operands.end(), "-") > 1)
    return usage_error(io, name + ": standard input ('-') given twice");

  // The order matters: the data drive is cleared after the load, since a load that came later
  // could set it again, and before the handler runs, since the handler sees the settings through
  // app.
  load_settings(app);
  // The command line keeps its backups in BACKUP of the home, not on the data drive of the
  // full-screen program, unless it keeps FLEET.LOG there too.
  if (!command->data_drive) app.settings.data_drive.clear();
  // Made for every command, with the whole row passed in so that flags such as uses_store can
  // decide what is needed. It must remain a named local: it then outlives the handler's call and
  // output_checked in the return statement, and is destroyed only when run returns.
  const StoreForCommand records(app.recorder, *command, io);
  // The handler is not called when this step fails, so a command that works on the radio does not
  // start without the records it asked for. No message is added here; the object was given io for
  // that.
  if (!records.opened) return exit_failed;
  // The handler is an argument of the call, so it has finished, and its output has been written,
  // before output_checked begins. Its status goes in as the third argument, and what
  // output_checked returns is the exit status of the run.
  return output_checked(io, name, command->run(app, a, io));
}

}  // namespace cli
