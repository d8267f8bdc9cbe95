#include "platform/args.hpp"

#include <sstream>

namespace platform {

bool ArgReader::next() {
  if (i_ >= args_.size()) return false;
  i_word_ = i_;
  name_ = args_[i_++];
  inline_value_.reset();
  took_value_ = false;
  if (name_.rfind("--", 0) == 0)
    if (const auto eq = name_.find('='); eq != std::string::npos) {
      inline_value_ = name_.substr(eq + 1);
      name_.resize(eq);
    }
  return true;
}

bool ArgReader::value(std::string& out, std::string& error) {
  took_value_ = true;
  if (inline_value_) {
    out = *inline_value_;
    return true;
  }
  if (i_ >= args_.size()) {
    error = "option " + name_ + " needs a value";
    return false;
  }
  out = args_[i_++];
  return true;
}

bool ArgReader::done(std::string& error) const {
  if (!inline_value_ || took_value_) return true;
  error = "option " + name_ + " takes no value";
  return false;
}

std::vector<std::string> ArgReader::rest() const {
  return {args_.begin() + static_cast<std::ptrdiff_t>(i_), args_.end()};
}

bool OptionDoc::spelt(std::string_view word) const {
  if (word == name || (!short_name.empty() && word == short_name)) return true;
  std::istringstream others(also);
  for (std::string w; others >> w;)
    if (w == word) return true;
  return false;
}

std::string options_help(const std::vector<OptionDoc>& options) {
  constexpr std::size_t column = 20;
  std::string s;
  for (const OptionDoc& o : options) {
    std::string head = "  " + (o.short_name.empty() ? "" : o.short_name + ", ") + o.name;
    if (!o.value.empty()) head += " " + o.value;
    head += head.size() < column ? std::string(column - head.size(), ' ') : "  ";
    std::string text = o.help;
    for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', nl + 1))
      text.insert(nl + 1, column, ' ');
    s += head + text + "\n";
  }
  return s;
}

}  // namespace platform
