#include "report/rdb_dump.hpp"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "state/app.hpp"
#include "codeplug/models.hpp"
#include "ui/prntscrn.hpp"
#include "ui/screen_io.hpp"
#include "ui/windows.hpp"

namespace report {

namespace {
namespace cpm = codeplug;
constexpr uint8_t cr = 13, lf = 10, ff = 12;
constexpr const char* month_names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Number texts of the printout.
std::string left_text(std::string s, std::size_t w) {
  if (s.size() < w) s.append(w - s.size(), ' ');
  return s;
}
std::string left(long v, std::size_t w) { return left_text(std::to_string(v), w); }
std::string hex(long v, int w) {
  char b[32];
  std::snprintf(b, sizeof b, "%0*lX", w, static_cast<unsigned long>(v < 0 ? 0 : v));
  return b;
}
std::string zero_filled(long v, int w) {
  long m = 1;
  for (int i = 0; i < w; ++i) m *= 10;
  char b[32];
  std::snprintf(b, sizeof b, "%0*ld", w, (v < 0 ? -v : v) % m);
  return b;
}
// A channel as its frequency in MHz: 25 kHz steps from 851.0125 on the
// standard raster, from 851.0000 on the splinter one.
std::string frequency(int channel, bool splinter) {
  long tenth_khz = (splinter ? 8510000L : 8510125L) + 250L * channel;
  char b[32];
  std::snprintf(b, sizeof b, "%ld.%04ld", tenth_khz / 10000, tenth_khz % 10000);
  return left_text(b, 14);
}
std::string size_letter(int code) {
  return (code >= 0 && code <= 16) ? std::string(1, static_cast<char>('A' + code)) : "?";
}

bool is(const App& a, std::string_view model) { return a.cp.model_text == model; }
bool dunmesh(const App& a) { return is(a, cpm::r40tne) || is(a, cpm::r40tse); }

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
  void page_a(const cpm::sys_rec& r);
  void page_b(const cpm::sys_rec& r);
  void general_lines(const cpm::sys_rec& r);
  void failsoft_lines(const cpm::sys_rec& r);
  void subfleet_lines(const cpm::sys_rec& r);
  void emergency_lines(const cpm::sys_rec& r);
  void softpot_values(const cpm::rab& v, bool short_form);

  App& a_;
  ui::Ui& u_;
  ui::PrintState& ps_;
  bool ended_ = false;
  int page_ = 0;
  // True until source_block has printed the lists of programmed and invalid systems, so they
  // appear once however many system pages follow.
  bool list_pending_ = true;
  // Each list carries its caption on its first line only; these tell source_block whether that
  // line is still to come.
  bool first_programmed_ = true, first_invalid_ = true;
};

// Takes waiting keys until F10 turns up or none are left, so other keys typed during the print are
// dropped. A function key reads as character 0 and is told apart by its scan code, hence both
// tests.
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
  // Sent straight to the printer rather than through direct, which would hold the form feed back
  // if the last status was not 0.
  ui::printer_send(u_, ff);
  ps_.printer_status = 2;
  ended_ = true;
}

