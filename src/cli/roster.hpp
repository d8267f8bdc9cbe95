#pragma once
// cli/roster.hpp: a roster, each radio's own values: a CSV file whose header is serial then key
// paths of the codeplug text (systems.1.general.individ_id, ...), one row per radio.  Read and
// checked whole before any radio is touched; every refusal names its row and column.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/codeplug_text.hpp"

namespace cli::text {

// One radio's row: what apply puts onto the plan for it (and what a record of the run keeps).
struct RosterRow {
  int row = 0;         // in the file, the header being row 1
  std::string serial;  // trimmed
  // Key paths and texts in column order; an empty cell is left out (the plan's value stays).
  std::vector<std::pair<std::string, std::string>> values;
};

struct Roster {
  std::string file;               // as given, for messages
  std::vector<std::string> keys;  // the header after serial
  std::vector<RosterRow> rows;
  const RosterRow* find(std::string_view serial) const;
};

// A refusal of the roster: row and column from 1 (column 0: the whole row), the column's name.
struct RosterRefusal {
  int row = 0, column = 0;
  std::string name;
  std::string why;
  std::string text() const;  // "row 3, column 2 (systems.1.general.individ_id): ..."
};

// The CSV (RFC 4180) read into rows: the header's keys known to the schema, every row as long
// as the header, its serial given and given once.  Refusals in the file's order.
std::vector<RosterRefusal> read_roster(const std::string& bytes, Roster& out);

// The roster against the plan without a radio: each row's values put onto the plan applied on
// a codeplug of no model, with the screens' rules (a value the model decides is checked on
// each radio), and no two rows sharing an individual ID in a system of the same system ID and
// fleet.
std::vector<RosterRefusal> check_roster(const Roster& roster, const std::string& plan);

// One row's values onto cp (the plan already applied), as a text naming only them would be;
// each refusal named by its row and column.
std::vector<RosterRefusal> apply_roster_row(const Roster& roster, const RosterRow& row,
                                            codeplug::State& cp, const Identity& base,
                                            const ImportRules& rules);

}  // namespace cli::text
