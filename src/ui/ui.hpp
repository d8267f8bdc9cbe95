#pragma once
// ui/ui.hpp: everything of the text user interface a screen needs.
#include "ui/display_texts.hpp"
#include "ui/fields.hpp"
#include "ui/forms.hpp"
#include "ui/keys.hpp"
#include "ui/legends.hpp"
#include "ui/screen_io.hpp"
#include "ui/state.hpp"
#include "ui/warnings.hpp"
#include "ui/windows.hpp"
