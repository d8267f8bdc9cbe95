// Program Softpots: the aligned values into the image, then the two 16-byte
// blocks that hold them into the radio in one programming pass.  The
// radio's own codeplug is kept in a backup file first, and the blocks are
// read back after they are written.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "alignment/align_log.hpp"
#include "alignment/service.hpp"
#include "alignment/softpots_packing.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "codeplug/models.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/schema.hpp"
#include "radio/bus_driver.hpp"
#include "radio/bus_error_texts.hpp"
#include "radio/radio_commands.hpp"
#include "radio/write_pass.hpp"
#include "state/unsaved.hpp"
#include "transfer/block_read.hpp"
#include "transfer/programming.hpp"
#include "ui/ui.hpp"

namespace alignment {

namespace L = codeplug::layout;

bool pack_softpots(codeplug::rab& cur, codeplug::Image& image, bool keep_tx_data) {
  if (!codeplug::schema::vco_spread_fits(cur)) return false;
  if (!keep_tx_data) cur.tx_data = cur.tx_hispeed;
  codeplug::encode_softpots(image, cur);
  image[L::rcb::tx_hispeed.offset] = static_cast<uint8_t>((15 - cur.tx_hispeed) & 0x0F);
  image[L::radio_config.checksum()] = codeplug::checksum(image, L::radio_config);
  image[L::korb_table.checksum()] = codeplug::checksum(image, L::korb_table);
  return true;
}

namespace {

constexpr uint16_t block_at[] = {L::radio_config_at, L::korb_at};
constexpr int block_len = 16;

struct Outcome {
  Outcome(int code = 0, std::string l2 = {}, bool done = false)
      : radio_code(code), line2(std::move(l2)), complete(done) {}
  int radio_code;  // for the communication error window
  std::string line2;
  bool complete;
  std::string blocks;  // for the record: what each block went through, once writing began
  std::optional<codeplug::Image> before, after;  // the radio's codeplug, for the shop's records
};

std::string block_name(uint16_t at) {
  char b[16];
  std::snprintf(b, sizeof b, "block 0x%03X", at);
  return b;
}

// What the radio holds after the writes: the blocks written, the one that
// failed and why (the radio may or may not have taken it), those not sent.
std::string blocks_text(std::size_t written, int code) {
  std::string t;
  for (std::size_t i = 0; i < std::size(block_at); ++i) {
    if (!t.empty()) t += ", ";
    t += block_name(block_at[i]);
    if (i < written)
      t += " written";
    else if (i == written)
      t += std::string(" failed: ") + radio::result_name(code);
    else
      t += " not sent";
  }
  return t;
}

// Whether the radio holds what the image says at both blocks.
Outcome read_back(radio::Radio r, const codeplug::State& cp) {
  for (uint16_t at : block_at) {
    const transfer::ReadBack back = transfer::read_back(
        r, at, std::span<const uint8_t>(cp.codeplug_image).subspan(at, block_len));
    if (back.radio_code != 0) return {back.radio_code, "Could Not Read Back to Verify"};
    if (back.differs_at >= 0) return {0, transfer::verify_failed_text(back.differs_at)};
  }
  return {0, "", true};
}

// The pass, once the radio is prepared; the pass is closed whatever
// happened in it, so the radio is never left half-way in programming.  The
// Service menu has just checked that the radio on the bus is the one whose
// codeplug is in memory, so a read of it in this run is the backup while
// nothing but a verified write has gone to it since.
Outcome pass(App& app) {
  const radio::Radio r{app.link, app.m};
  radio::OpenPass open(r);
  Outcome out;
  const transfer::RadioBackup backup = transfer::backup_radio_codeplug(app, app.cp.serial_text);
  if (!backup.ok()) {
    out = {backup.radio_code, backup.why()};
  } else {
    // Recorded before the first block, completed by the record after the pass.
    store::Event writing = radio_event(app.cp, store::EventKind::softpots, "");
    writing.before = backup.image;
    writing.backup_file = backup.file;
    writing.writing_blocks = "the two softpot blocks";
    if (!writing.serial.empty()) app.recorder.start_write(std::move(writing));
    std::size_t written = 0;
    for (uint16_t at : block_at) {
      std::copy_n(app.cp.codeplug_image.begin() + at, block_len, app.link.radio_buf.begin() + 1);
      if (const int code = radio::write_memory(r, at, block_len); code != 0) {
        out = {code, ""};
        out.blocks = blocks_text(written, code);
        break;
      }
      ++written;
    }
    if (out.radio_code == 0) {
      out = read_back(r, app.cp);
      if (out.complete)
        transfer::keep_verified_write(app.cp, app.link, backup,
                                      {{block_at[0], block_len}, {block_at[1], block_len}});
      else
        out.blocks = blocks_text(written, 0);
    }
  }
  const int closed = open.close();
  if (out.complete && closed != 0) out = {closed, "End of Programming Not Confirmed"};
  out.before = backup.image;
  if (out.complete)
    out.after = transfer::image_after_write(app.cp, backup,
                                            {{block_at[0], block_len}, {block_at[1], block_len}});
  return out;
}

std::string values_text(const codeplug::rab& v) {
  return "VCO " + std::to_string(v.vco[1]) + " " + std::to_string(v.vco[2]) + " " +
         std::to_string(v.vco[3]) + " " + std::to_string(v.vco[4]) + ", phase " +
         std::to_string(v.phase) + ", volume " + std::to_string(v.volume) + ", tx data " +
         std::to_string(v.tx_data) + ", tx DTMF " + std::to_string(v.tx_dtmf) + ", tx connect " +
         std::to_string(v.tx_connect) + ", tx high speed " + std::to_string(v.tx_hispeed);
}

bool write_record(AlignLog& log, const std::string& result, const std::string& reason,
                  const codeplug::rab& values) {
  return log.write("PROGRAM SOFTPOTS " + result + (reason.empty() ? "" : " (" + reason + ")") +
                   " " + values_text(values));
}

}  // namespace

void program_softpots(App& app) {
  ui::Ui& u = app.ui;
  codeplug::State& cp = app.cp;
  const radio::Radio r{app.link, app.m};
  AlignLog log(app);
  ui::set_message(u, "", "");
  ui::funkey(u, ui::legend::notice);
  ui::set_status(u, "Programming Softpots. Please wait...", "");

  const bool keep_tx_data = cp.radio_sw_version == " 1.0 " &&
                            codeplug::has_feature(cp.model_text, codeplug::Feature::tx_data_apart);
  std::string result, line2, reason;
  bool logged = false;
  if (!pack_softpots(cp.cur_rab, cp.codeplug_image, keep_tx_data)) {
    ui::warning_window(u, 1);
    result = "Programming Failed.";
    reason = "VCO spread above 7";
    logged = write_record(log, result, reason, cp.cur_rab);
  } else {
    Outcome out;
    radio::WritePass writing(app.link);
    if (const int code = radio::prepare_radio(r); code != 0)
      out = {code, ""};
    else
      out = pass(app);
    line2 = reason = out.line2;
    if (!out.blocks.empty()) reason += (reason.empty() ? "" : "; ") + out.blocks;
    result = out.complete ? "Programming Complete." : "Programming Failed.";
    // The record is written while the pass still holds a signal, so a
    // program ended by one right after the pass keeps it.
    logged = write_record(log, result, reason, cp.cur_rab);
    store::Event e = radio_event(app.cp, store::EventKind::softpots,
                                 result + (reason.empty() ? "" : " (" + reason + ")"));
    e.before = out.before;
    e.after = out.after;
    app.recorder.record(std::move(e));
    writing.end();
    if (out.radio_code != 0) radio::show_bus_error(app.link, out.radio_code);
    if (out.complete)
      mark_softpots_clean(app.clean, app.cp);
    else if (out.radio_code == 0)
      ui::beep(u);  // no window: make the status lines noticed
  }
  if (!logged && line2.empty()) line2 = log.failure_line1();
  ui::set_status(u, result, line2);
  ui::funkey(u, codeplug::has_feature(cp.model_text, codeplug::Feature::full_service_legends)
                    ? ui::legend::service_menu
                    : ui::legend::service_menu_v1);
  ui::delay(u, 2000);
  ui::set_status(u, "", "");
  ui::clrwin(u);
  show_record_failure(app.recorder, app.ui);
}

}  // namespace alignment
