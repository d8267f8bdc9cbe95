// The one reader of the commands' options, from each command's option rows, and the help made
// from the same rows.
#include <algorithm>
#include <cctype>
#include <sstream>

#include "cli/cli.hpp"

namespace cli {

// True once the option was read, even when its stored value is empty. Ask by the row's name, since
// read_words stores no other spelling.
bool Words::has(std::string_view option) const {
  return std::any_of(given.begin(), given.end(), [&](const auto& g) { return g.first == option; });
}

// Searches from the back, so the last of several wins: with n given as 1 and then 2, the result is
// 2. An option stored with an empty value returns that empty text, not otherwise.
std::string Words::value(std::string_view option, std::string otherwise) const {
  for (auto g = given.rbegin(); g != given.rend(); ++g)
    if (g->first == option) return g->second;
  return otherwise;
}

// Appends to out without clearing it. On false, why holds the reason and out keeps whatever was
// read before the refused word.
bool read_words(const CommandDoc& doc, const std::vector<std::string>& words, Words& out,
                std::string& why) {
  out.command = doc.name;
  platform::ArgReader r(words);
  while (r.next()) {
    const std::string& w = r.name();
    // After a bare "--" the rest are operands, even those starting with a dash.
    if (w == "--") {
      const auto rest = r.rest();
      out.operands.insert(out.operands.end(), rest.begin(), rest.end());
      break;
    }
    // A lone "-" and an empty word count as operands, not options.
    if (w == "-" || w.empty() || w[0] != '-') {
      out.operands.push_back(r.word());
      continue;
    }
    // Handled before the rows, so a command needs no help row. Reading goes on, so a bad option
    // later still fails.
    if (w == "--help" || w == "-h") {
      out.help = true;
    } else {
      const auto row = std::find_if(doc.options.begin(), doc.options.end(),
                                    [&](const platform::OptionDoc& o) { return o.spelt(w); });
      if (row == doc.options.end()) {
        why = doc.name + ": unknown option '" + r.word() + "'";
        return false;
      }
      std::string value;
      // A row with no value text is a flag: nothing is fetched and an empty string is stored.
      if (!row->value.empty() && !r.value(value, why)) {
        why = doc.name + ": " + w + " needs " + row->value;
        return false;
      }
      out.given.emplace_back(row->name, value);
    }
    // Operands have skipped this check by continue; help and the rows' options both pass through
    // it.
    if (!r.done(why)) {
      why = doc.name + ": " + w + " takes no value";
      return false;
    }
  }
  return true;
}

namespace {

// A manual page's text as plain text: *bold* and {italic} marks dropped, folded to the width.
std::string plain(const std::string& man, std::size_t width, const std::string& indent) {
  std::string text;
  for (const char c : man)
    if (c != '*' && c != '{' && c != '}') text += c;
  std::istringstream in(text);
  std::string out, line;
  for (std::string word; in >> word;) {
    // The 1 is the space before the word. At width 78 with no indent, a line of 70 takes a word of
    // 7 (78 in all) but not one of 8. A word longer than the width gets a line to itself, uncut.
    if (!line.empty() && indent.size() + line.size() + 1 + word.size() > width) {
      out += indent + line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) out += indent + line + "\n";
  return out;
}

// A sentence's first letter in upper case.
std::string sentence(std::string s) {
  // The cast to unsigned char matters: toupper is undefined for a negative char.
  if (!s.empty()) s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

}  // namespace

std::string command_help(const CommandDoc& doc) {
  // The full stop after doc.what is added here, so the row's text should not end with one.
  std::string s = "Usage: kvr350 [options] " + doc.synopsis + "\n" + sentence(doc.what) + ".\n\n" +
                  plain(sentence(doc.man), 78, "");
  if (!doc.options.empty()) s += "\nOptions:\n" + platform::options_help(doc.options);
  if (!doc.example.empty()) s += "\nExample:\n  " + doc.example + "\n";
  s += "\nThe program's options (kvr350 --help) are taken too.\n";
  return s;
}

}  // namespace cli
