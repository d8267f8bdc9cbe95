#pragma once
// shell/shell.hpp: the program shell: start-up, the main menu and exit, the legend file, the
// title screen and the read-first gate.
#include <functional>
#include <string_view>

#include "codeplug/state.hpp"
#include "platform/disk.hpp"
#include "state/model_header.hpp"
#include "ui/state.hpp"

struct App;

namespace shell {

int run_program(App& app);  // runs the whole program; the exit status
void confirm_exit(ui::Ui& u, bool changes);

void load_legends(ui::Ui& u, platform::Disk& disk);
// Fills the head line and the legends from the text of a legend file; the
// number of its lines taken.
int read_legend_text(ui::Ui& u, std::string_view text);
// before_key runs once the title is up, before it waits for a key (keys typed meanwhile are
// taken by that wait).
void title_screen(App& app, const std::function<void()>& before_key = {});
// True (blocked) when no codeplug is in memory, after the warning; n is the
// legend set to show again.
[[nodiscard]] bool read_first(ui::Ui& u, const codeplug::State& cp, int n);

// After the Get/Save/Program menu returns: a codeplug in memory has its
// model header redrawn and its checksums verified again.
void recheck_codeplug(App& app);

}  // namespace shell
