// The SETUP CONFIGURATION screen: drives, the serial port of the RIB and the
// colour set, changed in a form and saved to the installation file.
#include <charconv>
#include <string>

#include "shell/setupcfg.hpp"
#include "shell/shell.hpp"
#include "state/app.hpp"
#include "ui/disp_lib.hpp"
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

ui::fld_table fields_from(const Settings& s) {
  using namespace ui;
  auto text = [](const std::string& v) { return v.substr(0, 16); };
  return {
      {"DISK SELECTION", 8, 2, "", display_only, true, heading_layout, 0},
      {"Program", 5, 4, "C", hidden, true, heading_layout, 1},
      {"Data Storage..........", 8, 4, text(s.data_drive), selectable, true, inline_layout, 1},
      {"Backup Data Storage...", 8, 5, text(s.backup_drive), selectable, true, inline_layout, 1},
      {"PORT SELECTION", 8, 8, "", display_only, true, heading_layout, 0},
      {"RIB...", 8, 10, std::to_string(s.rib_port), selectable, true, inline_layout, 3},
      {"MODEM..", 20, 10, std::to_string(s.modem_port), display_only, true, inline_layout, 0},
      {"MONITOR SELECTION", 47, 2, "", display_only, true, heading_layout, 0},
      {"DISPLAY...", 47, 4, text(s.monitor_type), selectable, true, inline_layout, 3},
  };
}

const ui::msg_table messages = {"Enter Disk Drive Letter (A to E)", "",
                                "Press Up or Down Arrow Key OR", "Enter Values"};

class SetupScreen {
 public:
  explicit SetupScreen(App& app) : app_(app), u_(app.ui), form_(app.ui) {}

  void run(int n);

 private:
  const std::string& value(int n) const { return form_.field(n).value; }

  void build() {
    form_.fields = fields_from(app_.settings);
    form_.messages = messages;
    form_.rules.assign(field_count, {});
    for (int f : {f_data, f_backup}) form_.rules[f - 1] = {check_drive(), step_drive()};
    form_.rules[f_rib - 1] = {check_rib(), step_rib()};
    form_.rules[f_display - 1] = {check_display(), step_display()};
  }

  void draw();
  void show_saved_status();
  void apply();
  void set_ports(const char* rib, const char* modem);
  void switch_colours();
  void reject();

  ui::FieldCheck check_drive();
  ui::FieldCheck check_rib();
  ui::FieldCheck check_display();
  ui::FieldStep step_drive();
  ui::FieldStep step_rib();
  ui::FieldStep step_display();

  void save();
  void reload();

  App& app_;
  ui::Ui& u_;
  ui::Form form_;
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
  ui::funkey(u_, 27);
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
  s.program_drive = value(f_program);
  s.data_drive = value(f_data);
  s.backup_drive = value(f_backup);
  auto port = [](const std::string& text, int& out) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec == std::errc() && end == text.data() + text.size()) out = v;  // else it stays
  };
  port(value(f_rib), s.rib_port);
  port(value(f_modem), s.modem_port);
  bool full = value(f_display) == full_color;
  s.monitor_type = full ? full_color : monochrome;
  u_.colours = full ? full_colours : monochrome_colours;
}

void SetupScreen::set_ports(const char* rib, const char* modem) {
  form_.set_value(f_rib, rib);
  form_.set_value(f_modem, modem);
  form_.draw_value(f_rib);
  form_.draw_value(f_modem);
  apply();
  reinit_rib_port(app_);
}

void SetupScreen::switch_colours() {
  apply();
  draw();
}

// A typed text that is not taken: the old value stays, and the key becomes
// Enter on the field before, which selects the same field again.
void SetupScreen::reject() {
  ui::beep(u_);
  --form_.current;
  form_.key = ui::k_enter;
}

ui::FieldCheck SetupScreen::check_drive() {
  return [this](ui::Form& f, int n, const std::string& text) {
    if (text.empty() || text[0] < 'A' || text[0] > 'E') return reject();
    f.set_value(n, text);
    apply();
  };
}

ui::FieldCheck SetupScreen::check_rib() {
  return [this](ui::Form&, int, const std::string& text) {
    if (text == "1")
      set_ports("1", "2");
    else if (text == "2")
      set_ports("2", "1");
    else
      reject();
  };
}

ui::FieldCheck SetupScreen::check_display() {
  return [this](ui::Form& f, int n, const std::string& text) {
    if (text != full_color && text != monochrome) return reject();
    f.set_value(n, text);
    switch_colours();
  };
}

ui::FieldStep SetupScreen::step_drive() {
  return [this](ui::Form& f, int n, ui::key_code dir) {
    static constexpr std::string_view letters = "ABCDE";
    std::size_t i = letters.find(f.field(n).value);
    std::string next = "B";
    if (f.field(n).value.size() == 1 && i != std::string_view::npos)
      next = letters[dir == ui::k_up ? (i + 1) % 5 : (i + 4) % 5];
    f.set_value(n, next);
    f.draw_value(n);
    apply();
  };
}

ui::FieldStep SetupScreen::step_rib() {
  return [this](ui::Form& f, int n, ui::key_code) {
    if (f.field(n).value == "1")
      set_ports("2", "1");
    else
      set_ports("1", "2");
  };
}

ui::FieldStep SetupScreen::step_display() {
  return [this](ui::Form& f, int n, ui::key_code) {
    f.set_value(n, f.field(n).value == monochrome ? full_color : monochrome);
    switch_colours();
    u_.status_line1.clear();
    u_.status_line2.clear();
    ui::status(u_);
  };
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
    if (u_.io_error != 0) install_defaults(app_);
  } else {
    install_defaults(app_);
  }
  form_.fields = fields_from(app_.settings);
  reinit_rib_port(app_);
  draw();
  show_saved_status();
}

void SetupScreen::run(int n) {
  u_.screen_title = "SETUP CONFIGURATION";
  form_.current = f_data;
  if (!app_.settings.settings_loaded) install_defaults(app_);
  ui::normal_colour(u_);
  u_.msg_line1.clear();
  u_.msg_line2.clear();

  if (form_.reserve(app_.m.memory, field_count, static_cast<int>(messages.size()))) {
    build();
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
    // Help comes with the help menu; until then the key is refused.
    form_.on(ui::k_f1, [this](ui::Form&) { ui::beep(u_); });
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
