#pragma once
// platform/args.hpp: a command line read one word at a time, and options as rows of a table (the
// same rows give --help, the manual page and the shell completions).
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The words of a command line, one at a time: "--name VALUE",
// "--name=VALUE", a flag, or a word that is no option.
class ArgReader {
 public:
  explicit ArgReader(std::vector<std::string> args) : args_(std::move(args)) {}
  // The next word; false after the last.  name() is the word, without an
  // "=VALUE" of a long option.
  bool next();
  const std::string& name() const { return name_; }
  // The word as it was given, "=VALUE" and all.
  const std::string& word() const { return args_[i_word_]; }
  // The option's value: after "=", else the next word; false with the
  // error when there is none.
  bool value(std::string& out, std::string& error);
  // Once the word is handled: a value given to an option that takes none
  // is an error.
  bool done(std::string& error) const;
  // The words after this one.
  std::vector<std::string> rest() const;

 private:
  std::vector<std::string> args_;
  std::size_t i_ = 0;       // the next word
  std::size_t i_word_ = 0;  // the current one
  std::string name_;
  std::optional<std::string> inline_value_;
  bool took_value_ = false;
};

// What a shell completes an option's value or a command's operand with; serial: the serial
// numbers of the radios in the shop's records; command: the program's command names.
enum class Completion { none, file, directory, device, words, serial, command };

// An option as the help, the manual page and the completions tell it.
struct OptionDoc {
  std::string name = {};        // "--home"
  std::string short_name = {};  // "-h", listed beside the name; empty for none
  std::string also = {};        // other spellings taken, blank-separated, not listed
  std::string value = {};       // the value's name ("DIR"); empty for a flag
  std::string help = {};        // its text in --help; "\n" begins a further line
  std::string man = {};         // its text in the manual page: *bold*, {italic}
  Completion completes = Completion::none;
  std::string words = {};  // with Completion::words, the values; a value ending in ':' or '=' is a
                           // beginning
  bool setting = false;    // also a key of the settings files: the name without its dashes
  bool spelt(std::string_view word) const;
};

// An option of a program whose settings are a T: its row sets them from
// the value ("" for a flag) or says why not, naming the option as given.
template <class T>
struct Option {
  using set_type = std::function<bool(T& to, const std::string& name, const std::string& value,
                                      std::string& error)>;
  OptionDoc doc;
  set_type set;
};

// The setter of a flag: the member becomes true.
template <class T>
typename Option<T>::set_type set_flag(bool T::*member) {
  return [member](T& to, const std::string&, const std::string&, std::string&) {
    to.*member = true;
    return true;
  };
}

template <class T>
std::vector<OptionDoc> docs_of(const std::vector<Option<T>>& table) {
  std::vector<OptionDoc> d;
  for (const Option<T>& o : table) d.push_back(o.doc);
  return d;
}

// The current word of r as an option of table: nullopt when it is none;
// otherwise whether its value was taken and good (error set when not).  The
// row taken and its value are put in taken and value when they are given.
template <class T>
std::optional<bool> take_option(ArgReader& r, const std::vector<Option<T>>& table, T& to,
                                std::string& error, const Option<T>** taken = nullptr,
                                std::string* value = nullptr) {
  for (const Option<T>& o : table) {
    if (!o.doc.spelt(r.name())) continue;
    std::string v;
    if (!o.doc.value.empty() && !r.value(v, error)) return false;
    if (taken) *taken = &o;
    if (value) *value = v;
    return o.set(to, r.name(), v, error);
  }
  return std::nullopt;
}

// The lines of --help for the options: "  NAME VALUE", the text from the
// 21st column (or two blanks after a longer head), its further lines
// there too.
std::string options_help(const std::vector<OptionDoc>& options);

}  // namespace platform
