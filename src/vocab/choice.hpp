#pragma once
// vocab/choice.hpp: a value's list: stored codes and the texts that show
// them, in the order Up steps through them, the run of "?" that stands for a
// code outside the list, and the code a step from such a code lands on.  The
// one list type of the codeplug's values, the screens and the text formats.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vocab {

struct Choice {
  int code;
  std::string text;
};

struct ChoiceList {
  std::vector<Choice> items;  // in Up order
  std::string unknown;        // the text of a code outside the list
  // The code a step from a code outside the list lands on; none: the first item's.
  std::optional<int> from_unknown = {};

  bool contains(int code) const { return find(code) != nullptr; }
  // The text showing code; the unknown text when it is not listed.
  const std::string& text_of(int code) const;
  // The code a text stands for; trailing blanks do not count.
  std::optional<int> code_of(std::string_view text) const;
  // Up steps forward, Down (down) back, both wrap; a code outside the list
  // steps to from_unknown.
  int step(int code, bool down) const;
  // The same on texts: the text of the step from the code text shows.
  const std::string& step_text(std::string_view text, bool down) const;

 private:
  const Choice* find(int code) const;
  int landing() const { return from_unknown.value_or(items.empty() ? 0 : items.front().code); }
};

}  // namespace vocab
