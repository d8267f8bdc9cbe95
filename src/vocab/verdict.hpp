#pragma once
// vocab/verdict.hpp: what a rule says of a typed text: accepted, with the
// text to keep (at the field's form), or refused with the two reason lines
// the screens show on their status lines.  The one verdict of the codeplug's
// rules, the screens and the text formats.
#include <string>
#include <utility>

namespace vocab {

struct Verdict {
  bool accepted = false;
  std::string text;        // accepted: the text to keep
  std::string why1, why2;  // refused: the reason, at most 37 characters a line

  static Verdict accept(std::string t = {}) { return {true, std::move(t), {}, {}}; }
  static Verdict reject(std::string l1 = {}, std::string l2 = {}) {
    return {false, {}, std::move(l1), std::move(l2)};
  }
};

}  // namespace vocab
