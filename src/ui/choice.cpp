/*
 * Looks codes and texts up by walking an ordered list from the front, so the first match wins
 * among duplicates. A step on a text goes from text to code, to the neighbouring code and back to
 * text.
 */
#include "ui/choice.hpp"

#include <stdexcept>

namespace ui {

ChoiceList::ChoiceList(std::vector<Choice> items, std::string unknown,
                       std::optional<int> from_unknown)
    : items_(std::move(items)), unknown_(std::move(unknown)) {
  // This check must precede front(), which is undefined on an empty vector.
  if (items_.empty()) throw std::invalid_argument("a choice list needs at least one item");
  from_unknown_ = from_unknown.value_or(items_.front().code);
}

const Choice* ChoiceList::find(int code) const {
  for (const auto& c : items_)
    if (c.code == code) return &c;
  return nullptr;
}

const std::string& ChoiceList::text_of(int code) const {
  const Choice* c = find(code);
  return c ? c->text : unknown_;
}

std::optional<int> ChoiceList::code_of(std::string_view text) const {
  text = trim_right(text);
  for (const auto& c : items_)
    if (trim_right(c.text) == text) return c.code;
  return std::nullopt;
}

int ChoiceList::step(int code, key_code dir) const {
  const int n = static_cast<int>(items_.size());
  for (int i = 0; i < n; ++i) {
    if (items_[static_cast<std::size_t>(i)].code != code) continue;
    // Adding n keeps Down from going negative: with n = 4 and i = 0, (0 + 4 - 1) % 4 gives 3, the
    // last item.
    const int next = dir == k_down ? (i + n - 1) % n : (i + 1) % n;
    return items_[static_cast<std::size_t>(next)].code;
  }
  return from_unknown_;
}

const std::string& ChoiceList::step_text(std::string_view text, key_code dir) const {
  const auto code = code_of(text);
  // The unknown text matches no item, so it lands on from_unknown_.
  return text_of(code ? step(*code, dir) : from_unknown_);
}

}  // namespace ui
