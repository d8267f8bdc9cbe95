// Reprogramming damaged blocks of the radio with their default values.
#include <algorithm>
#include <span>
#include <string>

#include "checks/checks.hpp"
#include "codeplug/checksum.hpp"
#include "codeplug/layout.hpp"
#include "radio/bus_error_texts.hpp"
#include "radio/radio_commands.hpp"
#include "radio/write_pass.hpp"
#include "state/app.hpp"
#include "ui/ui.hpp"

namespace codeplug {

namespace L = layout;

namespace {

struct Block {
  uint16_t address;
  std::span<const uint8_t> bytes;
};

// The communication error window of a failed command; the reprogramming
// has failed.
bool failed(ui::Ui& u, radio::Link& link, int code) {
  radio::show_bus_error(link, code);
  ui::normal_colour(u);
  ui::set_status(u, "", "");
  ui::funkey(u, ui::legend::main_menu);
  return true;
}

}  // namespace

bool reprogram_defaults(App& app, bool tracking_header, bool radio_config, bool korb_table) {
  ui::Ui& u = app.ui;
  radio::Link& link = app.link;
  const radio::Radio r{link, app.m};

  // Only the radio the codeplug was read from.
  const std::string serial = radio::read_serial(r);
  if (link.radio_result != 0) return failed(app.ui, app.link, link.radio_result);
  if (serial != app.cp.serial_text) {
    check_window(app.ui, app.cp, 10, serial);
    return true;
  }

  radio::WritePass pass(app.link);
  if (const int code = radio::prepare_radio(r); code != 0) {
    pass.end();
    return failed(app.ui, app.link, code);
  }
  u.status_line1 = "INITIALIZING RADIO.";
  u.status_line2 = "Please Wait...";
  ui::status(u);

  const auto rcb = radio_config_default_block();
  const auto korb = korb_default_block();
  const auto header = tracking_header_block();
  Block blocks[3];
  int count = 0;
  if (radio_config) blocks[count++] = {L::radio_config_at, rcb};
  if (korb_table) blocks[count++] = {L::korb_at, korb};
  if (tracking_header) blocks[count++] = {L::tracking_text_at, header};

  for (int i = 0; i < count; ++i) {
    const Block& b = blocks[i];
    std::copy(b.bytes.begin(), b.bytes.end(), link.radio_buf.begin() + 1);
    if (const int code = radio::write_memory(r, b.address, static_cast<uint16_t>(b.bytes.size()));
        code != 0) {
      // Close the pass all the same, so the radio is not left in it; the
      // window reports the write that failed.
      (void)radio::finish_radio(r);
      pass.end();
      return failed(app.ui, app.link, code);
    }
  }
  const int closed = radio::finish_radio(r);
  pass.end();
  if (closed != 0) return failed(app.ui, app.link, closed);

  // The image follows the radio, all four tracking bytes included.
  for (int i = 0; i < count; ++i)
    std::copy(blocks[i].bytes.begin(), blocks[i].bytes.end(),
              app.cp.codeplug_image.begin() + blocks[i].address);
  ui::set_status(u, "", "");
  return false;
}

}  // namespace codeplug
