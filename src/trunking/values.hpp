#pragma once
// The schema's conversions and rules as the trunking screens use them: its
// verdicts as the form's, its lists as the form's choice lists.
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

ui::Verdict verdict(const codeplug::schema::Verdict& v);
ui::Verdict check_frequency(double v, int channel_type);

// The choice list of a schema list (made once, kept for the program's run).
const ui::ChoiceList& list_of(const codeplug::schema::Choices& c);

// Typed text for a field that takes only Up and Down.
ui::Verdict keys_only(const std::string&);

}  // namespace trunking
