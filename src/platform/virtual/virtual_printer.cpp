/*
 * Captures accepted bytes in printed, which runs on across jobs, and in job, which end_job files
 * and empties, while the status answers follow from the fault fields and the count printed.
 */
#include "platform/virtual/virtual_printer.hpp"

namespace platform {

uint8_t VirtualPrinter::now_status() const {
  if (offline) return lpt::io_error | lpt::not_busy;
  if (paper_for >= 0 && static_cast<long>(printed.size()) >= paper_for)
    return lpt::paper_out | lpt::io_error | lpt::selected | lpt::not_busy;
  return lpt::ready;
}

uint8_t VirtualPrinter::status() {
  if (clock_) status_reads.push_back(clock_->now_us());
  // Only status reads use these up; send goes by now_status and ignores them.
  if (not_ready_reads > 0) {
    --not_ready_reads;
    return lpt::io_error | lpt::not_busy;
  }
  return now_status();
}

uint8_t VirtualPrinter::send(uint8_t ch) {
  uint8_t s = now_status();
  if (time_out_at >= 0 && static_cast<long>(printed.size()) == time_out_at) {
    time_out_at = -1;
    s = lpt::timeout | lpt::selected;
  }
  if (s & lpt::fault_mask) {
    ++refused;
    return s;
  }
  printed.push_back(static_cast<char>(ch));
  job.push_back(static_cast<char>(ch));
  if (on_send) on_send(printed.size());
  return lpt::ready;
}

uint8_t VirtualPrinter::end_job(bool user_abort) {
  // An empty job leaves no record, so jobs, aborted and titles grow together and share one index.
  if (job.empty()) return lpt::ready;
  jobs.push_back(job);
  aborted.push_back(user_abort);
  titles.push_back(next_title);
  job.clear();
  return end_status;
}

}  // namespace platform
