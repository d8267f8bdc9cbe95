// The alignment screen skeleton: every alignment screen is one AlignScreen
// run by this loop.  Each change of the attenuation goes to the radio at
// once; the chosen value is kept in cur_rab when the screen is left.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "alignment/align.hpp"
#include "alignment/align_log.hpp"
#include "radio/bus_error_texts.hpp"
#include "radio/radio_commands.hpp"
#include "radio/tx_guard.hpp"
#include "report/help.hpp"
#include "state/screen_print.hpp"
#include "ui/display_texts.hpp"
#include "ui/forms.hpp"
#include "ui/notice.hpp"
#include "ui/pos_bar.hpp"
#include "ui/ui.hpp"

namespace alignment {

namespace {

constexpr int32_t tx_timeout = 18000;  // hundredths: three minutes

using platform::trim;

std::optional<double> parse_mhz(const std::string& t) {
  const std::string s = trim(t);
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  const double f = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return std::nullopt;
  return f;
}

std::string mhz_text(double f) {
  char b[32];
  std::snprintf(b, sizeof b, "%8.4f", f);
  return b;
}

class Visit {
 public:
  Visit(App& app, const AlignScreen& s)
      : app_(app), u_(app.ui), s_(s), form_(app.ui), log_(app), guard_(app.tx_guard) {}
  // Leaving by an exception with the radio keyed: dekeyed on the way out.
  ~Visit() {
    if (!guard_.armed() || guard_.unconfirmed()) return;
    try {
      (void)guard_.dekey_now();
    } catch (...) {
      // Unwinding already; the restorer at exit tries again.
    }
  }
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;

  void run(int caller_legend);

 private:
  radio::Radio r() { return {app_.link, app_.m}; }
  double freq() { return parse_mhz(form_.field(s_.freq_field).value).value_or(0.0); }
  int value() {
    return static_cast<int>(ui::parse_decimal(form_.field(s_.value_field).value).value_or(0));
  }
  std::string tx_text() { return trim(form_.field(s_.tx_field).value); }
  void note(const std::string& what) { log_.note(s_.name + " " + what); }

  // A radio command's result; a failure leaves the screen at once, and a
  // transmitter that may be on is dekeyed before anything waits for a key.
  bool ok(int code);  // a radio command's result: false (and the screen left) on a failure
  // The screen left after a failure of code; still_on: no dekey confirmed.
  bool failed(int code, bool still_on);
  // The time-out ran out while a window waited: the transmitter goes off
  // before anything else is sent; the time-out window follows at the next key.
  bool dekey_if_timed_out();
  bool send_live();
  bool send_baseline();
  bool send_freq();
  bool key_dkey();
  bool toggle_tx();
  // The transmitter off before a new frequency or bandsplit, with warning 4.
  bool dekey_for_change();
  // Dekeys a keyed radio before help or printing.
  bool dekey_first();
  // Squelch (before) and unsquelch (after) of the volume screen around help.
  void print();
  bool squelch();
  bool unsquelch();

  void softpot_to_fields();
  void field_to_softpot();
  void redraw_all();
  void redraw_values();
  void draw_tx_field();

  // Validation shared by every typed entry: blanks stripped, entry_block set;
  // nothing, a leading "-" or "+" alone beeps.  The text, or nothing.
  std::optional<std::string> begin_check(const std::string& typed);
  void check_freq(const std::string& typed);
  void check_value(const std::string& typed);
  void check_bandsplit(const std::string& typed);
  void change_bandsplit(int b);
  // The bandsplit shown now and its own attenuation, in the record.
  void note_bandsplit() {
    sent_value_ = value();
    note("bandsplit " + std::to_string(bandsplit_) + ", attenuation " +
         std::to_string(sent_value_));
  }

  void arrows();
  void f6();
  void timeout();
  void help();
  bool leave_keys_blocked() const { return entry_block_; }

