// The SETUP CONFIGURATION screen: drives, the serial port of the RIB and the
// colour set, changed in a form and saved to the installation file.
#include "shell/setup_screen.hpp"

#include <charconv>
#include <string>

#include "report/help.hpp"
#include "shell/shell.hpp"
#include "state/app.hpp"
#include "state/installation_file.hpp"
#include "ui/display_texts.hpp"
#include "ui/forms.hpp"
#include "ui/ui.hpp"

namespace shell {

namespace {
// Field numbers of the form.
enum : int {
  f_disk_heading = 1,
  f_program,
  f_data,
  f_backup,
  f_port_heading,
  f_rib,
  f_modem,
  f_monitor_heading,
  f_display,
  field_count = f_display
};

constexpr const char* full_color = "FULL COLOR";
constexpr const char* monochrome = "MONOCHROME";

const ui::ChoiceList drive_letters{{{0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}, {4, "E"}}, "?", 1};
const ui::ChoiceList rib_ports{{{1, "1"}, {2, "2"}}, "?"};
const ui::ChoiceList displays{{{0, full_color}, {1, monochrome}}, "?", 1};

const ui::FieldTable<Settings>& setup_fields() {
  using namespace ui;
  using S = Settings;
  static const FieldTable<S> table = {
      {{"DISK SELECTION", 8, 2, "", display_only, true, heading_layout, 0}},
      {{"Program", 5, 4, "C", hidden, true, heading_layout, 1}},
      {{"Data Storage..........", 8, 4, " ", selectable, true, inline_layout, 1},
       bind::text<S>(&S::data_drive),
       &drive_letters,
       one_of(drive_letters)},
      {{"Backup Data Storage...", 8, 5, " ", selectable, true, inline_layout, 1},
       bind::text<S>(&S::backup_drive),
       &drive_letters,
       one_of(drive_letters)},
      {{"PORT SELECTION", 8, 8, "", display_only, true, heading_layout, 0}},
      {{"RIB...", 8, 10, " ", selectable, true, inline_layout, 3},
       bind::decimal<S>(&S::rib_port),
       &rib_ports,
       one_of(rib_ports)},
      {{"MODEM..", 20, 10, " ", display_only, true, inline_layout, 0},
       bind::decimal<S>(&S::modem_port)},
      {{"MONITOR SELECTION", 47, 2, "", display_only, true, heading_layout, 0}},
      {{"DISPLAY...", 47, 4, "          ", selectable, true, inline_layout, 3},
       bind::text<S>(&S::monitor_type),
       &displays,
       one_of(displays)},
  };
  return table;
}

const ui::msg_table messages = {"Enter Disk Drive Letter (A to E)", "",
                                "Press Up or Down Arrow Key OR", "Enter Values"};

class SetupScreen {
 public:
  explicit SetupScreen(App& app) : app_(app), u_(app.ui), form_(app.ui, setup_fields()) {}

  void run(int n);

 private:
  const std::string& value(int n) const { return form_.field(n).value; }

  void draw();
  void show_saved_status();
  void apply();
  void changed(int n);
  void reject();
  void save();
  void reload();

