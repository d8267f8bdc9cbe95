/*
 * Puts itself in place of a stream's buffer, after flushing what was pending, and passes each
 * character on to the old buffer, with the prefix before a line's first one; the destructor puts
 * the old buffer back.
 */
#include "cli/log_lines.hpp"

namespace cli {

LogLines::LogLines(std::ostream& stream, std::function<std::string()> prefix)
    : stream_(stream), to_(stream.rdbuf()), prefix_(std::move(prefix)) {
  stream_.flush();
  stream_.rdbuf(this);
}

LogLines::~LogLines() {
  stream_.rdbuf(to_);
  to_->pubsync();
}

int LogLines::overflow(int c) {
  if (c == traits_type::eof()) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize LogLines::xsputn(const char* s, std::streamsize n) {
  for (std::streamsize i = 0; i < n; ++i) {
    if (line_start_) {
      const std::string p = prefix_();
      if (to_->sputn(p.data(), static_cast<std::streamsize>(p.size())) !=
          static_cast<std::streamsize>(p.size()))
        return i;
      line_start_ = false;
    }
    if (traits_type::eq_int_type(to_->sputc(s[i]), traits_type::eof())) return i;
    // Only noted here, so a closing newline writes no prefix until another character comes.
    line_start_ = s[i] == '\n';
  }
  return n;
}

int LogLines::sync() { return to_->pubsync(); }

}  // namespace cli
