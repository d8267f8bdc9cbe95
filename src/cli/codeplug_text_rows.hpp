#pragma once
// cli/codeplug_text_rows.hpp: how the codeplug text reads the schema's rows (which are shown,
// written, their allowed values and texts, a value put with the screen's rules), shared by the
// text written (codeplug_text.cpp) and the text read back (codeplug_text_read.cpp).
#include <string>
#include <vector>

#include "cli/codeplug_text.hpp"
#include "codeplug/schema.hpp"
#include "codeplug/state.hpp"

namespace cli::text::rows {

namespace cs = codeplug::schema;

bool all_of(const std::string& s, const char* set);
// The rows read the system through a SysRef, which points at a state the text form only reads.
cs::SysRef ref(const codeplug::State& cp, int n);
// The screen shows the value of system n as the other values now stand.
bool shown(const cs::Row& r, const codeplug::State& cp, int n);
// Every value the model has is written, one its screen hides with a comment saying when it
// applies.
bool written(const cs::Row& r, const codeplug::State& cp, int n);
// The text's rows of a section, in the schema's order; the softpots' rows.
std::vector<const cs::Row*> rows_of(cs::Section section);
std::vector<const cs::RadioRow*> softpot_rows();
// The comment beside a value: its values or range for system n.
std::string allowed(const cs::Row& r, const codeplug::State& cp, int n);
std::string allowed(const cs::RadioRow& r, const codeplug::State& cp, int n);
std::string text_of(const cs::Row& r, const codeplug::State& cp, int n);
std::string text_of(const cs::RadioRow& r, const codeplug::State& cp, int n);
// A new text for system n, checked with the screen's rules and stored.
Verdict put(const cs::Row& r, codeplug::State& cp, int n, const std::string& t);
Verdict put(const cs::RadioRow& r, codeplug::State& cp, int n, const std::string& t);
bool in_model_systems(const codeplug::State& cp, int n);

}  // namespace cli::text::rows
