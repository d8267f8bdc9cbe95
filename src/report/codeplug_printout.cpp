#include "report/codeplug_printout.hpp"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "codeplug/models.hpp"
#include "codeplug/schema.hpp"
#include "platform/text.hpp"
#include "state/app.hpp"
#include "ui/printing.hpp"
#include "ui/screen_io.hpp"
#include "ui/windows.hpp"

namespace report {

namespace {
namespace cpm = codeplug;
namespace schema = codeplug::schema;
using platform::zero_filled;
constexpr uint8_t cr = 13, lf = 10, ff = 12;
constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Number texts of the printout.
std::string left_text(std::string s, std::size_t w) {
  if (s.size() < w) s.append(w - s.size(), ' ');
  return s;
}
std::string left(long v, std::size_t w) { return left_text(std::to_string(v), w); }

class Printout {
 public:
  explicit Printout(App& app) : a_(app), u_(app.ui), ps_(app.ui.print) {}
  void run();

 private:
  // Printing primitives.  Once the printout has ended nothing more is sent
  // and no key is read.
  void put(uint8_t c);
  void text(std::string_view s) {
    for (char c : s) put(static_cast<uint8_t>(c));
  }
  void direct(uint8_t c);
  void line_end() {
    direct(cr);
    direct(lf);
  }
  void form_feed() { direct(ff); }
  void line(std::string_view s) {
    text(s);
    line_end();
  }
  void blank() { line_end(); }
  void abort();
  bool f10_waiting();

  void heading();
  void source_block();
  void page_a(int n);
  void page_b(int n);
  // The printed lines of one section's values of system n.
  void values(int n, schema::Section section);
  void emergency_lines(int n);
  bool has(cpm::Feature f) const { return cpm::has_feature(a_.cp.model_text, f); }
  void softpot_values(const cpm::rab& v, bool short_form);

