#pragma once
// The first parallel port.  The program reads a status byte as the BIOS gives
// it and sends one character at a time; a print job begins with the first
// character sent and ends when the printing routine has reported its outcome.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.hpp"

namespace platform {

// Bits of the printer status byte.
namespace lpt {
inline constexpr uint8_t timeout = 0x01;
inline constexpr uint8_t io_error = 0x08;
inline constexpr uint8_t selected = 0x10;
inline constexpr uint8_t paper_out = 0x20;
inline constexpr uint8_t ack = 0x40;
inline constexpr uint8_t not_busy = 0x80;
inline constexpr uint8_t ready = selected | not_busy;
// The bits the printing routines treat as a failure.
inline constexpr uint8_t fault_mask = timeout | io_error | paper_out;
}  // namespace lpt

class Printer {
 public:
  virtual ~Printer() = default;
  // The status byte now (opens the device if the backend needs one).
  virtual uint8_t status() = 0;
  // Print one character; the status byte after it.
  virtual uint8_t send(uint8_t ch) = 0;
  // The routine that printed is done; user_abort when F10 stopped it.  The
  // status byte of finishing the job (a spooler that failed, a file that
  // could not be completed); ready when no job was open.
  virtual uint8_t end_job(bool user_abort) = 0;
  // Why the printer is not ready or the last job failed; empty otherwise.
  virtual std::string reason() const = 0;
  // What the next job is (the screen printed, the codeplug, with the radio's
  // serial number), for a spooler's queue; ignored where nobody sees it.
  virtual void set_job_title(const std::string& title) { (void)title; }
};

// Splits a reason into two status lines of at most width characters, at a
// blank where possible.
std::vector<std::string> reason_lines(const std::string& reason, std::size_t width);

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
