// The title screen, shown once after start-up.
#include <functional>
#include <string>

#include "shell/shell.hpp"
#include "state/app.hpp"
#include "ui/ui.hpp"

namespace shell {

namespace {
// s may be at most 80 characters long, as the subtraction is unsigned. The 42-character service
// title gets (80 - 42) / 2 = 19 spaces.
void centred_ln(ui::Ui& u, std::string_view s) {
  for (std::size_t i = 0; i < (80 - s.size()) / 2; ++i) ui::wrstr(u, " ");
  ui::wrln(u, s);
}
}  // namespace

void title_screen(App& app, const std::function<void()>& before_key) {
  ui::Ui& u = app.ui;
  ui::window(u, ui::win_full);
  const std::string blank(1, ' ');
  ui::wrln(u, "  ");
  // The loop bounds are screen rows: the line above is row 1, so the name below lands on row 9.
  for (int r = 2; r <= 8; ++r) ui::wrln(u, blank);
  ui::wrln(u, "                                  VANTEXOR INC.");
  for (int r = 10; r <= 16; ++r) ui::wrln(u, blank);
  centred_ln(u, "VANTEXOR AREA ENGINEERING SERVICE SOFTWARE");
  ui::wrln(u, blank);
  centred_ln(u, "for the KVR-350 and KVR-350S PRODUCTS FAMILY");
  ui::wrln(u, std::string(68, ' '));
  ui::wrstr(u, "                VERSION ");
  ui::wrstr(u, app.sw_version);
  ui::wrstr(u, std::string(22, ' '));
  ui::wrstr(u, app.sw_date);
  ui::wrln(u, std::string(5, ' '));
  ui::wrln(u, std::string(72, ' '));
  ui::wrln(u, "                            Press Any Key To Continue                    ");
  ui::wrln(u, std::string(72, ' '));
  // The clear has to come before before_key, not after it, or keys typed during that work would be
  // lost to the read below.
  ui::bufclear(u);
  // Keys typed while this works wait for the title's read.
  if (before_key) before_key();
  ui::readkey_whole(u);
  ui::clrwin(u);
  app.family_name = "KVR-350/S";
}

}  // namespace shell
