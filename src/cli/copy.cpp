// records copy: the store in use copied into another, radio by radio, told as it goes.
#include "store/copy.hpp"

#include <ostream>

#include "cli/records.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"
#include "store/sql.hpp"

namespace cli {

namespace {

struct CopyArgs {
  std::string to;  // the store to copy into
};

// `records copy --to URL`; false with the reason for anything else.
bool parse_records(const Words& w, CopyArgs& a, std::string& why) {
  const std::vector<std::string>& words = w.operands;
  if (words.empty() || words[0] != "copy") {
    why = words.empty() ? "records: a word is needed (copy)"
                        : "records: unknown word '" + words[0] + "' (copy)";
    return false;
  }
  a.to = w.value("--to");
  // An empty URL is refused here, before any store is opened.
  if (a.to.empty()) {
    why = "records copy: --to URL is needed";
    return false;
  }
  return true;
}

// The count picks the word: 1 gives "1 event", 0 and 2 give "0 events" and "2 events".
std::string counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "3 events copied, 2 already there; 1 job copied, 0 already there".
std::string counts(const store::TakenIn& n) {
  std::string s =
      counted(n.events_copied, "event", "events") + " copied, " + std::to_string(n.events_there) +
      " already there" +
      (n.events_ended ? ", " + counted(n.events_ended, "write", "writes") + " there ended as here"
                      : std::string()) +
      "; " + counted(n.jobs_copied, "job", "jobs") + " copied, " + std::to_string(n.jobs_there) +
      " already there";
  // The roster part appears only when a row was copied or found there, as the ended writes do
  // above, so a plain copy keeps a short line.
  if (n.rows_copied + n.rows_there > 0)
    s += "; " + counted(n.rows_copied, "roster row", "roster rows") + " copied, " +
         std::to_string(n.rows_there) + " already there";
  return s;
}

// For failures after the words were understood; wrong words go through run_records with exit_usage
// and the help hint instead.
int failed(Io& io, const std::string& why) {
  io.err << "kvr350 records: " << platform::escape_controls(why) << "\n";
  return exit_failed;
}

// The records of `from` copied into the store a.to names.
int copy(store::Store& from, const CopyArgs& a, Io& io) {
  // Given before any check can return, since the password has already stood on the command line
  // even if the copy is then refused.
  if (store::has_password(a.to))
    io.err << "kvr350: warning: a password given with --to can be seen by other users of this "
              "machine; keep it in PostgreSQL's password file (~/.pgpass) instead\n";
  // The shown form is what place() is compared with and what the message prints, and the
  // comparison comes before the target is opened.
  const std::string shown = store::sql::shown_url(a.to);
  if (shown == from.place()) return failed(io, shown + " is the store in use; nothing was copied");
  auto to = store::open_store(a.to);
  if (!to) return failed(io, to.error() + "; nothing was copied");
  // Asked with true because jobs are copied as well as events. Asking before the first radio is
  // what lets the message say that nothing was copied.
  if (const store::Status s = (*to)->writable(true); !s)
    return failed(io, s.error + "; nothing was copied");
  // The callback prints a radio's line when copy_records reports it, so the lines already out tell
  // how far a copy that fails later had come.
  const auto done =
      store::copy_records(from, **to, [&io](const std::string& serial, const store::TakenIn& n) {
        io.out << "radio " << platform::escape_controls(serial) << ": " << counts(n) << "\n";
      });
  // A failure here does not undo the radios before it, so the message points back to their lines
  // instead of saying that nothing was copied.
  if (!done) return failed(io, done.error() + "; the radios told above were copied");
  io.out << "copied to " << platform::escape_controls((*to)->place()) << ": "
         << counted(done->radios, "radio", "radios") << "; " << counts(done->n) << "\n";
  return exit_ok;
}

}  // namespace

// The words are checked before the store is looked at, so a mistyped command gets the usage error
// even where no records are kept.
int run_records(App& app, const Words& args, Io& io) {
  CopyArgs a;
  if (std::string why; !parse_records(args, a, why)) {
    io.err << "kvr350: " << platform::escape_controls(why) << "\n" << try_help << "\n";
    return exit_usage;
  }
  // Null when no records are kept, which is a failure of the command and not a usage error.
  store::Store* from = app.recorder.store();
  if (!from) return failed(io, "no records are kept, so there are none to copy");
  return copy(*from, a, io);
}

}  // namespace cli
