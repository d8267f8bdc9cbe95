#pragma once
// ui/choice.hpp: a field's list of values: a stored code and the text that
// shows it, in the order Up steps through them, and the run of "?" that
// stands for a code outside the list.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.hpp"
#include "ui/keys.hpp"

namespace ui {

struct Choice {
  int code;
  std::string text;
};

class ChoiceList {
 public:
  // items in Up order; unknown is the text of a code outside the list;
  // from_unknown the code a step from such a value lands on (default: the
  // first item).
  ChoiceList(std::vector<Choice> items, std::string unknown, std::optional<int> from_unknown = {});

  const std::vector<Choice>& items() const { return items_; }
  const std::string& unknown() const { return unknown_; }

  bool contains(int code) const { return find(code) != nullptr; }
  // The text showing code; the unknown text when it is not listed.
  const std::string& text_of(int code) const;
  // The code a text stands for; trailing blanks do not count.
  std::optional<int> code_of(std::string_view text) const;
  // Up steps forward, Down back, both wrap; a code outside the list steps to
  // from_unknown.
  int step(int code, key_code dir) const;
  // The same on texts: the text of the step from the code text shows.
  const std::string& step_text(std::string_view text, key_code dir) const;

 private:
  const Choice* find(int code) const;

  std::vector<Choice> items_;
  std::string unknown_;
  int from_unknown_;
};

// Texts without trailing blanks, as fields pad them to their width.
using platform::trim_right;

}  // namespace ui
