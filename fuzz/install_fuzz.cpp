// Arbitrary bytes as the installation file: a read either fails with a read
// error and changes no setting, or gives settings in the file's ranges that
// are saved and read back as they are.
#include <string>

#include "fuzz_pc.hpp"
#include "fuzz_target.hpp"
#include "state/installation_file.hpp"

namespace {

struct Snapshot {
  shell::Settings s;
  ui::Colours c;
  explicit Snapshot(const App& a) : s(a.settings), c(a.ui.colours) {}
  bool same_file_values(const Snapshot& o) const {
    return s.install_tag == o.s.install_tag && s.program_drive == o.s.program_drive &&
           s.data_drive == o.s.data_drive && s.backup_drive == o.s.backup_drive &&
           s.rib_port == o.s.rib_port && s.modem_port == o.s.modem_port &&
           s.monitor_type == o.s.monitor_type && c == o.c;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static FuzzPc pc;
  App& app = pc.app;
  pc.write_file(shell::install_file, data, size);

  shell::install_defaults(app.settings, app.ui.colours);
  app.settings.install_tag = 4242;  // no default holds it: a changed setting shows
  app.settings.saved_status1 = app.settings.saved_status2 = "old";
  const Snapshot before(app);
  shell::read_install(app);

  if (app.ui.io_error != 0) {
    const Snapshot after(app);
    fuzz_require(after.same_file_values(before));
    fuzz_require(app.ui.status_line1 == "Error reading install file.");
    fuzz_require(!app.ui.status_line2.empty());
    fuzz_require(app.settings.saved_status1 == app.ui.status_line1);
    fuzz_require(app.settings.saved_status2 == app.ui.status_line2);
    return 0;
  }

  const shell::Settings& s = app.settings;
  const ui::Colours& c = app.ui.colours;
  for (int fg :
       {c.status_fg, c.frame_fg, c.normal_fg, c.title_fg, c.message_fg, c.value_fg, c.popup_fg})
    fuzz_require(fg <= 31);
  fuzz_require(c.background <= 7);
  for (const std::string* d : {&s.program_drive, &s.data_drive, &s.backup_drive})
    fuzz_require(d->size() == 1);
  for (int v : {s.install_tag, s.rib_port, s.modem_port}) fuzz_require(v >= -32767 && v <= 32767);
  const bool full = c.normal_fg == 14 && c.title_fg == 11 && c.background == 1;
  fuzz_require(s.monitor_type == (full ? "FULL COLOR" : "MONOCHROME"));
  fuzz_require(s.settings_loaded);
  fuzz_require(s.saved_status1.empty() && s.saved_status2.empty());

  // What was read is saved and read back unchanged.
  const Snapshot read(app);
  shell::save_install(app);
  fuzz_require(app.ui.io_error == 0);
  shell::install_defaults(app.settings, app.ui.colours);
  shell::read_install(app);
  fuzz_require(app.ui.io_error == 0);
  fuzz_require(Snapshot(app).same_file_values(read));
  return 0;
}
