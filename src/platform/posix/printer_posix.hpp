#pragma once
// The printers of a Linux machine, chosen on the command line:
//   dir:DIR   every job becomes one file in DIR, named by its date and time;
//   lp[:DEST] every job is handed to the system's lp command when it ends;
//   dev:PATH  a printer device (/dev/usb/lp0, /dev/lp0) written as the job runs.
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/printer.hpp"

namespace platform {

struct PrinterChoice {
  enum class Kind { dir, lp, dev } kind = Kind::dir;
  std::string where = "PRINT";  // the directory, the lp destination or the device
};

// "dir:DIR", "lp", "lp:DEST", "dev:PATH"; false with a message otherwise.
bool parse_printer_choice(const std::string& text, PrinterChoice& choice, std::string& error);
// An lp destination: letters, digits, '_', '-', '.', not starting with '-'.
bool valid_lp_destination(const std::string& dest);

class DirPrinter : public Printer {
 public:
  // dir relative to the working directory as it is now.
  DirPrinter(Clock& clock, std::string dir);
  ~DirPrinter() override;
  DirPrinter(const DirPrinter&) = delete;
  DirPrinter& operator=(const DirPrinter&) = delete;

  uint8_t status() override;
  uint8_t send(uint8_t ch) override;
  uint8_t end_job(bool user_abort) override;
  std::string reason() const override { return reason_; }

  const std::string& directory() const { return dir_; }
  const std::string& last_job_file() const { return last_file_; }

 private:
  bool usable();  // the directory exists (made if missing) and takes files
  bool open_job();
  bool flush();
  uint8_t fail(const std::string& what, int err);
  void close_job(bool keep);

  Clock& clock_;
  std::string dir_;
  int fd_ = -1;
  std::string tmp_;
  std::string stamp_;  // date and time the job began
  std::string buf_;
  bool failed_ = false;
  std::string reason_;
  std::string last_file_;
  int shutdown_slot_ = -1;
};

class LpPrinter : public Printer {
 public:
  // dest empty: lp's default destination.  program: the command that takes
  // the job (lp); status_program: the one asked afterwards whether the
  // queue prints (lpstat).
  LpPrinter(Clock& clock, std::string dest, std::string program = "lp",
            std::string status_program = "lpstat");

  uint8_t status() override { return lpt::ready; }
  uint8_t send(uint8_t ch) override;
  // Hands the job to lp; a queue that then holds it without printing
  // (stopped) is a failed print, with the request and lpstat's words as the
  // reason.
  uint8_t end_job(bool user_abort) override;
  std::string reason() const override { return reason_; }
  void set_job_title(const std::string& title) override { title_ = title; }

  // The arguments lp is run with (argv[0] included).
  std::vector<std::string> arguments() const;
  // The request id lp gave the last job it took ("office-7"); empty when
  // it named none.
  const std::string& last_request() const { return request_; }
  // How long lp may take to accept a job, and lpstat to answer after it.
  int64_t limit_us = 60'000'000;
  int64_t status_limit_us = 10'000'000;

 private:
  void check_queue();  // after lp took the job: reason_ when it does not print

  Clock& clock_;
  std::string dest_, program_, status_program_;
  std::string title_;
  std::string job_;
  bool started_ = false;  // something of this job has been sent
  std::string request_;
  std::string reason_;
};

class DevPrinter : public Printer {
 public:
  DevPrinter(Clock& clock, std::string path);
  ~DevPrinter() override;
  DevPrinter(const DevPrinter&) = delete;
  DevPrinter& operator=(const DevPrinter&) = delete;

  uint8_t status() override;
  uint8_t send(uint8_t ch) override;
  uint8_t end_job(bool user_abort) override;
  std::string reason() const override { return reason_; }

  // How long a printer that takes nothing is waited for: then a time-out.
  int64_t limit_us = 20'000'000;

 private:
  bool open_device();
  void close_device();
  uint8_t port_status();  // the device's own status, ready when it has none
  bool flush();

  Clock& clock_;
  std::string path_;
  int fd_ = -1;
  bool has_port_status_ = false;
  bool tty_ = false;
  struct Saved;
  std::unique_ptr<Saved> saved_;
  std::string buf_;
  uint8_t fault_ = 0;  // the failure of the last flush
  std::string reason_;
};

std::unique_ptr<Printer> make_printer(Clock& clock, const PrinterChoice& choice);

}  // namespace platform
