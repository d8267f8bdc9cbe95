/*
 * Compares the codeplug with the copy the two mark functions renew, and shows or clears the note
 * accordingly.
 */
#include "state/unsaved.hpp"

#include "ui/windows.hpp"

void mark_codeplug_clean(CleanCopy& clean, const codeplug::State& cp) {
  clean = {true, cp.rdb, cp.cur_rab, cp.call_alert_encode};
}

void mark_softpots_clean(CleanCopy& clean, const codeplug::State& cp) {
  clean.softpots = cp.cur_rab;
}

bool unsaved_changes(const codeplug::State& cp, const CleanCopy& c) {
  return cp.codeplug_obtained && c.taken &&
         (c.rdb != cp.rdb || c.softpots != cp.cur_rab ||
          c.call_alert_encode != cp.call_alert_encode);
}

void show_unsaved_note(ui::Ui& u, bool changes) {
  // The note is known by its text, so a different message on the first line is neither overwritten
  // nor cleared.
  const bool shown = u.status_line1 == unsaved_note;
  if (changes) {
    if (!shown && u.status_line1.empty() && u.status_line2.empty())
      ui::set_status(u, unsaved_note, "");
  } else if (shown) {
    ui::set_status(u, "", "");
  }
}
