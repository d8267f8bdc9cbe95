#pragma once
// platform/virtual/virtual_printer.hpp: the printer of the tests.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/printer.hpp"

namespace platform {

// The printer of the tests: every byte captured, jobs kept apart, faults on
// demand.  on_send runs after each character reaches the printer (a test
// types a key there, as the technician would while the head moves).
class VirtualPrinter : public Printer {
 public:
  explicit VirtualPrinter(Clock* clock = nullptr) : clock_(clock) {}

  uint8_t status() override;
  uint8_t send(uint8_t ch) override;
  uint8_t end_job(bool user_abort) override;
  std::string reason() const override { return reason_text; }
  void set_job_title(const std::string& title) override { next_title = title; }

  // Faults.
  bool offline = false;             // switched off: status io_error, not selected
  int not_ready_reads = 0;          // this many status reads answer offline first
  long paper_for = -1;              // characters printed before the paper runs out
  long time_out_at = -1;            // the character after this many times out once
  uint8_t end_status = lpt::ready;  // what finishing a job answers
  std::string reason_text;

  std::function<void(std::size_t sent)> on_send;

  std::string printed;                // every byte that reached the paper
  std::string job;                    // the job open now
  std::vector<std::string> jobs;      // finished jobs, in order
  std::vector<bool> aborted;          // per finished job: ended by F10
  std::string next_title;             // the title of the job to come
  std::vector<std::string> titles;    // per finished job: its title
  std::vector<int64_t> status_reads;  // Clock times of the status reads
  int refused = 0;                    // characters sent while out of paper or offline

 private:
  uint8_t now_status() const;
  Clock* clock_;
};

}  // namespace platform
