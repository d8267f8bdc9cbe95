#pragma once
// cli/codeplug_text.hpp: a codeplug as a text a technician edits: the document of export (YAML
// with a comment of allowed values beside each key, or JSON) and its import
// onto a codeplug in memory, refused value by value with the key path, the
// line and the screen's text.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "codeplug/schema.hpp"
#include "codeplug/state.hpp"
#include "vocab/verdict.hpp"

namespace cli::text {

using vocab::Verdict;

inline constexpr const char* format_name = "kvr350-codeplug/1";

// Far beyond any codeplug text (an export is some 30 KiB of some 900
// nodes, 3 levels deep): a text past one of them is refused before it is
// read into nodes.
inline constexpr std::size_t max_text_bytes = std::size_t{1} << 20;
inline constexpr std::size_t max_text_nodes = 20000;
inline constexpr std::size_t max_text_depth = 16;

// Who the codeplug belongs to; read-only in the text.  The software version
// is known only for a codeplug read from a radio.
struct Identity {
  std::string model, serial, software_version;
};
Identity identity_of(const codeplug::State& cp);

// The text's values are the schema's rows, read as they stand at each use: a system's rows
// with a label by section (its screen), VALID SYSTEM aside (the text's in_use), and the
// softpots of the radio's rows.
bool in_text(const codeplug::schema::Row& r);
// The row of a key path systems.N.SECTION.KEY, or nullptr.
const codeplug::schema::Row* row_of_path(const std::string& path);
// A value of system n as the text writes it: the screen's text, trimmed.
std::string value_text(const codeplug::schema::Row& r, const codeplug::State& cp, int n);

// The codeplug in memory (unpacked) as a document; source names where it
// came from, for the heading comment.
std::string to_yaml(const codeplug::State& cp, const Identity& id, const std::string& source);
std::string to_json(const codeplug::State& cp, const Identity& id);

struct Refusal {
  std::string path;          // "systems.1.general.fleet"; empty for the whole text
  int line = 0;              // from 1; 0 when the text has no line for it
  std::string why;           // the screen's text
  std::string text() const;  // "systems.1.general.fleet (line 14): FIELD SHOULD BE ..."
};

struct ImportRules {
  bool softpots = false;  // softpots may change
  // A fleet text onto a radio: the radio keeps its serial number, software
  // version and softpots whatever the text says of them.
  bool keep_radio_own = false;
};

// Applies a text to cp (unpacked; the base), value by value in the
// schema's order: each named value checked with the screen's rules, then
// the fleet map of every system in use, with the model's features
// throughout.  Values the text does not name keep the base's, and a run of
// "?" keeps the stored code.  Nothing is refused: cp holds the result.
// Otherwise cp is in an undefined state.
std::vector<Refusal> apply_text(const std::string& text, codeplug::State& cp, const Identity& base,
                                const ImportRules& rules);

// The same for values given by key path ("systems.1.general.individ_id") and text: applied as
// a text naming only them would be.
using KeyedValues = std::vector<std::pair<std::string, std::string>>;
std::vector<Refusal> apply_values(const KeyedValues& values, codeplug::State& cp,
                                  const Identity& base, const ImportRules& rules);

}  // namespace cli::text
