/*
 * Builds the manual pages of the two programs and their completion scripts for bash, zsh and fish
 * as strings, from the same tables that describe the options and commands. Rows come in through
 * program_options(), radiosim_options() and cli::command_docs(); small formatters turn a row into
 * a roff entry or a line of shell code, and the public functions at the end join these into the
 * whole text. Nothing is kept between calls, so the output follows the tables. The completion
 * scripts run the program itself when the user completes a serial number, so they depend on its
 * "radios" and "jobs" commands and on the layout those print.
 */
#include "app/docs.hpp"

#include <cctype>
#include <set>
#include <vector>

#include "app/options.hpp"
#include "cli/cli.hpp"
#include "platform/args.hpp"
#include "sim/radiosim_options.hpp"

namespace app::docs {

namespace {

using platform::Completion;
using platform::OptionDoc;

std::vector<OptionDoc> program_options() { return platform::docs_of(option_table()); }
std::vector<OptionDoc> radiosim_options() {
  return platform::docs_of(sim::radiosim_option_table());
}

// ---- the manual page ---------------------------------------------------------

// Text for roff: "-" and "\" escaped, *bold* and {italic} as font changes.
std::string roff(const std::string& text) {
  // "*-y* {FILE}" comes out as "\fB\-y\fR \fIFILE\fR". A star toggles bold, so stars must come in
  // pairs; a closing brace goes back to roman, not to the font before it, so italic inside bold
  // ends the bold.
  std::string s;
  bool bold = false;
  for (char c : text) {
    if (c == '-')
      s += "\\-";
    else if (c == '\\')
      s += "\\e";
    else if (c == '*')
      s += (bold = !bold) ? "\\fB" : "\\fR";
    else if (c == '{')
      s += "\\fI";
    else if (c == '}')
      s += "\\fR";
    else
      s += c;
  }
  // A sentence begins a line, as roff wants; a line beginning with a dot or
  // an apostrophe would be a request.
  for (std::size_t at = s.find(". "); at != std::string::npos; at = s.find(". ", at + 1))
    if (at + 2 < s.size() && std::isupper(static_cast<unsigned char>(s[at + 2]))) s[at + 1] = '\n';
  // "\&" prints nothing but stops roff from taking the first character as a control. The breaks
  // put in above are followed by a capital letter and need no such guard.
  if (!s.empty() && (s[0] == '.' || s[0] == '\'')) s.insert(0, "\\&");
  return s;
}

// The macros .BR and .BI alternate two fonts over their arguments, which is why the separator and
// the value are quoted arguments of their own: "--home" with value "DIR" gives .BI \-\-home "
// DIR". A short name is tested first, and that form carries no value.
std::string option_entry(const OptionDoc& o) {
  std::string head;
  if (!o.short_name.empty())
    head = ".BR " + roff(o.short_name) + " \", \" " + roff(o.name);
  else if (o.value.empty())
    head = ".B " + roff(o.name);
  else
    head = ".BI " + roff(o.name) + " \" " + roff(o.value) + "\"";
  // A row without a text of its own for the page gives its help.
  return ".TP\n" + head + "\n" + roff(o.man.empty() ? o.help : o.man) + "\n";
}

// "program FILE [--yes]": the name bold, options bold, values italic, the
// brackets and "..." roman.
std::string command_entry(const cli::CommandDoc& c) {
  // Everything after the name is collected here as one quoted argument of .BI, with its font
  // changes written inline because the macro could only alternate between two fonts.
  std::string rest;
  const std::string& syn = c.synopsis;
  std::size_t i = syn.find(' ');
  // i stands on the space before the next word, or is npos after the last one. A synopsis without
  // a space is a bare name and leaves rest empty.
  while (i != std::string::npos && i < syn.size()) {
    const std::size_t start = i + 1;
    i = syn.find(' ', start);
    std::string word = syn.substr(start, i == std::string::npos ? std::string::npos : i - start);
    // Brackets are peeled off before the dots and the font are looked at. "[FILE...]" first leaves
    // "FILE..." with "]" in after, then "FILE" with "...]", so the marks keep their order and stay
    // roman.
    std::string before, after;
    while (!word.empty() && word.front() == '[') before += word.front(), word.erase(0, 1);
    while (!word.empty() && word.back() == ']') after += word.back(), word.pop_back();
    if (word.ends_with("...")) after.insert(0, "..."), word.resize(word.size() - 3);
    // A word that was nothing but marks is empty by now; word[0] is then the terminating null,
    // which takes the italic branch and adds no text.
    rest += " \\fR" + before + (word[0] == '-' ? "\\fB" : "\\fI") + roff(word) + "\\fR" + after;
  }
  return ".TP\n.BI " + c.name + " \"" + rest + "\"\n" + roff(c.man) + "\n";
}

// The page with its marks replaced by the entries.
std::string filled(const std::string& page, const std::vector<OptionDoc>& option_rows,
                   const std::string& commands) {
  // Only the first place of a mark is filled, and a page without the mark is left as it is. The
  // mark includes its newline because the entries end with their own.
  std::string options;
  for (const OptionDoc& o : option_rows) options += option_entry(o);
  std::string s = page;
  for (const auto& [mark, text] : {std::pair{std::string("@OPTIONS@\n"), options},
                                   std::pair{std::string("@COMMANDS@\n"), commands}})
    if (const auto at = s.find(mark); at != std::string::npos) s.replace(at, mark.size(), text);
  return s;
}

// ---- completions -------------------------------------------------------------

std::string join(const std::vector<std::string>& words, const std::string& between) {
  // An empty list gives an empty string, and the separator goes in only once s has text, so none
  // leads or trails.
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : between) + w;
  return s;
}

// Every spelling of an option, listed and not.
std::vector<std::string> spellings(const OptionDoc& o) {
  // The long name comes first, then the short one, then the words of "also", which must be
  // separated by single spaces: a double space would yield an empty spelling.
  std::vector<std::string> s{o.name};
  if (!o.short_name.empty()) s.push_back(o.short_name);
  std::size_t at = 0;
  while (at < o.also.size()) {
    const std::size_t end = o.also.find(' ', at);
    // For the last word end is npos, and end - at is then still larger than what remains, so
    // substr() takes the rest of the string.
    s.push_back(o.also.substr(at, end - at));
    at = end == std::string::npos ? o.also.size() : end + 1;
  }
  return s;
}

// The spellings a user is offered.
std::vector<std::string> listed(const std::vector<OptionDoc>& options) {
  // The spellings in "also" are left out, so they still complete their values where spellings() is
  // used but are not suggested by the bash script.
  std::vector<std::string> s;
  for (const OptionDoc& o : options) {
    if (!o.short_name.empty()) s.push_back(o.short_name);
    s.push_back(o.name);
  }
  return s;
}

// Every option of both programs and of the commands, each spelling once.
std::vector<OptionDoc> all_options() {
  // Rows are appended without removing repeats; bash_completion() drops the spellings it has seen.
  // Order therefore matters: for a spelling used twice, the program's row wins over the
  // simulator's, and both win over a command's.
  std::vector<OptionDoc> all = program_options();
  for (const OptionDoc& o : radiosim_options()) all.push_back(o);
  for (const cli::CommandDoc& c : cli::command_docs())
    for (const OptionDoc& o : c.options) all.push_back(o);
  return all;
}

// True when some word in the space-separated list ends in ":" or "=", meaning the user has to go
// on typing after it. "tcp: none" is true, "a:b none" is false because the colon is inside a word.
bool begins_only(const std::string& words) {
  for (std::size_t at = 0; at < words.size(); ++at)
    if ((words[at] == ':' || words[at] == '=') && (at + 1 == words.size() || words[at + 1] == ' '))
      return true;
  return false;
}

// The help on one line, for the descriptions of zsh and fish.
std::string summary(const std::string& help) {
  // Square brackets are dropped because zsh encloses the description in them, and backslashes
  // because the shells could read them as escapes.
  std::string out;
  for (char c : help)
    if (c == '\n')
      out += ' ';
    else if (c != '\\' && c != '[' && c != ']')
      out += c;
  return out;
}

// A word in single quotes for the shell; escaped is how a quote is written.
std::string quoted(const std::string& s, const std::string& escaped) {
  // The two shells differ in how a quote gets inside single quotes. With the zsh form "it's"
  // becomes 'it'\''s', which closes, adds a quote and reopens; with the fish form it becomes
  // 'it\'s'.
  std::string q = "'";
  for (char c : s) q += c == '\'' ? escaped : std::string(1, c);
  return q + "'";
}

// Separated by spaces, as both compgen -W and fish's -a expect their candidates.
std::string command_names() {
  std::string names;
  for (const cli::CommandDoc& c : cli::command_docs()) names += (names.empty() ? "" : " ") + c.name;
  return names;
}

// Builds one _arguments specification: spelling, description in brackets, then the value's name
// and its action. A directory option gives '--home=[...]:DIR:_files -/'.
std::string zsh_option_line(const OptionDoc& o, const std::string& spelling) {
  // Inside its brackets a description keeps its colons.
  const std::string desc = summary(o.help);
  std::string line = spelling;
  // The "=" lets zsh accept a long option's value in the same word or the next one. Without it the
  // value is the next word, as for a short option.
  if (!o.value.empty()) line += spelling.starts_with("--") ? "=" : "";
  line += "[" + desc + "]";
  // An option without a value must end at the bracket: a colon part would make zsh expect an
  // argument.
  if (!o.value.empty()) {
    line += ":" + o.value + ":";
    switch (o.completes) {
      case Completion::directory:
        line += "_files -/";
        break;
      case Completion::file:
      case Completion::device:
        line += "_files";
        break;
      case Completion::words:
        line += "(" + o.words + ")";
        break;
      case Completion::serial:
        line += "_kvr350_serials";
        break;
      case Completion::command:
        line += "_kvr350_commands";
        break;
      // An action of one space tells zsh that a value is needed but that there is nothing to offer
      // for it.
      case Completion::none:
        line += " ";
        break;
    }
  }
  // The quoting goes on last, over the finished specification, so that an apostrophe in the
  // description or the word list is escaped too.
  return quoted(line, "'\\''");
}

// What zsh completes an operand of kind `c` with.
std::string zsh_operand(Completion c) {
  switch (c) {
    case Completion::directory:
      return "_files -/";
    case Completion::file:
    case Completion::device:
      return "_files";
    case Completion::serial:
      return "_kvr350_serials";
    case Completion::command:
      return "_kvr350_commands";
    case Completion::words:
    case Completion::none:
      break;
  }
  return " ";
}

// The operands of a command for zsh's _arguments.
std::string zsh_operands(const cli::CommandDoc& c) {
  // With verbs, the first operand is one of their names and the rest depend on which was typed.
  // For "add" and "rm" the first line offers (add rm), and the second finds the first word
  // matching add|rm and runs that verb's own action.
  if (!c.verbs.empty()) {
    std::vector<std::string> names, cases;
    for (const cli::CommandDoc::Verb& v : c.verbs) {
      names.push_back(v.name);
      cases.push_back(v.name + ") " + zsh_operand(v.operand) + " ;;");
    }
    return " \\\n            " + quoted("1:action:(" + join(names, " ") + ")", "'\\''") +
           " \\\n            " +
           quoted("*:operand:{ case ${words[(r)(" + join(names, "|") + ")]} in " +
                      join(cases, " ") + " esac }",
                  "'\\''");
  }
  // Without this part _arguments gets options only, so no operand is offered.
  if (c.operand == Completion::none) return "";
  return " \\\n            " +
         quoted("*:" + std::string(c.operand == Completion::serial ? "serial number" : "file") +
                    ":" + zsh_operand(c.operand),
                "'\\''");
}

// The backslash and newline come before a specification, not after it, so the text can follow the
// opening of an _arguments call and the last line is not left continued. An empty list adds
// nothing.
std::string zsh_option_lines(const std::vector<OptionDoc>& options, const std::string& indent) {
  std::string s;
  for (const OptionDoc& o : options)
    for (const std::string& w : spellings(o)) s += " \\\n" + indent + zsh_option_line(o, w);
  return s;
}

// "when" is a fish condition that limits the line, and an empty one makes it apply everywhere.
// Only the name and the short name are used, not "also".
std::string fish_line(const std::string& program, const std::string& when, const OptionDoc& o) {
  std::string s = "complete -c " + program;
  if (!when.empty()) s += " -n " + quoted(when, "\\'");
  // Fish wants names without their dashes, with -l for a long option and -s for a short one.
  auto spell = [&s](const std::string& w) {
    s += w.starts_with("--") ? " -l " + w.substr(2) : " -s " + w.substr(1);
  };
  if (!o.short_name.empty()) spell(o.short_name);
  spell(o.name);
  if (!o.value.empty()) {
    switch (o.completes) {
      case Completion::directory:
        // The word may be "--home=DIR": only what follows "=" is a directory.
        s += " -x -a '(__fish_complete_directories (commandline -ct | string replace -r -- "
             "\"^--[^=]*=\" \"\"))'";
        break;
      case Completion::file:
      case Completion::device:
        // -F is needed because fish_completion() first turns file names off for the whole program;
        // -r says that the option takes a value. The other kinds use -x, which requires a value
        // and keeps files out.
        s += " -r -F";
        break;
      case Completion::words:
        s += " -x -a " + quoted(o.words, "\\'");
        break;
      case Completion::serial:
        s += " -x -a '(__kvr350_serials)'";
        break;
      case Completion::command:
        s += " -x -a " + quoted(command_names(), "\\'");
        break;
      case Completion::none:
        s += " -x";
        break;
    }
  }
  return s + " -d " + quoted(summary(o.help), "\\'") + "\n";
}

// What bash completes an operand of kind `c` with.
std::string bash_operand(Completion c) {
  // Returns a shell command that fills COMPREPLY. The helpers it names read $cur, which they see
  // because bash makes the caller's local variables visible to the functions it calls.
  switch (c) {
    case Completion::directory:
      return "_kvr350_files -d";
    case Completion::file:
    case Completion::device:
      return "_kvr350_files -f";
    case Completion::serial:
      return "_kvr350_serials";
    case Completion::command:
      return "COMPREPLY=($(compgen -W \"" + command_names() + "\" -- \"$cur\"))";
    case Completion::words:
    case Completion::none:
      break;
  }
  // The shell's no-op: the case arm that holds it runs and offers nothing.
  return ":";
}

}  // namespace

