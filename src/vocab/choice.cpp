/*
 * Looks codes and texts up by linear search in list order, so the first of any duplicates wins;
 * stepping by text goes text to code, code to neighbour, and back to text.
 */
#include "vocab/choice.hpp"

#include "platform/text.hpp"

namespace vocab {

using platform::trim_right;

const Choice* ChoiceList::find(int code) const {
  for (const auto& c : items)
    if (c.code == code) return &c;
  return nullptr;
}

const std::string& ChoiceList::text_of(int code) const {
  const Choice* c = find(code);
  // Both branches refer to strings inside the list, so the result lasts only while the list is
  // unchanged.
  return c ? c->text : unknown;
}

std::optional<int> ChoiceList::code_of(std::string_view text) const {
  text = trim_right(text);
  for (const auto& c : items)
    if (trim_right(c.text) == text) return c.code;
  return std::nullopt;
}

int ChoiceList::step(int code, bool down) const {
  const int n = static_cast<int>(items.size());
  for (int i = 0; i < n; ++i) {
    if (items[static_cast<std::size_t>(i)].code != code) continue;
    // Adding n keeps the remainder from going negative: with three items, Down from index 0 gives
    // (0 + 3 - 1) % 3 = 2.
    const int next = down ? (i + n - 1) % n : (i + 1) % n;
    return items[static_cast<std::size_t>(next)].code;
  }
  return landing();
}

const std::string& ChoiceList::step_text(std::string_view text, bool down) const {
  const auto code = code_of(text);
  // An unmatched text shows the landing item itself, not its neighbour.
  return text_of(code ? step(*code, down) : landing());
}

}  // namespace vocab