  App& a_;
  ui::Ui& u_;
  ui::PrintState& ps_;
  bool ended_ = false;
  int page_ = 0;
  bool list_pending_ = true;
  bool first_programmed_ = true, first_invalid_ = true;
};

bool Printout::f10_waiting() {
  bool f10 = false;
  while (!f10 && ui::keypressed(u_)) {
    uint8_t scan = 0;
    f10 = ui::readkey_whole(u_, &scan) == 0 && scan == platform::scan::f10;
  }
  return f10;
}

void Printout::abort() {
  ui::set_status(u_, "Aborting Print,  Plese Wait..", "");
  u_.m.present();
  ui::printer_send(u_, ff);
  ps_.printer_status = 2;
  ended_ = true;
}

void Printout::put(uint8_t c) {
  if (ended_) return;
  if (c == 0) c = ' ';
  if (ui::keypressed(u_)) {
    uint8_t scan = 0;
    if (ui::readkey_whole(u_, &scan) == 0 && scan == platform::scan::f10) {
      abort();
      return;
    }
  }
  if (ps_.printer_status != 0) {
    ended_ = true;
    return;
  }
  ps_.printer_status = ui::printer_send(u_, c);
}

// Line ends and form feeds skip the key check, but not the status: sent
// after a refused character they could answer "ready" and the print would
// carry on without it.
void Printout::direct(uint8_t c) {
  if (ended_) return;
  if (ps_.printer_status != 0) {
    ended_ = true;
    return;
  }
  ps_.printer_status = ui::printer_send(u_, c);
}

void Printout::heading() {
  ++page_;
  const platform::DateTime t = u_.m.clock.wall();
  const char* mon = month_names[(t.month >= 1 && t.month <= 12) ? t.month - 1 : 0];
  line("                  VANTEXOR AREA ENG. SERVICE SOFTWARE              Page - " +
       left(page_, 2));
  line("                  -----------------------------------" + std::string(14, ' ') +
       zero_filled(t.day, 2) + " " + mon + " " + zero_filled(t.year - 1900, 2));
  line(std::string(67, ' ') + zero_filled(t.hour, 2) + ":" + zero_filled(t.minute, 2));
  blank();
  line("                           CODEPLUG PRINTOUT");
  line("                           -----------------");
  blank();
  blank();
  line("Product....................................... " + a_.family_name);
  line("Model Number.................................. " + a_.cp.model_text);
  line("Serial Number................................. " +
       (a_.cp.from_disk ? a_.cp.codeplug_serial : a_.cp.serial_text));
  const std::string& v = a_.cp.radio_sw_version;
  if (!a_.cp.from_disk && (v == " 1.0 " || v == " 2.0 " || v == "P2.0 ")) {
    line("Radio Software Version Number................. " + v.substr(v.find_first_not_of(' ')));
  } else {
    line("Radio Software Version Number................. ??");
  }
}

void Printout::source_block() {
  line(std::string("Codeplug obtained from........................ ") +
       (a_.cp.from_disk ? "Disk" : "Radio"));
  if (a_.cp.from_disk) line("Disk File Name................................ " + a_.cp.archive_name);
  line("Number of Potential Systems................... " + left(potential_systems(a_.cp), 1));
  // Entry 2 of the model with the call-alert-encode flag is no position.
  const int subfleets = potential_subfleets(a_.cp) - (has(cpm::Feature::call_alert_enc) ? 1 : 0);
  line("Number of Potential Subfleets Per System...... " + left(subfleets, 1));
  if (!list_pending_) return;
  for (int pass = 0; pass < 2; ++pass) {
    const bool in_use = pass == 0;
    for (int n = 1; n <= 6; ++n) {
      if (((a_.cp.invalid_systems >> (n - 1)) & 1) == (in_use ? 1 : 0)) continue;
      bool& first = in_use ? first_programmed_ : first_invalid_;
      const char* label = !first   ? "                                               system #"
                          : in_use ? "Number of Programmed Systems.................. system #"
                                   : "Invalid Systems............................... system #";
      first = false;
      line(label + std::to_string(n));
    }
  }
  blank();
  list_pending_ = false;
}

void Printout::values(int n, schema::Section section) {
  const schema::SysRef v{&a_.cp, n};
  for (const schema::Row* row : schema::printout_rows(section))
    for (const std::string& l : row->print_lines(v)) line(l);
}

void Printout::emergency_lines(int n) {
  if (!has(cpm::Feature::emergency_screen)) {
    blank();
    line("This model does not support EMERGENCY OPTIONS");
    line("---------------------------------------------");
    blank();
    blank();
    blank();
    return;
  }
  values(n, schema::Section::emergency);
}

void Printout::softpot_values(const cpm::rab& v, bool short_form) {
  for (int n = 1; n <= 4; ++n)
    line("VCO Bandsplit #" + std::to_string(n) + " Attenuation....... " + left(v.vco[n], 3));
  line("Phase Attenuation.................. " + left(v.phase, 3));
  line("Volume Attenuation................. " + left(v.volume, 3));
  if (short_form) {
    line("TX DATA Attenuation................ " + left(v.tx_data, 3));
  } else {
    line("TX DTMF Attenuation................ " + left(v.tx_dtmf, 3));
    line("TX Highspeed Attenuation........... " + left(v.tx_hispeed, 3));
    line("TX Connect Tone Attenuation........ " + left(v.tx_connect, 3));
  }
}

void Printout::page_a(int n) {
  const cpm::sys_rec& r = a_.cp.rdb[n];
  form_feed();
  heading();
  source_block();
  blank();
  line("-----------------");
  line("TRUNKED SYSTEM #" + std::to_string(r.system_no));
  line("-----------------");
  blank();
  blank();
  line("GENERAL SYSTEM FEATURES");
  line("-----------------------");
  blank();
  values(n, schema::Section::general);
}

void Printout::page_b(int n) {
  form_feed();
  heading();
  blank();
  line("FAILSOFT OPTIONS");
  line("----------------");
  blank();
  values(n, schema::Section::failsoft);
  blank();
  line("SUBFLEET LISTS");
  line("--------------");
  blank();
  line("SUBFLEET SWITCH                 SUBFLEET NUMBER");
  line("---------------                 ---------------");
  blank();
  values(n, schema::Section::subfleets);
  blank();
  line("EMERGENCY OPTIONS");
  line("-----------------");
  blank();
  emergency_lines(n);
}

void Printout::run() {
  ui::funkey(u_, ui::legend::notice);
  ui::title_print_job(u_, a_.family_name + " codeplug",
                      a_.cp.from_disk ? a_.cp.codeplug_serial : a_.cp.serial_text);
  if (ui::print_start(u_)) {
    bool printed_system = false;
    for (int n = 1; n <= 6 && !ended_; ++n) {
      if (f10_waiting()) {
        abort();
        break;
      }
      if ((a_.cp.invalid_systems >> (n - 1)) & 1) continue;
      page_a(n);
      page_b(n);
      printed_system = true;
    }
    form_feed();
    heading();
    if (!printed_system) source_block();
    blank();
    const bool short_form =
        has(cpm::Feature::tx_data_apart) && a_.cp.radio_sw_version == cpm::kelvaro_v1;
    line("CURRENT SOFTPOT ALIGNMENT VALUES");
    line("--------------------------------");
    softpot_values(a_.cp.cur_rab, short_form);
    blank();
    line("SOFTPOT ALIGNMENT VALUES IN CODEPLUG (ORIGINAL VALUES)");
    line("------------------------------------------------------");
    softpot_values(a_.cp.orig_rab, short_form);
    form_feed();
  }
  ui::print_end(u_, ui::legend::main_menu);
}
}  // namespace

int potential_systems(const codeplug::State& cp) {
  if (const cpm::Model* m = cpm::find_model(cp.model_text)) return m->systems;
  // A model we do not know was decoded as the model it most likely is.
  return cpm::stand_in_model(cp.radio_sw_version).systems;
}

int potential_subfleets(const codeplug::State& cp) {
  return schema::switch_positions(cpm::find_model(cp.model_text));
}

void print_codeplug(App& app) { Printout(app).run(); }

}  // namespace report