  App& app_;
  ui::Ui& u_;
  const AlignScreen& s_;
  ui::Form form_;
  ui::PosBar bar_;
  AlignLog log_;
  radio::TxGuard& guard_;
  bool keyed_ = false;
  bool entry_block_ = false;
  bool failed_ = false;
  bool still_on_ = false;  // a failed dekey: the technician must switch the radio off
  int bandsplit_ = 1;
  // The attenuation and frequency last sent, for the record.
  int sent_value_ = 0;
  std::string sent_freq_;
};

bool Visit::ok(int code) {
  if (code == 0) return true;
  // The guard has the transmitter from here: the error window waits
  // without a time-out of its own.
  ui::tx_timer_stop(u_);
  return failed(code, guard_.armed() && !guard_.dekey_now());
}

bool Visit::failed(int code, bool still_on) {
  failed_ = true;
  form_.done = true;
  form_.key = ui::k_none;
  ui::tx_timer_stop(u_);
  still_on_ = still_on;
  if (still_on_) {
    note("radio failure while keyed: dekey NOT confirmed");
    guard_.on_confirmed = [&app = app_, what = s_.name + " dekey confirmed"] {
      AlignLog(app).write(what);
    };
  } else {
    note("radio failure (code " + std::to_string(code) + ")" + (keyed_ ? ", dekeyed" : ""));
  }
  keyed_ = false;
  radio::show_bus_error(app_.link, code);
  return false;
}

bool Visit::dekey_if_timed_out() {
  if (!keyed_ || !u_.tx_timer.running || !ui::tx_timer_count(u_)) return true;
  if (!toggle_tx()) return false;
  keyed_ = false;
  note("time-out: dekeyed");
  return true;
}

bool Visit::send_live() {
  if (!dekey_if_timed_out()) return false;
  const int v = value();
  const PotFrame f = live_frame(app_.cp.cur_rab, s_.screen_no, freq(), v);
  if (!ok(radio::set_softpot(r(), 0x2A, f.control, f.vco, f.mode, f.phase_data, f.volume)))
    return false;
  if (v != sent_value_) {
    note("attenuation " + std::to_string(sent_value_) + " -> " + std::to_string(v));
    sent_value_ = v;
  }
  return true;
}

bool Visit::send_baseline() {
  const PotFrame f = baseline_frame(app_.cp.cur_rab, freq());
  return ok(radio::set_softpot(r(), 0x2A, f.control, f.vco, f.mode, f.phase_data, f.volume));
}

bool Visit::send_freq() {
  if (!dekey_if_timed_out()) return false;
  if (!ok(radio::set_frequency(r(), channel_word(freq(), s_.receive())))) return false;
  const std::string f = trim(form_.field(s_.freq_field).value);
  if (f != sent_freq_) note("frequency " + f + " MHz");
  sent_freq_ = f;
  return true;
}

bool Visit::key_dkey() {
  if (tx_text() == "OFF") {
    guard_.arm();  // from here the radio may be transmitting
    if (!ok(radio::set_audio_path(r(), s_.audio->hi, s_.audio->lo, s_.audio->d))) return false;
    return ok(radio::set_mode(r(), s_.key_mode));
  }
  // The guard's dekey: one sequence, and the guard tries again when the
  // radio does not confirm it.
  const bool off = guard_.dekey_now();
  return guard_.result() == 0 || failed(guard_.result(), !off);
}

bool Visit::toggle_tx() {
  if (!key_dkey()) return false;
  const std::string t = tx_text();
  if (t == "ON")
    form_.set_value(s_.tx_field, "OFF");
  else if (t == "OFF")
    form_.set_value(s_.tx_field, "ON");
  else
    ui::beep(u_);
  draw_tx_field();
  return true;
}

void Visit::draw_tx_field() {
  // Cleared first, so no letter of "OFF" stays behind "ON".
  const ui::fld_rec& f = form_.field(s_.tx_field);
  const ui::FieldPos p = ui::value_pos(f);
  ui::value_colour(u_);
  ui::gotoxy(u_, p.col, p.row);
  ui::wrstr(u_, std::string(f.value.size(), ' '));
  form_.draw_value(s_.tx_field);
}

bool Visit::dekey_for_change() {
  if (!keyed_) return true;
  if (!toggle_tx()) return false;
  keyed_ = false;
  ui::tx_timer_stop(u_);
  note("dekey (frequency change)");
  ui::warning_window(u_, 4);
  return true;
}

bool Visit::dekey_first() {
  if (!s_.transmit() || !keyed_) return true;
  if (!toggle_tx()) return false;
  keyed_ = false;
  ui::tx_timer_stop(u_);
  note("dekey");
  return true;
}

bool Visit::squelch() {
  ui::set_status(u_, "Squelching radio.", "Please wait...");
  app_.m.present();  // seen while the radio is told, not only at the next key
  if (!ok(radio::set_mode(r(), 0x20))) return false;
  return send_baseline();
}

bool Visit::unsquelch() {
  ui::set_status(u_, "Unsquelching radio.", "Please wait.");
  app_.m.present();
  if (!ok(radio::set_mode(r(), 0x20)) || !send_live() || !send_freq()) return false;
  ui::set_status(u_, "", "");
  return true;
}

void Visit::softpot_to_fields() {
  form_.set_value(s_.value_field,
                  ui::left_number(rab_value(app_.cp.cur_rab, s_, bandsplit_), s_.width));
  form_.set_value(s_.orig_field,
                  ui::left_number(rab_value(app_.cp.orig_rab, s_, bandsplit_), s_.width));
}

void Visit::field_to_softpot() {
  if (auto v = ui::parse_decimal(form_.field(s_.value_field).value))
    rab_value(app_.cp.cur_rab, s_, bandsplit_) = static_cast<int16_t>(*v);
}

void Visit::redraw_values() {
  form_.draw_values();
  ui::pos_bar(u_, bar_, false, 0, s_.max, value());
}

void Visit::redraw_all() {
  ui::normal_colour(u_);
  ui::clrwin(u_);
  form_.draw_all();
  ui::pos_bar(u_, bar_, true, 0, s_.max, value());
  ui::prompt_line(u_);
  u_.last_msgno = -9999;
}

std::optional<std::string> Visit::begin_check(const std::string& typed) {
  entry_block_ = true;
  std::string t = trim(typed);
  if (t.empty() || t[0] == '-' || t == "+") {
    ui::beep(u_);
    return std::nullopt;
  }
  // A plus sign before the number is its own: "+5" is 5 ("+-5" stays wrong).
  if (t[0] == '+' && (std::isdigit(static_cast<unsigned char>(t[1])) || t[1] == '.')) t.erase(0, 1);
  return t;
}

void Visit::check_freq(const std::string& typed) {
  if (s_.bandsplit_field) field_to_softpot();
  const auto t = begin_check(typed);
  if (!t) return;
  auto f = parse_mhz(*t);
  if (!f) {
    ui::beep(u_);
    return;
  }
  const bool good = s_.receive() ? ui::norm_rx_freq(u_, *f) : ui::norm_tx_freq(u_, *f);
  if (!good) return;
  if (!ui::on_raster(*f)) {
    ui::beep(u_);
    return;
  }
  form_.set_value(s_.freq_field, mhz_text(*f));
  if (s_.receive()) {
    if (!send_freq()) return;
  } else {
    if (s_.bandsplit_field) {
      if (int b = bandsplit_of(*f); b != 0) bandsplit_ = b;
      form_.set_value(s_.bandsplit_field, std::to_string(bandsplit_));
      softpot_to_fields();
      note_bandsplit();
    }
    redraw_values();
    if (!dekey_for_change()) return;
    if (s_.bandsplit_field && !send_live()) return;
    if (!send_freq()) return;
  }
  entry_block_ = false;
}

void Visit::check_value(const std::string& typed) {
  const auto t = begin_check(typed);
  if (!t) return;
  const auto v = ui::parse_decimal(*t);
  if (!v) {
    ui::beep(u_);
    return;
  }
  if (*v > s_.max) {
    form_.set_value(s_.value_field, std::to_string(s_.max));
    redraw_values();
    ui::beep(u_);
    ui::warning_window(u_, 5);
  } else if (*v < 0) {
    form_.set_value(s_.value_field, "0");
    redraw_values();
    ui::beep(u_);
    ui::warning_window(u_, 6);
  } else {
    form_.set_value(s_.value_field, ui::left_number(*v, s_.width));
  }
  if (s_.receive() && !send_freq()) return;
  if (!send_live()) return;
  entry_block_ = false;
}

void Visit::check_bandsplit(const std::string& typed) {
  field_to_softpot();
  const auto t = begin_check(typed);
  if (!t) return;
  const auto b = ui::parse_decimal(*t);
  if (!b || *b < 1 || *b > 4) {
    ui::beep(u_);
    return;
  }
  change_bandsplit(static_cast<int>(*b));
  if (!failed_) entry_block_ = false;
}

void Visit::change_bandsplit(int b) {
  bandsplit_ = b;
  form_.set_value(s_.bandsplit_field, std::to_string(b));
  form_.set_value(s_.freq_field, bandsplit_frequency(b));
  softpot_to_fields();
  redraw_values();
  note_bandsplit();
  if (!dekey_for_change()) return;
  if (!send_live()) return;
  send_freq();
}

void Visit::arrows() {
  if (entry_block_) return;
  if (form_.typed) {
    ui::beep(u_);
    return;
  }
  const int n = form_.current;
  if (n == s_.bandsplit_field) {
    field_to_softpot();
    const int b = form_.key == ui::k_up ? bandsplit_ % 4 + 1 : (bandsplit_ + 2) % 4 + 1;
    change_bandsplit(b);
  } else if (n == s_.value_field) {
    if (!ui::step_value(u_, form_.fields, n, 0, s_.max, s_.width, form_.key)) return;
    if (s_.receive() && !send_freq()) return;
    if (!send_live()) return;
  } else {
    ui::beep(u_);
    return;
  }
  if (!failed_) redraw_values();
}

void Visit::f6() {
  if (!s_.transmit()) {
    ui::beep(u_);
    return;
  }
  if (!keyed_ && !(send_live() && send_freq())) return;
  u_.tx_timer.remaining = tx_timeout;
  if (!toggle_tx()) return;
  if (tx_text() == "ON") {
    keyed_ = true;
    ui::tx_timer_start(u_, tx_timeout);
    note("key, " + trim(form_.field(s_.freq_field).value) + " MHz, attenuation " +
         std::to_string(value()));
  } else {
    keyed_ = false;
    ui::tx_timer_stop(u_);
    note("dekey");
  }
}

void Visit::timeout() {
  if (!s_.transmit()) {
    ui::beep(u_);
    return;
  }
  if (keyed_) {
    if (!toggle_tx()) return;
    keyed_ = false;
    note("time-out: dekeyed");
  }
  ui::tx_timer_stop(u_);
  timeout_window(u_);
}

void Visit::help() {
  if (!dekey_first()) return;
  if (s_.receive() && !squelch()) return;
  report::help_menu(app_, s_.legend, s_.help_title, s_.help_file, s_.help_pages);
  if (app_.exit_to_main) {
    form_.done = true;
    return;
  }
  redraw_all();
  if (s_.receive()) unsquelch();
}

// F9: the transmitter off first; the volume screen squelches around it.
void Visit::print() {
  if (!dekey_first()) return;
  if (s_.receive() && !squelch()) return;
  print_screen(app_, s_.legend);
  if (s_.receive()) {
    redraw_all();
    unsquelch();
  }
}

void Visit::run(int caller_legend) {
  ui::tx_timer_stop(u_);
  u_.tx_timer.last_tick = 0;
  std::string saved;
  ui::enter(u_, saved, s_.suffix, s_.legend);
  ui::prompt_line(u_);
  form_.current = 2;

  if (form_.reserve(app_.m.memory, static_cast<int>(s_.fields.size()), 6)) {
    form_.fields = s_.fields;
    form_.messages = s_.messages;
    softpot_to_fields();
    sent_value_ = value();
    sent_freq_ = trim(form_.field(s_.freq_field).value);
    note("enter, " + sent_freq_ + " MHz, attenuation " + std::to_string(sent_value_));
    form_.draw_all();
    ui::pos_bar(u_, bar_, true, 0, s_.max, value());

    const bool off = ok(radio::set_mode(r(), 0x20));
    if (off) guard_.disarm();  // a dekey not confirmed before is now
    if (off && send_live() && send_freq()) {
      form_.step_after_typing = false;
      form_.rules.resize(form_.fields.size());
      auto rule = [&](int n, void (Visit::*check)(const std::string&)) {
        if (n)
          form_.rules[static_cast<std::size_t>(n - 1)].check =
              [this, check](ui::Form&, int, const std::string& t) { (this->*check)(t); };
      };
      rule(s_.freq_field, &Visit::check_freq);
      rule(s_.value_field, &Visit::check_value);
      rule(s_.bandsplit_field, &Visit::check_bandsplit);
      form_.before_edit = [this](ui::Form&) {
        if (!s_.block_persists) entry_block_ = false;
      };
      form_.values_drawn = [this](ui::Form&) { ui::pos_bar(u_, bar_, false, 0, s_.max, value()); };
      auto unless_blocked = [this](void (ui::Form::*move)()) {
        return [this, move](ui::Form& f) {
          if (!entry_block_) (f.*move)();
        };
      };
      form_.on({ui::k_tab, ui::k_enter}, unless_blocked(&ui::Form::next));
      form_.on(ui::k_shift_tab, unless_blocked(&ui::Form::prev));
      form_.on(ui::k_home, unless_blocked(&ui::Form::home));
      form_.on({ui::k_up, ui::k_down}, [this](ui::Form&) { arrows(); });
      form_.on(ui::k_escape, [this](ui::Form& f) {
        app_.exit_to_main = true;
        f.done = true;
      });
      form_.on(ui::k_f10, [this](ui::Form& f) {
        if (!entry_block_) f.done = true;
      });
      form_.on(ui::k_f1, [this](ui::Form&) { help(); });
      form_.on(ui::k_f9, [this](ui::Form&) { print(); });
      form_.on(ui::k_f6, [this](ui::Form&) { f6(); });
      form_.on(ui::k_timeout, [this](ui::Form&) { timeout(); });
      form_.on(ui::k_none, [](ui::Form&) {});  // a radio failure ended the pass
      form_.run();

      if (!failed_) {
        field_to_softpot();
        if (ok(radio::set_mode(r(), 0x20))) {
          guard_.disarm();  // the transmitter is off with mode 0x20
          if (send_baseline())
            note("leave, attenuation " +
                 std::to_string(rab_value(app_.cp.cur_rab, s_, bandsplit_)) +
                 (s_.bandsplit_field ? " (bandsplit " + std::to_string(bandsplit_) + ")" : "") +
                 (keyed_ ? ", dekeyed" : ""));
        }
      }
    }
  }
  ui::tx_timer_stop(u_);
  ui::exit(u_, saved, caller_legend);
  if (guard_.unconfirmed()) ui::set_status(u_, radio::still_on_line1, radio::still_on_line2);
}

}  // namespace

void timeout_window(ui::Ui& u) {
  ui::show_notice(u, ui::warning({.left = 8,
                                  .right = 71,
                                  .heading_col = 22,
                                  .body_row = 2,
                                  .body = {"         The Time Out Timer Has Expired.",
                                           "         Your radio has been dekeyed."},
                                  .footer_col = 5,
                                  .footer = "     PRESS <F10> TO EXIT    ",
                                  .end_keys = {ui::k_f10},
                                  .key_mode = ui::key_mode::help_exit_or_no}));
}

void align_screen(App& app, int screen_no, int caller_legend) {
  Visit v(app, screen_of(screen_no));
  v.run(caller_legend);
}

}  // namespace alignment
