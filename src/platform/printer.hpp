#pragma once
// The first parallel port.  The program reads a status byte as the BIOS gives
// it and sends one character at a time; a print job begins with the first
// character sent and ends when the printing routine has reported its outcome.
#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace platform