std::string manual(const std::string& page) {
  std::string commands;
  for (const cli::CommandDoc& c : cli::command_docs()) commands += command_entry(c);
  return filled(page, program_options(), commands);
}

// The simulator has no commands, so a commands mark in its page would simply be removed.
std::string radiosim_manual(const std::string& page) {
  return filled(page, radiosim_options(), "");
}

// The script decides in two steps. If the word before the cursor is an option that takes a value,
// the value is completed and the function returns; otherwise it looks for the command and offers
// commands, operands or options. The vectors gathered first become the arms of the case statements
// in that text.
std::string bash_completion() {
  // What follows an option: its value, completed by kind.
  std::set<std::string> seen;
  std::vector<std::string> dirs, files, devices, serials, free, word_cases;
  // A spelling goes only into the list of the first row that has it, since bash runs just the
  // first matching arm. A row with no new spelling is skipped, because an arm needs at least one
  // pattern.
  for (const OptionDoc& o : all_options()) {
    if (o.value.empty()) continue;
    std::vector<std::string> fresh;
    for (const std::string& w : spellings(o))
      if (seen.insert(w).second) fresh.push_back(w);
    if (fresh.empty()) continue;
    switch (o.completes) {
      case Completion::directory:
        dirs.insert(dirs.end(), fresh.begin(), fresh.end());
        break;
      case Completion::file:
        files.insert(files.end(), fresh.begin(), fresh.end());
        break;
      case Completion::device:
        devices.insert(devices.end(), fresh.begin(), fresh.end());
        break;
      case Completion::serial:
        serials.insert(serials.end(), fresh.begin(), fresh.end());
        break;
      case Completion::command:
      case Completion::none:
        // These values get an arm that only returns, so that after such an option the script does
        // not go on to offer options or commands in the value's place.
        free.insert(free.end(), fresh.begin(), fresh.end());
        break;
      case Completion::words:
        // Word lists differ between options, so each such row has its own arm instead of joining a
        // shared one. With a word like "tcp:" in the list, nospace keeps bash from adding a space
        // after it, so typing can go on.
        word_cases.push_back(
            "    " + join(fresh, " | ") + ")\n      COMPREPLY=($(compgen -W \"" + o.words +
            "\" -- \"$cur\"))\n" +
            (begins_only(o.words) ? "      compopt -o nospace 2>/dev/null\n" : "") +
            "      return ;;\n");
        break;
    }
  }
  // Used when the script searches for the command: in "--home radios" the word "radios" is a
  // value, not the command. The unlisted spellings count here too, since a user may still type
  // them.
  std::vector<std::string> valued;  // the program's options that take the next word
  for (const OptionDoc& o : program_options())
    if (!o.value.empty())
      for (const std::string& w : spellings(o)) valued.push_back(w);
  std::vector<std::string> names, own, operands;
  for (const cli::CommandDoc& c : cli::command_docs()) {
    names.push_back(c.name);
    // The command's options are added to $opts, so the program's own stay on offer after a
    // command.
    if (!c.options.empty())
      own.push_back("      " + c.name + ") opts=\"$opts " + join(listed(c.options), " ") +
                    "\" ;;\n");
    if (!c.verbs.empty()) {
      // The verb is the first word after the command that is one.
      std::vector<std::string> verbs, cases;
      for (const cli::CommandDoc::Verb& v : c.verbs) {
        verbs.push_back(v.name);
        cases.push_back("            " + v.name + ") " + bash_operand(v.operand) + " ;;\n");
      }
      // The search for the verb starts at i + 1, where i still points at the command because the
      // outer loop broke off there. While no verb is found, the verbs themselves are offered.
      operands.push_back("        " + c.name +
                         ")\n"
                         "          local j verb=\n"
                         "          for ((j = i + 1; j < COMP_CWORD; j++)); do\n"
                         "            case ${COMP_WORDS[j]} in " +
                         join(verbs, " | ") +
                         ") verb=${COMP_WORDS[j]}; break ;; esac\n"
                         "          done\n"
                         "          case $verb in\n"
                         "            \"\") COMPREPLY=($(compgen -W \"" +
                         join(verbs, " ") + "\" -- \"$cur\")) ;;\n" + join(cases, "") +
                         "          esac ;;\n");
    } else if (c.operand != Completion::file) {
      // Commands that take files are left out: the "*" arm at the end of the case completes file
      // names for them.
      operands.push_back("        " + c.name + ") " + bash_operand(c.operand) + " ;;\n");
    }
  }

  // IFS is a newline in the file helper so that names with spaces stay whole. The serial number
  // helper repeats --db and --home from the command line, in both their spellings, so that the
  // program reads the same records; awk skips the heading line that "jobs" prints.
  std::string s =
      "# bash completion for kvr350 and kvr350-radiosim: the options, their values,\n"
      "# and the commands with their files (made from the programs' tables).  Plain\n"
      "# bash: bash-completion helps (it loads this file on demand) but is not needed.\n"
      "_kvr350_files() {\n"
      "  local IFS=$'\\n'\n"
      "  COMPREPLY=($(compgen \"$@\" -- \"$cur\"))\n"
      "  compopt -o filenames 2>/dev/null\n"
      "}\n"
      "\n"
      "# The serial numbers of the radios and jobs in the records the command line names.\n"
      "_kvr350_serials() {\n"
      "  local i IFS=$'\\n' args=()\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    case ${COMP_WORDS[i]} in\n"
      "      --db | --home)\n"
      "        if [[ ${COMP_WORDS[i + 1]} == = ]]; then\n"
      "          args+=(\"${COMP_WORDS[i]}=${COMP_WORDS[i + 2]}\")\n"
      "        else\n"
      "          args+=(\"${COMP_WORDS[i]}\" \"${COMP_WORDS[i + 1]}\")\n"
      "        fi ;;\n"
      "    esac\n"
      "  done\n"
      "  local serials\n"
      "  serials=$({ \"${COMP_WORDS[0]}\" \"${args[@]}\" radios --no-header | cut -d' ' -f1\n"
      "    \"${COMP_WORDS[0]}\" \"${args[@]}\" jobs | awk 'NR > 1 { print $2 }'; } 2>/dev/null)\n"
      "  COMPREPLY=($(compgen -W \"$serials\" -- \"$cur\"))\n"
      "}\n"
      "\n"
      "_kvr350() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
      "  # \"--home=DIR\" comes as the words \"--home\" \"=\" \"DIR\" (COMP_WORDBREAKS).\n"
      "  if [[ $cur == = ]]; then\n"
      "    cur=\n"
      "  elif [[ $prev == = ]]; then\n"
      "    prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
      "  fi\n"
      "  case $prev in\n";
  // An empty list writes no arm, since one without a pattern would be a syntax error. For devices,
  // an empty word is started at /dev/tty.
  if (!dirs.empty()) s += "    " + join(dirs, " | ") + ") _kvr350_files -d; return ;;\n";
  if (!files.empty()) s += "    " + join(files, " | ") + ") _kvr350_files -f; return ;;\n";
  if (!devices.empty())
    s += "    " + join(devices, " | ") +
         ")\n      [[ -n $cur ]] || cur=/dev/tty\n      _kvr350_files -f\n      return ;;\n";
  if (!serials.empty()) s += "    " + join(serials, " | ") + ") _kvr350_serials; return ;;\n";
  for (const std::string& w : word_cases) s += w;
  if (!free.empty()) s += "    " + join(free, " | ") + ") return ;;\n";
  // Both programs share this function and are told apart by the last part of the path they were
  // called by. A word that names a command counts only if the word before it is neither an option
  // with a value nor the "=" of "--home=DIR". Once a command is found, a word starting with "-"
  // still gets options, and other words get its operands.
  s += "  esac\n"
       "\n"
       "  local opts\n"
       "  if [[ ${COMP_WORDS[0]##*/} == kvr350-radiosim ]]; then\n"
       "    opts=\"" +
       join(listed(radiosim_options()), " ") +
       "\"\n"
       "  else\n"
       "    opts=\"" +
       join(listed(program_options()), " ") +
       "\"\n"
       "    # The first word that is not an option or an option's value is the command.\n"
       "    local i command=\n"
       "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
       "      case ${COMP_WORDS[i]} in\n"
       "        " +
       join(names, " | ") +
       ")\n"
       "          case ${COMP_WORDS[i - 1]} in\n"
       "            " +
       join(valued, " | ") +
       " | =) ;;\n"
       "            *) command=${COMP_WORDS[i]}; break ;;\n"
       "          esac ;;\n"
       "      esac\n"
       "    done\n"
       "    case $command in\n" +
       join(own, "") +
       "      \"\")\n"
       "        [[ $cur == -* ]] || { COMPREPLY=($(compgen -W \"" +
       join(names, " ") +
       "\" -- \"$cur\")); return; } ;;\n"
       "    esac\n"
       "    if [[ -n $command && $cur != -* ]]; then\n"
       "      case $command in\n" +
       join(operands, "") +
       "        *) _kvr350_files -f ;;\n"
       "      esac\n"
       "      return\n"
       "    fi\n"
       "  fi\n"
       "  COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
       "}\n"
       "complete -F _kvr350 kvr350 kvr350-radiosim\n";
  return s;
}

