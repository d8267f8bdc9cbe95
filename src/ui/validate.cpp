/*
 * Builds validators as closures that check one typed text and return a verdict, holding either the
 * text to store or the two reason lines given when the validator was made.
 */
#include "ui/validate.hpp"

#include "ui/binding.hpp"

namespace ui {

Validator one_of(const ChoiceList& list, std::string why1, std::string why2) {
  // The list is held by reference, so it must outlive the validator; the reasons are moved in.
  return [&list, why1 = std::move(why1), why2 = std::move(why2)](const std::string& typed) {
    if (auto code = list.code_of(typed)) return Verdict::accept(list.text_of(*code));
    return Verdict::reject(why1, why2);
  };
}

Validator whole_number(long lo, long hi, std::string why1, std::string why2) {
  return [=](const std::string& typed) {
    auto v = parse_decimal(typed);
    if (v && *v >= lo && *v <= hi) return Verdict::accept(std::to_string(*v));
    return Verdict::reject(why1, why2);
  };
}

Validator hex_digits(int digits, std::string why1, std::string why2) {
  return [=](const std::string& typed) {
    const std::string t = platform::trim(typed);
    if (static_cast<int>(t.size()) == digits && parse_hex(t))
      return Verdict::accept(std::string(t));
    return Verdict::reject(why1, why2);
  };
}

}  // namespace ui
