#pragma once
// cli/log_lines.hpp: a bench's messages as a log's lines.  Where standard error is no terminal
// (a service's journal, a file), each line it is given begins with the time and the port.
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>

namespace cli {

// While it lives, every line written to the stream begins with prefix() (asked at the line's
// first character, so a line's time is when it was written); the stream's own buffer is
// given back at the end.
class LogLines : public std::streambuf {
 public:
  LogLines(std::ostream& stream, std::function<std::string()> prefix);
  ~LogLines() override;
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

 protected:
  int overflow(int c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  std::ostream& stream_;
  std::streambuf* to_;
  std::function<std::string()> prefix_;
  bool line_start_ = true;
};

}  // namespace cli