std::string zsh_completion() {
  // Each command gets two pieces: a "name:description" pair for _describe, and a case arm whose
  // _arguments call lists the program's options again, so that they complete after the command as
  // well.
  std::string commands, cases;
  for (const cli::CommandDoc& c : cli::command_docs()) {
    commands += "    " + quoted(c.name + ":" + summary(c.what), "'\\''") + "\n";
    cases += "        " + c.name +
             ")\n          _arguments :" + zsh_option_lines(program_options(), "            ") +
             zsh_option_lines(c.options, "            ") + zsh_operands(c) + " ;;\n";
  }
  // The outer _arguments handles the words up to the command; '*::' then narrows $words to the
  // operands, so that $words[1] is the command. That is why the program's name and its --db and
  // --home values are saved first: the serial number helper needs them after $words has changed.
  return "#compdef kvr350 kvr350-radiosim\n"
         "# zsh completion for kvr350 and kvr350-radiosim (made from the programs' tables).\n"
         "_kvr350_commands() {\n"
         "  local -a commands\n"
         "  commands=(\n" +
         commands +
         "  )\n"
         "  _describe -t commands command commands\n"
         "}\n"
         "\n"
         "# The serial numbers of the radios and jobs in the records the command line names.\n"
         "_kvr350_serials() {\n"
         "  local -a serials args=($kvr350_args)\n"
         "  [[ -n $opt_args[--db] ]] && args+=(--db=$opt_args[--db])\n"
         "  [[ -n $opt_args[--home] ]] && args+=(--home=$opt_args[--home])\n"
         "  serials=(${(fu)\"$({ $kvr350_program $args radios --no-header | cut -d' ' -f1\n"
         "    $kvr350_program $args jobs | awk 'NR > 1 { print $2 }'; } 2>/dev/null)\"})\n"
         "  _describe -t serials 'serial number' serials\n"
         "}\n"
         "\n"
         "_kvr350() {\n"
         "  local curcontext=$curcontext state line kvr350_program=$words[1]\n"
         "  typeset -A opt_args\n"
         "  if [[ $service == kvr350-radiosim ]]; then\n"
         "    _arguments :" +
         zsh_option_lines(radiosim_options(), "      ") +
         "\n"
         "    return\n"
         "  fi\n"
         "  _arguments -C :" +
         zsh_option_lines(program_options(), "    ") +
         " \\\n"
         "    '1: :_kvr350_commands' \\\n"
         "    '*:: :->command' && return\n"
         "  # The records the words before the command name, for the serial numbers.\n"
         "  local -a kvr350_args\n"
         "  [[ -n $opt_args[--db] ]] && kvr350_args+=(--db=$opt_args[--db])\n"
         "  [[ -n $opt_args[--home] ]] && kvr350_args+=(--home=$opt_args[--home])\n"
         "  case $state in\n"
         "    command)\n"
         "      case $words[1] in\n" +
         cases +
         "      esac ;;\n"
         "  esac\n"
         "}\n"
         "\n"
         "_kvr350 \"$@\"\n";
}

