/*
 * Compares the live codeplug with the copy in app.clean and shows or removes the status note
 * accordingly.
 */
#include "state/unsaved.hpp"

#include "state/app.hpp"
#include "ui/windows.hpp"

void mark_codeplug_clean(App& app) {
  app.clean = {true, app.cp.rdb, app.cp.cur_rab, app.cp.call_alert_encode};
}

// Only the softpots are refreshed, so unsaved database edits still count as changes.
void mark_softpots_clean(App& app) { app.clean.softpots = app.cp.cur_rab; }

bool unsaved_changes(const App& app) {
  const CleanCopy& c = app.clean;
  return app.cp.codeplug_obtained && c.taken &&
         (c.rdb != app.cp.rdb || c.softpots != app.cp.cur_rab ||
          c.call_alert_encode != app.cp.call_alert_encode);
}

void show_unsaved_note(App& app) {
  ui::Ui& u = app.ui;
  const bool shown = u.status_line1 == unsaved_note;
  if (unsaved_changes(app)) {
    if (!shown && u.status_line1.empty() && u.status_line2.empty())
      ui::set_status(u, unsaved_note, "");
  } else if (shown) {
    ui::set_status(u, "", "");
  }
}
