#pragma once
// state/unsaved.hpp: edits that are neither saved nor programmed.  What the
// technician can change (the radio database, the softpot values, the
// call-alert-encode flag) is compared with a copy taken when the codeplug
// came in from the radio or a file, or last went out to a file or the radio;
// so an edit undone by hand is no change, and no screen has to report its
// edits.
#include "codeplug/state.hpp"
#include "ui/state.hpp"

struct CleanCopy {
  bool taken = false;
  codeplug::Rdb rdb;
  codeplug::rab softpots;
  int call_alert_encode = 0;
};

inline constexpr const char* unsaved_note = "Changes not saved or programmed.";

// The codeplug in memory is what was just read, loaded, saved or programmed.
void mark_codeplug_clean(CleanCopy& clean, const codeplug::State& cp);
// Program Softpots put the softpot values into the radio.
void mark_softpots_clean(CleanCopy& clean, const codeplug::State& cp);
// A codeplug is in memory with changes since.
bool unsaved_changes(const codeplug::State& cp, const CleanCopy& clean);
// The note on the status lines when there are such changes (unsaved_changes) and the
// lines are free; taken away again once they are gone.
void show_unsaved_note(ui::Ui& u, bool changes);
