#pragma once
// The schema's conversions and rules as the trunking screens use them (its
// verdicts and lists are the form's own).
#include <string>

#include "codeplug/schema.hpp"
#include "platform/text.hpp"
#include "ui/choice.hpp"
#include "ui/validate.hpp"

namespace trunking {

using codeplug::schema::Band;
using codeplug::schema::band_of;
using codeplug::schema::channel_of;
using codeplug::schema::freq_text;
using codeplug::schema::max_subfleet;
using codeplug::schema::size_index;
using codeplug::schema::size_letter;
using codeplug::schema::typed_size_letter;
using platform::trim;

using codeplug::schema::check_frequency;

// Typed text for a field that takes only Up and Down.
ui::Verdict keys_only(const std::string&);

}  // namespace trunking