void Printout::put(uint8_t c) {
  if (ended_) return;
  // A zero byte in a codeplug text prints as a space, so the columns after it keep their place.
  if (c == 0) c = ' ';
  // At most one key is taken for each character printed, and any key but F10 is lost while the
  // character still goes out.
  if (ui::keypressed(u_)) {
    uint8_t scan = 0;
    if (ui::readkey_whole(u_, &scan) == 0 && scan == platform::scan::f10) {
      abort();
      return;
    }
  }
  // The status tested here was left by the previous byte, so a failure shows up one byte late: the
  // byte that failed sets it, and the next one ends the printout.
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
  // A month outside 1 to 12 falls back to "Jan" instead of reading past the table.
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
  // The version is stated only for a codeplug read from the radio, and only when it equals one of
  // these five-character texts exactly, spaces included. The leading space is then removed: " 1.0
  // " prints as "1.0 ", and "P2.0 " prints unchanged.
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
  line("Number of Potential Systems................... " + left(potential_systems(a_), 1));
  const int subfleets = potential_subfleets(a_) - (is(a_, cpm::r40tsh) ? 1 : 0);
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

void Printout::general_lines(const cpm::sys_rec& r) {
  const bool splinter = r.channel_type == 1;
  line("System ID.......................... " + hex(r.system_id, 4));
  line("Size Code.......................... " + size_letter(r.size_code));
  line("Fleet ID........................... " + hex(r.fleet_id, 3));
  line("Individual ID...................... " + hex(r.indiv_id, 3));
  std::string univ = r.univ_system == 0 ? "Current System"
                     : (r.univ_system >= 1 && r.univ_system <= 6)
                         ? "System #" + std::to_string(r.univ_system)
                         : "Invalid";
  line("Universal ID....................... " + univ);
  line("Call Alert ID ..................... " + zero_filled(r.call_alert_id, 6));
  if (r.talk_permit == 2) line("Talk permit........................ Silent");
  if (r.talk_permit == 1) line("Talk Permit........................ Tone");
  line(std::string("Channel Type....................... ") + (splinter ? "Splinter" : "Standard"));
  const char* trunking = "???????";
  if (r.trunking_type == 1 && r.ptt_id == 0) trunking = "Message";
  if (r.trunking_type == 2 && r.ptt_id == 0) trunking = "Transmission";
  if (r.trunking_type == 1 && r.ptt_id == 1) trunking = "PTT ID";
  line(std::string("Trunking Type...................... ") + trunking);
  line("Maximum Number of System Channels.. " + left(r.max_channels, 3));
  line("Timeout Timer (seconds)............ " + left(r.timeout_timer, 4));
  static constexpr const char* tones[] = {"0(105.88 HZ)", "1( 76.60 HZ)", "2( 83.72 HZ)",
                                          "3( 90.00 HZ)", "4( 97.30 HZ)", "5(116.13 HZ)",
                                          "6(128.57 HZ)", "7(138.46 HZ)"};
  line(std::string("Connect Tone....................... ") + tones[r.connect_tone & 7]);
  if (is(a_, cpm::r40tsh) || is(a_, cpm::r40tse) || is(a_, cpm::r40tnr)) {
    const char* phone = r.phone == 0 ? "Disabled" : r.phone == 1 ? "Enabled" : "invalid";
    line(std::string("Phone.............................. ") + phone);
  }
  const char* alert = "??";
  if (is(a_, cpm::r40tsh)) {
    static constexpr const char* tsh[] = {"No Call Alert", "Decode only", "Encode only",
                                          "Encode & Decode"};
    if (r.call_alert <= 3) alert = tsh[r.call_alert];
  } else if (r.call_alert == 1) {
    alert = "Decode only";
  } else if (r.call_alert == 0) {
    alert = "No Call Alert";
  }
  line(std::string("Call Alert Status.................. ") + alert);
  for (int n = 1; n <= 4; ++n)
    line("Control Channel #" + std::to_string(n) + " (MHZ)........... " +
         frequency(r.control_chan[n], splinter));
  switch (r.fast_access) {
    case 2:
      line("Fast Access........................ Forced");
      break;
    case 3:
      line("Fast Access........................ Init_RX");
      break;
    case 1:
      line("Fast Access........................ Disabled");
      break;
    default:
      line("Fast Access........................ ????????");
      break;
  }
  if (dunmesh(a_)) {
    line(r.dyn_regroup == 1 ? "Dynamic Regrouping................. Enabled"
                            : "Dynamic Regrouping................. Disabled");
  }
}

void Printout::failsoft_lines(const cpm::sys_rec& r) {
  const bool splinter = r.channel_type == 1;
  const char* type = "???????????";
  if (r.failsoft_type == 0) type = "None";
  if (r.failsoft_type == 1) type = "By Fleet";
  if (r.failsoft_type == 2 && dunmesh(a_)) type = "By Subfleet";
  line(std::string("Failsoft Type............................... ") + type);
  if (r.failsoft_type == 1)
    line("Failsoft Channel(MHZ)....................... " + frequency(r.failsoft_chan, splinter));
  if (r.failsoft_type == 2 && dunmesh(a_)) {
    for (int i = 1; i <= 6; ++i) {
      std::string label = std::string("Failsoft Subfleet Channel ") +
                          static_cast<char>('A' + i - 1) + "(MHZ)............ ";
      const int ch = r.failsoft_sub_chan[i];
      line(label + (ch == cpm::disabled ? std::string("Disabled") : frequency(ch, splinter)));
    }
  }
}

void Printout::subfleet_lines(const cpm::sys_rec& r) {
  struct Position {
    const char* label;
    int index;
  };
  static constexpr Position six[] = {{"Subfleet A", 1}, {"Subfleet B", 2}, {"Subfleet C", 3},
                                     {"Subfleet D", 4}, {"Subfleet E", 5}, {"Subfleet F", 6}};
  static constexpr Position three[] = {{"Subfleet A", 3}, {"Subfleet B", 1}, {"Subfleet C", 2}};
  static constexpr Position two[] = {{"Subfleet A", 3}, {"Subfleet B", 1}};
  static constexpr Position one[] = {{"Subfleet Number is", 1}};
  std::span<const Position> positions(six);  // also a model we do not know
  if (is(a_, cpm::r40tng) || is(a_, cpm::r40tnr)) positions = three;
  if (is(a_, cpm::r40tsh)) positions = two;
  const bool lg = is(a_, cpm::r40tlg);
  if (lg) positions = one;
  for (const Position& p : positions) {
    const int v = r.subfleet[p.index];
    std::string value;
    if (v == 0) {
      value = "......................... Fleetwide";
    } else if (v == cpm::disabled) {
      value = dunmesh(a_) && r.dyn_regroup == 1 ? "......................... Dynamic Position"
                                                : "......................... Disabled";
    } else {
      value = std::string(lg ? ".................... " : "......................... ") +
              (v == cpm::not_valid ? std::string("??") : left(v, 3));
    }
    line(p.label + value);
  }
}

void Printout::emergency_lines(const cpm::sys_rec& r) {
  if (!dunmesh(a_)) {
    blank();
    line("This model does not support EMERGENCY OPTIONS");
    line("---------------------------------------------");
    blank();
    blank();
    blank();
    return;
  }
  if (r.emg_call != 1 && r.emg_alarm != 1) {
    line("Emergency Type..................... None");
    return;
  }
  line(r.emg_tactical == 1 ? "Emergency Type..................... Tact"
                           : "Emergency Type..................... Nontactical");
  line(r.emg_console_ack == 1 ? "Emergency Console Ack Reqd......... Yes"
                              : "Emergency Console Ack Reqd......... No");
  line(r.emg_call == 1 ? "Emergency Call..................... Enabled"
                       : "Emergency Call..................... Disabled");
  if (r.emg_alarm == 1) {
    line(r.emg_alarm_silent == 1 ? "Emergency Alarm.................... Silent"
                                 : "Emergency Alarm.................... Non_Silent");
  } else {
    line("Emergency Alarm.................... Disabled");
  }
  if (r.emg_ptt_id == 1 && r.trunking_type == 1) line("Emergency PTT ID................... Yes");
  if (r.emg_ptt_id == 0 && (r.trunking_type == 1 || r.trunking_type == 2))
    line("Emergency PTT ID................... No");
  if (r.emg_ptt_id == 1 && r.trunking_type == 2) line("Emergency PTT ID................... ??");
  if (r.emg_retries > 9) {
    line("Emergency Retry Counter............ ????");
  } else if (r.emg_retries == 0) {
    line("Emergency Retry Counter............ Unlimited");
  } else {
    line("Emergency Retry Counter............ " + left(r.emg_retries, 4));
  }
  if (r.emg_subfleet == 0) {
    line("Emergency Default Subfleet......... Fleetwide");
  } else if (r.emg_subfleet > 15) {
    line("Emergency Default Subfleet......... ???");
  } else {
    line("Emergency Default Subfleet......... " + hex(r.emg_subfleet, 3));
  }
  line("Emergency Default Size Code........ " + size_letter(r.emg_size_code));
  line("Emergency Default Fleet............ " + hex(r.emg_fleet_id, 3));
  line("Emergency Default Indiv ID......... " + hex(r.emg_indiv_id, 3));
}

void Printout::softpot_values(const cpm::rab& v, bool short_form) {
  // The bandsplit values are indexed from 1, matching the number printed.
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

void Printout::page_a(const cpm::sys_rec& r) {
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
  general_lines(r);
}

void Printout::page_b(const cpm::sys_rec& r) {
  form_feed();
  heading();
  blank();
  line("FAILSOFT OPTIONS");
  line("----------------");
  blank();
  failsoft_lines(r);
  blank();
  line("SUBFLEET LISTS");
  line("--------------");
  blank();
  line("SUBFLEET SWITCH                 SUBFLEET NUMBER");
  line("---------------                 ---------------");
  blank();
  subfleet_lines(r);
  blank();
  line("EMERGENCY OPTIONS");
  line("-----------------");
  blank();
  emergency_lines(r);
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
      page_a(a_.cp.rdb[n]);
      page_b(a_.cp.rdb[n]);
      printed_system = true;
    }
    form_feed();
    heading();
    if (!printed_system) source_block();
    blank();
    const bool short_form = (is(a_, cpm::r40tlg) || is(a_, cpm::r40tng) || is(a_, cpm::r40tsh) ||
                             is(a_, cpm::r40tsy) || is(a_, cpm::r40tnr)) &&
                            a_.cp.radio_sw_version == cpm::kelvaro_v1;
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

// The fallback result is used without a null test, so both fallback models must stay in the model
// table.
int potential_systems(const App& app) {
  if (const cpm::Model* m = cpm::find_model(app.cp.model_text)) return m->systems;
  // A model we do not know was decoded as the model it most likely is.
  return cpm::find_model(app.cp.radio_sw_version == cpm::kelvaro_v1 ? cpm::r40tsy : cpm::r40tse)
      ->systems;
}

int potential_subfleets(const App& app) {
  const std::string& m = app.cp.model_text;
  if (m == cpm::r40tlg) return 1;
  if (m == cpm::r40tng || m == cpm::r40tsh || m == cpm::r40tnr) return 3;
  return 6;
}

void rdb_dump(App& app) { Printout(app).run(); }

}  // namespace report