std::string fish_completion() {
  // File names are turned off for both programs before anything else; the lines below that want
  // files ask for them with -F.
  std::string s =
      "# fish completion for kvr350 and kvr350-radiosim (made from the programs' tables).\n"
      "complete -c kvr350 -f\n"
      "complete -c kvr350-radiosim -f\n";
  // Collects --db and --home in both spellings, "--db=X" as one word and "--db X" as two, so the
  // serial numbers come from the records the user named. tail drops the heading of "jobs", and
  // sort -u removes a radio listed by both commands.
  s += "# The serial numbers of the radios and jobs in the records the command line names.\n"
       "function __kvr350_serials\n"
       "    set -l words (commandline -opc)\n"
       "    set -l args\n"
       "    for i in (seq 2 (count $words))\n"
       "        switch $words[$i]\n"
       "            case '--db=*' '--home=*'\n"
       "                set -a args $words[$i]\n"
       "            case --db --home\n"
       "                set -a args $words[$i] $words[(math $i + 1)]\n"
       "        end\n"
       "    end\n"
       "    begin\n"
       "        $words[1] $args radios --no-header | string split -f1 ' '\n"
       "        $words[1] $args jobs | tail -n +2 | string split -n -f2 ' '\n"
       "    end 2>/dev/null | sort -u\n"
       "end\n";
  // The empty condition keeps the program's options on offer before and after a command.
  for (const OptionDoc& o : program_options()) s += fish_line("kvr350", "", o);
  // An operand's completion: -F for files, the serial numbers, nothing.
  const auto operand = [](Completion c) {
    return c == Completion::serial    ? std::string(" -a '(__kvr350_serials)'")
           : c == Completion::command ? " -a " + quoted(command_names(), "\\'")
           : c == Completion::none    ? std::string()
                                      : std::string(" -F");
  };
  for (const cli::CommandDoc& c : cli::command_docs()) {
    const std::string seen = "__fish_seen_subcommand_from " + c.name;
    // __fish_use_subcommand holds only until a command has been typed, so a second one is not
    // suggested.
    s += "complete -c kvr350 -n '__fish_use_subcommand' -a " + c.name + " -d " +
         quoted(summary(c.what), "\\'") + "\n";
    for (const OptionDoc& o : c.options) s += fish_line("kvr350", seen, o);
    if (!c.verbs.empty()) {
      std::vector<std::string> verbs;
      for (const cli::CommandDoc::Verb& v : c.verbs) verbs.push_back(v.name);
      // Verbs are offered once the command is there and until one of them is typed; after that,
      // the lines below complete the operand of the verb that was seen.
      s += "complete -c kvr350 -n " +
           quoted(seen + "; and not __fish_seen_subcommand_from " + join(verbs, " "), "\\'") +
           " -a " + quoted(join(verbs, " "), "\\'") + "\n";
      for (const cli::CommandDoc::Verb& v : c.verbs)
        if (v.operand != Completion::none)
          s += "complete -c kvr350 -n " +
               quoted(seen + "; and __fish_seen_subcommand_from " + v.name, "\\'") +
               operand(v.operand) + "\n";
    } else if (c.operand != Completion::none) {
      // For a command without verbs the operand depends on the command alone. A kind of none
      // writes no line, and file names then stay off.
      s += "complete -c kvr350 -n " + quoted(seen, "\\'") + operand(c.operand) + "\n";
    }
  }
  // Registered under the simulator's own name, so these options do not show up for kvr350.
  for (const OptionDoc& o : radiosim_options()) s += fish_line("kvr350-radiosim", "", o);
  return s;
}

}  // namespace app::docs
