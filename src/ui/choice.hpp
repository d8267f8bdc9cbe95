#pragma once
// ui/choice.hpp: a field's list of values, the codeplug's own list type.
#include "platform/choice.hpp"
#include "platform/text.hpp"

namespace ui {

using platform::Choice;
using platform::ChoiceList;

// Texts without trailing blanks, as fields pad them to their width.
using platform::trim_right;

}  // namespace ui