  App& app_;
  ui::Ui& u_;
  ui::TableForm<Settings> form_;
};

void SetupScreen::draw() {
  ui::normal_colour(u_);
  ui::window(u_, ui::win_full);
  ui::clrwin(u_);
  ui::status(u_);
  ui::message(u_);
  ui::outline(u_);
  if (value(f_display) == full_color) ui::color(u_, 14, u_.colours.background);
  show_model_header(app_);
  ui::color(u_, u_.colours.title_fg, u_.colours.background);
  ui::gotoxy(u_, 2, 2);
  ui::wrstr(u_, "VANTEXOR Area Eng. Service Software");
  ui::normal_colour(u_);
  ui::window(u_, ui::win_work);
  ui::setborder(u_);
  form_.draw_all();
  ui::funkey(u_, ui::legend::setup);
}

// Saved status lines from the file routines, or clear ones.
void SetupScreen::show_saved_status() {
  Settings& s = app_.settings;
  u_.status_line1 = s.saved_status1;
  u_.status_line2 = s.saved_status2;
  s.saved_status1.clear();
  s.saved_status2.clear();
  ui::status(u_);
}

// The form's values become the settings in force.
void SetupScreen::apply() {
  Settings& s = app_.settings;
  form_.store(s);
  s.program_drive = value(f_program);
  const bool full = value(f_display) == full_color;
  s.monitor_type = full ? full_color : monochrome;
  u_.colours = full ? full_colours : monochrome_colours;
}

// What a new value of a field does at once: the other port follows the RIB
// port and the link moves; the colours change with the display.
void SetupScreen::changed(int n) {
  if (n == f_rib) {
    form_.set_value(f_modem, value(f_rib) == "2" ? "1" : "2");
    form_.draw_value(f_rib);
    form_.draw_value(f_modem);
  }
  apply();
  if (n == f_rib) reinit_rib_port({app_.link, app_.m}, app_.settings);
  if (n == f_display) draw();
}

// A typed text that is not taken: the old value stays, and the key becomes
// Enter on the field before, which selects the same field again.
void SetupScreen::reject() {
  ui::beep(u_);
  --form_.current;
  form_.key = ui::k_enter;
}

void SetupScreen::save() {
  apply();
  save_install(app_);
  show_saved_status();
}

// Back to what the file holds, or to the defaults without a good file.
void SetupScreen::reload() {
  form_.stay();
  if (ui::exist(u_, install_file)) {
    read_install(app_);
    if (u_.io_error != 0) install_defaults(app_.settings, u_.colours);
  } else {
    install_defaults(app_.settings, u_.colours);
  }
  form_.load(app_.settings);
  reinit_rib_port({app_.link, app_.m}, app_.settings);
  draw();
  show_saved_status();
}

void SetupScreen::run(int n) {
  u_.screen_title = "SETUP CONFIGURATION";
  form_.current = f_data;
  if (!app_.settings.settings_loaded) install_defaults(app_.settings, u_.colours);
  ui::normal_colour(u_);
  u_.msg_line1.clear();
  u_.msg_line2.clear();

  if (form_.reserve(app_.m.memory, field_count, static_cast<int>(messages.size()))) {
    form_.load(app_.settings);
    form_.messages = messages;
    form_.on_change = [this](ui::Form&, int f) { changed(f); };
    form_.on_reject = [this](ui::Form&, const ui::Verdict&) { reject(); };
    u_.last_msgno = -9999;
    draw();
    show_saved_status();

    form_.no_check_keys.clear();  // a changed text is checked whatever key ended it
    form_.before_edit = [this](ui::Form&) {
      ui::prompt_line(u_);
      ui::message(u_);
      u_.menu_key = ui::k_none;
    };
    form_.after_edit = [this](ui::Form&) {
      u_.status_line1.clear();
      u_.status_line2.clear();
      ui::status(u_);
    };
    form_.on(ui::k_home, [](ui::Form& f) { f.home(); });
    form_.on(ui::k_f1, [this](ui::Form& f) {
      report::help_menu(app_, ui::legend::setup, "Color and Configuration Help", "config.hlp", 4);
      if (app_.exit_to_main)
        f.done = true;
      else
        f.draw_all();
    });
    form_.on(ui::k_f8, [this](ui::Form&) { save(); });
    form_.on(ui::k_f9, [this](ui::Form&) { reload(); });
    form_.on(ui::k_f10, [](ui::Form& f) { f.done = true; });
    form_.on(ui::k_escape, [this](ui::Form& f) {
      app_.exit_to_main = true;
      f.done = true;
    });
    form_.run();
  }
  ui::exit(u_, u_.saved_title, n);
}

}  // namespace

void setup_screen(App& app, int n) {
  SetupScreen screen(app);
  screen.run(n);
}

}  // namespace shell
