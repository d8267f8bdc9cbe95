// The checks before programming: the consistency of the trunking values
// with the fleet map rule, and the check that the radio on the bus is the
// codeplug's own.
#include <string>
#include <utility>
#include <vector>

#include "codeplug/fleetmap.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "radio/bus_error_texts.hpp"
#include "radio/radio_commands.hpp"
#include "state/radio_model.hpp"
#include "transfer/passes.hpp"
#include "transfer/programming.hpp"
#include "ui/notice.hpp"
#include "ui/ui.hpp"

namespace transfer {

namespace {

namespace L = codeplug::layout;

using Consistency = ConsistencyFault;

}  // namespace

// The text is built apart from the window that shows it. The first value returned is the row where
// the body starts: five-line texts start at row 4 and three-line ones at row 5, so both are
// centred on row 6. A text that gains or loses lines needs its start row moved to match.
ConsistencyWindowText consistency_window_text(Consistency type, int n) {
  const std::string sys = ui::encint(n, 2, ' ');
  switch (type) {
    case Consistency::general:
      return {
          4,
          {"       Size code, Fleet id and Indiv id not ", "       consistent with one another in",
           "       General Sys Screen for SYSTEM #" + sys,
           "       You cannot program codeplug without", "       making them consistent."}};
    case Consistency::general_size_code:
      return {5,
              {"         Invalid Size code in codeplug for", "                  SYSTEM # " + sys,
               "         Change it to a valid value."}};
    case Consistency::emergency:
      return {4,
              {"        Size code, Fleet id, Subfleet id and ",
               "        Indiv id not consistent with one another in ",
               "        Emergency Options Screen for SYSTEM #" + sys,
               "        You cannot program codeplug without", "        making them consistent."}};
    // This case leaves the switch for the return below it, so every path yields a text. A fault
    // value without a case of its own would get the emergency size code wording too.
    case Consistency::emergency_size_code:
      break;
  }
  return {5,
          {"       Invalid Emrg. Size code in codeplug for", "             SYSTEM # " + sys,
           "       Change it to a valid value."}};
}

namespace {

// F10 is the one key that closes the window, so several problems shown in a row have to be
// acknowledged one by one. The legend is set again afterwards because the window puts up its own.
void consistency_window(ui::Ui& u, Consistency type, int n) {
  const auto [first_row, lines] = consistency_window_text(type, n);
  ui::show_notice(u, ui::warning({.body_row = first_row,
                                  .body = lines,
                                  .footer_col = 13,
                                  .footer = " PRESS <F10> TO EXIT ",
                                  .legend = ui::legend::error_window,
                                  .clear = true,
                                  .end_keys = {ui::k_f10}}));
  ui::funkey(u, ui::legend::notice);
}

// Both the general and the emergency values go through here, so they are judged by one rule. The
// stored numbers are first turned into the fleet text and size code letter that the rule takes.
// The three parameters are plain ints, so a call with two of them swapped would still compile.
codeplug::FleetMap fleet_map(int fleet_id, int size_code, int indiv_id) {
  return codeplug::check_fleet_map(codeplug::fleet_text(fleet_id),
                                   codeplug::size_code_letter(size_code), indiv_id);
}

// The default subfleet of an emergency call must exist under the emergency
// size code; 0 and "disabled" always pass.
bool emergency_subfleet_fits(const codeplug::sys_rec& s) {
  // The two special values leave before the comparison, so the limit is looked up only for an
  // actual subfleet number. The limit itself is allowed: were it 8, subfleet 8 would pass and 9
  // would fail.
  if (s.emg_subfleet == 0 || s.emg_subfleet == codeplug::disabled) return true;
  return s.emg_subfleet <= codeplug::largest_subfleet(s.emg_size_code);
}

// ---- Radio match -------------------------------------------------------------

void mismatch_window(ui::Ui& u, Mismatch type, std::string_view ours, std::string_view radios) {
  std::string lines[4];
  switch (type) {
    case Mismatch::version:
      lines[0] = "The Software Version numbers in the codeplug and";
      lines[1] = "the radio do not match. You cannot program the radio.";
      lines[2] = "Software Version number in the codeplug is  ";
      lines[3] = "Software Version number in the radio is     ";
      break;
    case Mismatch::model:
      lines[0] = "The Model numbers in the codeplug and the radio";
      lines[1] = "do not match. You cannot program the radio.";
      lines[2] = "Model number in the codeplug is  ";
      lines[3] = "Model number in the radio is     ";
      break;
    // Serial mismatches come here, and so would any other value. The caller must therefore not
    // open this window for Mismatch::none.
    default:
      lines[0] = "The Serial numbers in the codeplug and the radio";
      lines[1] = "do not match. You cannot program the radio.";
      lines[2] = "Serial number in the codeplug is  ";
      lines[3] = "Serial number in the radio is     ";
      break;
  }
  lines[2] += ours;
  lines[3] += radios;
  set_message(u, "", "");
  ui::show_notice(u, ui::warning({.heading_col = 25,
                                  .body_row = 3,
                                  .body = {lines[0], lines[1], lines[2], lines[3]},
                                  .footer_col = 5,
                                  .footer = "    PRESS <F10> TO EXIT    ",
                                  .legend = ui::legend::error_window,
                                  .end_keys = {ui::k_f10}}));
  ui::funkey(u, ui::legend::get_save_program);
}

}  // namespace

// Nothing is shown here; the problems are only collected, in system order with the general one
// before the emergency one. A system adds at most two entries, and an empty list means that
// programming may go on as far as these values are concerned.
std::vector<ConsistencyProblem> consistency_problems(const codeplug::State& cp) {
  // This depends on the model alone, so it is looked up once for all systems. Without the feature
  // the emergency values are not judged.
  const bool emergency = codeplug::has_feature(cp.model_text, codeplug::Feature::emg_address_check);
  std::vector<ConsistencyProblem> found;
  for (int n = 1; n <= L::system_count; ++n) {
    // Systems not in use are passed over, so leftover values in their records cannot block
    // programming.
    if (!codeplug::system_in_use(cp, n)) continue;
    const codeplug::sys_rec& s = cp.rdb[n];
    const codeplug::FleetMap general = fleet_map(s.fleet_id, s.size_code, s.indiv_id);
    // An invalid size code gets its own fault because the cure differs: that one value must be
    // changed, whereas an inconsistent set can be mended in any of its three values.
    if (general != codeplug::FleetMap::consistent)
      found.push_back({general == codeplug::FleetMap::invalid_size_code
                           ? Consistency::general_size_code
                           : Consistency::general,
                       n});
    // The general result does not end the turn, so a system with both faults is reported for both
    // in one run.
    if (!emergency) continue;
    const codeplug::FleetMap emg = fleet_map(s.emg_fleet_id, s.emg_size_code, s.emg_indiv_id);
    // The size code is judged first because the subfleet limit is derived from it; with an invalid
    // one, the subfleet test is not reached. A wrong address and a subfleet that is too large
    // share one fault, so they give one window, not two.
    if (emg == codeplug::FleetMap::invalid_size_code)
      found.push_back({Consistency::emergency_size_code, n});
    else if (emg == codeplug::FleetMap::inconsistent || !emergency_subfleet_fits(s))
      found.push_back({Consistency::emergency, n});
  }
  return found;
}

// The list is complete before the first window opens, and the result depends on it alone, not on
// how the windows are closed. If system 2 has a general and an emergency fault, two windows appear
// and the result is false.
bool consistency_check(ui::Ui& u, const codeplug::State& cp) {
  const auto found = consistency_problems(cp);
  for (const ConsistencyProblem& p : found) consistency_window(u, p.fault, p.system);
  return found.empty();
}

namespace {
// Only the bus code is filled in. The mismatch keeps its default, since a value that could not be
// read says nothing about whether the radios differ.
RadioMatch read_failed(int code) {
  RadioMatch m;
  m.radio_code = code;
  return m;
}
RadioMatch mismatched(Mismatch what, std::string ours, std::string radios) {
  RadioMatch m;
  m.mismatch = what;
  m.ours = std::move(ours);
  m.radios = std::move(radios);
  return m;
}
}  // namespace

// The comparisons run in the order version, model, serial, and the first failure ends them, so at
// most one reason is reported. The link's result is tested after each read and before its text is
// used; otherwise a bus failure would be reported as a mismatch.
RadioMatch radio_match(radio::Radio r, const codeplug::State& cp) {
  // The software version is compared only for a codeplug that did not come from disk. One loaded
  // from a file is held to the model and serial number alone.
  if (!cp.from_disk) {
    const std::string version = radio::read_radio_sw_version(r);
    if (r.link.radio_result != 0) return read_failed(r.link.radio_result);
    if (version != cp.radio_sw_version)
      return mismatched(Mismatch::version, cp.radio_sw_version, version);
  }
  const std::string model = radio::read_model(r);
  if (r.link.radio_result != 0) return read_failed(r.link.radio_result);
  if (model != cp.model_text) return mismatched(Mismatch::model, cp.model_text, model);
  const std::string serial = radio::read_serial(r);
  if (r.link.radio_result != 0) return read_failed(r.link.radio_result);
  // The serial number to match has two sources: codeplug_serial for a codeplug from disk,
  // serial_text otherwise.
  const std::string ours = cp.from_disk ? cp.codeplug_serial : cp.serial_text;
  if (serial != ours) return mismatched(Mismatch::serial, ours, serial);
  // A match still carries the serial number just read, which radio_match_check stores for the
  // pass.
  RadioMatch same;
  same.radios = serial;
  return same;
}

// The bus code is looked at before the mismatch, matching how radio_match fills in its result.
// Only a full match stores checked_serial, and program_codeplug takes it out again when it starts,
// so one check serves one pass.
bool radio_match_check(App& app) {
  const RadioMatch m = radio_match({app.link, app.m}, app.cp);
  if (m.radio_code != 0)
    radio::show_bus_error(app.link, m.radio_code);
  else if (m.mismatch != Mismatch::none)
    mismatch_window(app.ui, m.mismatch, m.ours, m.radios);
  else
    app.cp.checked_serial = m.radios;  // this radio, for the backup of the pass that follows
  return m.ok();
}

}  // namespace transfer
