// Reading the codeplug from the radio: the identity reads with their
// warnings, the eight blocks with the block counter and the progress scale,
// and the unpacking into the radio database.
#include "transfer/codeplug_read.hpp"

#include <algorithm>
#include <string>

#include "codeplug/checksum.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/workimg.hpp"
#include "platform/cp437.hpp"
#include "radio/bus_error_texts.hpp"
#include "radio/radio_commands.hpp"
#include "state/model_header.hpp"
#include "state/radio_model.hpp"
#include "state/unsaved.hpp"
#include "transfer/block_read.hpp"
#include "transfer/passes.hpp"
#include "ui/scale.hpp"
#include "ui/ui.hpp"

namespace transfer {

namespace {

const std::string blank_model(12, ' ');

// The read with its texts, block counter and scale on the screen.
int read_blocks(App& app, codeplug::Image& work, bool confirm_all = false) {
  ui::Ui& u = app.ui;
  PassHooks h;
  h.before = [&](Stage, int block, int blocks) {
    if (block == 1) {
      ui::gotoxy(u, 23, 8);
      ui::wrstr(u, "Reading Codeplug Block     of    .");
      ui::gotoxy(u, 53, 8);
      ui::wrstr(u, ui::encint(blocks, 2, ' '));
    }
    ui::gotoxy(u, 47, 8);
    ui::wrstr(u, ui::encint(block, 2, ' '));
    app.m.present();  // the counter and the scale move while the bus works
  };
  h.done = [&u](Stage, int block, int blocks) { ui::scale_step(u, block, blocks); };
  ui::scale_init(u);
  ui::gotoxy(u, 23, 8);
  ui::wrstr(u, "Preparing to Read Codeplug...    ");
  return read_codeplug_blocks({app.link, app.m}, app.cp, work, h, confirm_all);
}

// The read itself, on its own screen; the outcome is codeplug_obtained.
void read_codeplug_screen(App& app, int legend, codeplug::Image& work) {
  ui::Ui& u = app.ui;
  codeplug::State& cp = app.cp;
  cp.codeplug_obtained = false;
  const long retries = app.link.retries;
  std::string saved;
  ui::enter(u, saved, ":READ RADIO", ui::legend::notice);
  ui::gotoxy(u, 30, 2);
  ui::wrstr(u, "READ RADIO CODEPLUG");
  ui::gotoxy(u, 30, 3);
  ui::wrstr(u, platform::cp437::run(19, platform::cp437::line_h));
  set_message(u, "Reading Codeplug ....", "Please wait..");

  int result = read_blocks(app, work);
  int damage = 0;
  if (result == 0) {
    codeplug::unpack(cp, work);
    damage = codeplug::read_damage(cp, work);
    if (damage != 0) {
      // A noisy line can spoil a block whose frame still looked right: one
      // more read, every block confirmed, before the codeplug is judged.
      work.fill(0xFF);
      result = read_blocks(app, work, true);
      if (result == 0) {
        codeplug::unpack(cp, work);
        damage = codeplug::read_damage(cp, work);
      }
    }
  }
  if (result != 0) {
    set_message(u, "", "");
    radio::show_bus_error(app.link, result);
    ui::normal_colour(u);
    cp.model_text = blank_model;
    show_model_header(app);
  } else {
    cp.codeplug_obtained = true;
    cp.from_disk = false;
    cp.read_damage = damage;
  }
  set_message(u, "", "");

  if (cp.codeplug_obtained) {
    cp.codeplug_image = work;
    mark_codeplug_clean(app.clean, app.cp);
    cp.radio_copy = codeplug::State::RadioCopy{work, cp.serial_text, app.link.memory_writes};
    set_status(u, "Codeplug Read Complete", radio::retries_note(app.link, retries));
    ui::gotoxy(u, 23, 8);
    ui::wrstr(u, "      Codeplug Data downloaded.    ");
  } else {
    set_status(u, "Codeplug Read Failed", "");
  }
  store::Event e = radio_event(app.cp, store::EventKind::read,
                               !cp.codeplug_obtained ? "Codeplug Read Failed"
                               : damage != 0         ? "read, a block checksum failing"
                                                     : "read");
  if (cp.codeplug_obtained) e.after = work;
  app.recorder.record(std::move(e));
  ui::delay(u, 2000);
  set_status(u, "", "");
  ui::exit(u, saved, legend);
  show_record_failure(app.recorder, app.ui);
}

// A failed identity read: its window, and nothing more is read.
bool identity_failed(ui::Ui& u, radio::Link& link) {
  set_status(u, "", "");
  ui::funkey(u, ui::legend::error_window);
  radio::show_bus_error(link, link.radio_result);
  ui::normal_colour(u);
  return false;
}

// Serial number, model number and software version, with the warnings of
// an unknown model and an unsupported version (the read goes on after
// them); false after a failed read.  A text is taken only from a read that
// succeeded: a failed one leaves whatever a broken reply put in the buffer.
bool read_identity(App& app) {
  ui::Ui& u = app.ui;
  codeplug::State& cp = app.cp;
  const radio::Radio r{app.link, app.m};

  // Radio after radio on one port: a noisy read of the last one is not this one's.
  radio::begin_radio(app.link);
  const std::string serial = radio::read_serial(r);
  if (app.link.radio_result != 0) return identity_failed(u, app.link);
  cp.serial_text = serial;

  const std::string model = radio::read_model(r);
  if (app.link.radio_result != 0) return identity_failed(u, app.link);
  cp.model_text = model;
  show_model_header(app);
  if (!codeplug::find_model(cp.model_text)) ui::warning_window(u, 2);

  const std::string version = radio::read_radio_sw_version(r);
  if (app.link.radio_result != 0) {
    radio::show_bus_error(app.link, app.link.radio_result);
    set_status(u, "", "");
    cp.model_text = blank_model;
    show_model_header(app);
    return false;
  }
  cp.radio_sw_version = version;
  if (!codeplug::supported_version(version)) ui::warning_window(u, 3, version);
  return true;
}

}  // namespace

int read_codeplug_blocks(radio::Radio r, const codeplug::State& cp, codeplug::Image& work,
                         const PassHooks& hooks, bool confirm_all) {
  r.link.radio_result = 0;
  const int size = cp.read_block_size > 0 && cp.read_block_size <= 64 ? cp.read_block_size : 64;

  if (hooks.begin) hooks.begin(Stage::reading);
  if (const int code = radio::prepare_radio(r); code != 0) return code;
  if (const int code = read_image_blocks(r, work, radio::codeplug_size(), size, Stage::reading,
                                         hooks, confirm_all);
      code != 0)
    return code;
  // A failed close is the read's failure too.
  return radio::finish_radio(r);
}

void read_radio_codeplug(App& app, int legend) {
  ui::Ui& u = app.ui;
  codeplug::State& cp = app.cp;
  cp.model_text = blank_model;
  show_model_header(app);
  ui::window(u, ui::win_work);  // the header leaves the whole screen selected
  cp.codeplug_obtained = false;

  codeplug::WorkingImage work(app.m.memory);
  if (!work) {
    ui::wrstr(u, "Could not be Allocated ");
    return;
  }
  work->fill(0xFF);
  u.status_line2.clear();
  ui::status(u);

  ui::funkey(u, ui::legend::notice);
  set_message(u, "", "");
  set_status(u, "Reading inventory numbers...", "Please Wait.");
  app.m.present();  // the bus takes seconds and waits without showing

  if (read_identity(app)) {
    set_status(u, "", "");
    read_codeplug_screen(app, ui::legend::reading_radio, *work);
  }

  set_message(u, "Press Function Key F1-F10 to Select", "");
  ui::funkey(u, legend);
}

}  // namespace transfer
