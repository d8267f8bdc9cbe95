#pragma once
// ui/choice.hpp: a field's list of values, the codeplug's own list type.
#include "platform/text.hpp"
#include "vocab/choice.hpp"

namespace ui {

using vocab::Choice;
using vocab::ChoiceList;

// Texts without trailing blanks, as fields pad them to their width.
using platform::trim_right;

}  // namespace ui
