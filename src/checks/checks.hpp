#pragma once
// checks/checks.hpp: the checks run before a codeplug is aligned, viewed or printed: block
// checksums, the tracking text, the model and software version, with their
// warning windows and the offer to reprogram damaged blocks with defaults.
#include <string_view>

#include "codeplug/state.hpp"
#include "ui/state.hpp"

struct App;

namespace codeplug {

// What the main menu is about to do with the codeplug.
inline constexpr int purpose_service = 1;
inline constexpr int purpose_view = 2;
inline constexpr int purpose_print = 3;

// Rebuilds the status flags from codeplug_image; damaged systems silently
// go out of use.
void verify_checksums(State& cp, ui::Ui& u);
// Warns about a bad tracking text and bad blocks, offers the reprogramming.
void integrity_check(App& app, int purpose);
// Writes the chosen default blocks to the radio and into codeplug_image;
// true when it failed.
bool reprogram_defaults(App& app, bool tracking_header, bool radio_config, bool korb_table);
// codeplug_image once more through unpack, then verify_checksums.
void reunpack(App& app);
// Model number against radio software version; may clear may_view.
void model_version_check(ui::Ui& u, State& cp, int purpose);

// The warning window of the checks, by number (1, 2, 4, 5, 7, 8, 10).
// Window 10 shows radio_serial, the serial number just read.  True when the
// technician answered yes to a reprogramming offer; offer = false shows the
// window as a notice only.
bool check_window(ui::Ui& u, const State& cp, int n, std::string_view radio_serial = {},
                  bool offer = true);

}  // namespace codeplug
