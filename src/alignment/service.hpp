#pragma once
// The Service menu: the alignment screens, Program Softpots and help.
#include <string>

#include "state/app.hpp"

namespace alignment {

void service(App& app);

// Program Softpots (F8 of the Service menu, after the serial number check).
void program_softpots(App& app);

// The window shown when the attached radio is not the one read.
void cannot_program_window(ui::Ui& u);

}  // namespace alignment
