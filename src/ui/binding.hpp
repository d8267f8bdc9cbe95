#pragma once
// ui/binding.hpp: where a field's value lives in the record a screen edits,
// and how it turns into the field's text and back.  A text that does not
// convert leaves the stored value as it was, so a field still showing the
// "?" of a code outside its list never destroys that code.
#include <functional>
#include <string>
#include <type_traits>

#include "ui/choice.hpp"
#include "ui/validate.hpp"

namespace ui {

template <class Rec>
struct Binding {
  std::function<std::string(const Rec&)> load;
  std::function<void(Rec&, const std::string&)> store;
  explicit operator bool() const { return static_cast<bool>(load); }
};

namespace bind {

// A place is anything that, given the record, returns a reference to the
// value: a member pointer, or a callable for nested and indexed values.
template <class Rec, class Place>
decltype(auto) at(Place p, Rec& r) {
  if constexpr (std::is_member_object_pointer_v<Place>)
    return (r.*p);
  else
    return p(r);
}

template <class Rec, class Place>
Binding<Rec> text(Place p) {
  return {[p](const Rec& r) { return std::string(at(p, const_cast<Rec&>(r))); },
          [p](Rec& r, const std::string& t) { at(p, r) = std::string(trim_right(t)); }};
}

template <class Rec, class Place>
Binding<Rec> decimal(Place p) {
  return {[p](const Rec& r) { return std::to_string(at(p, const_cast<Rec&>(r))); },
          [p](Rec& r, const std::string& t) {
            auto& v = at(p, r);
            using T = std::remove_reference_t<decltype(v)>;
            if (auto n = parse_decimal(t)) v = static_cast<T>(*n);
          }};
}

// Upper-case hexadecimal with leading zeros to digits.
using platform::hex_text;

template <class Rec, class Place>
Binding<Rec> hex(Place p, int digits) {
  return {[p, digits](const Rec& r) { return hex_text(at(p, const_cast<Rec&>(r)), digits); },
          [p](Rec& r, const std::string& t) {
            auto& v = at(p, r);
            using T = std::remove_reference_t<decltype(v)>;
            if (auto n = parse_hex(t)) v = static_cast<T>(*n);
          }};
}

// A code shown through a choice list; the list must outlive the binding.
template <class Rec, class Place>
Binding<Rec> choice(Place p, const ChoiceList& list) {
  return {[p, &list](const Rec& r) {
            return list.text_of(static_cast<int>(at(p, const_cast<Rec&>(r))));
          },
          [p, &list](Rec& r, const std::string& t) {
            auto& v = at(p, r);
            using T = std::remove_reference_t<decltype(v)>;
            if (auto code = list.code_of(t)) v = static_cast<T>(*code);
          }};
}

}  // namespace bind
}  // namespace ui
