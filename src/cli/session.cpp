#include "cli/session.hpp"

#include <istream>
#include <ostream>

#include "codeplug/checksum.hpp"
#include "codeplug/packer.hpp"
#include "codeplug/workimg.hpp"
#include "platform/disk.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/serial.hpp"
#include "platform/text.hpp"
#include "radio/bus_driver.hpp"
#include "radio/bus_error_texts.hpp"
#include "radio/port_setup.hpp"
#include "radio/write_pass.hpp"
#include "transfer/programming.hpp"
#include "ui/warnings.hpp"

namespace cli {

RadioSession::RadioSession(App& app) : app_(app) {
  const radio::Radio r{app.link, app.m};
  radio::set_rsp_start(app.link);
  radio::uart_init(r, app.settings.rib_port, radio::rib_baud, radio::rib_lcr);
  radio::rib_calibrate(r);
}

RadioSession::~RadioSession() {
  // A session whose port was never initialised has no settings to put back, so the flag decides.
  if (app_.link.uart_initialised) radio::uart_restore(radio::Radio{app_.link, app_.m});
}

std::string radio_reason(const App& app, int code) {
  // Every reason names the port and its device, so the technician knows which cable to follow.
  const platform::SerialPort* port = app.link.port;
  const std::string where = std::string("port ") + (app.settings.rib_port == 2 ? "2" : "1");
  if (!port) return "no serial device for the RIB on " + where;
  const std::string on = where + ", " + port->device();
  if (!port->open_error().empty()) {
    const std::string hint = port->open_hint();
    return "cannot open " + on + ": " + port->open_error() +
           (hint.empty() ? "" : " (" + hint + ")");
  }
  return std::string(radio::result_name(code)) + " (radio error " + std::to_string(code) + ") on " +
         on;
}

std::string radio_advice(const radio::Link& link, int code) {
  const platform::SerialPort* port = link.port;
  if (code == 0 || !port || !port->open_error().empty()) return {};
  std::string text = " " + radio::advice(code);
  // An adapter or a pseudo-terminal that holds echoes back looks like a dead or garbled bus.
  if ((code == radio::rib_no_echo || code == radio::rib_collision) &&
      port->latency_allowance_us() > 0)
    text +=
        " On a USB serial adapter or a pseudo-terminal the echoes may come late: try a "
        "larger --bus-latency (now " +
        std::to_string(radio::latency_allowance_us(link) / 1000) + " ms).";
  return text;
}

void Progress::show(const char* label, int done, int total) {
  if (io_.progress) return io_.progress(label, done, total);
  if (!io_.err_terminal || total <= 0) return;
  constexpr int width = 32;
  const int filled = done * width / total;
  io_.err << "\r" << label << " [" << std::string(static_cast<std::size_t>(filled), '#')
          << std::string(static_cast<std::size_t>(width - filled), ' ') << "] " << done << "/"
          << total << std::flush;
  drawn_ = true;
}

void Progress::finish() {
  // Calling this twice is harmless: drawn_ lets only the first call after a show end the line.
  if (drawn_) io_.err << "\n" << std::flush;
  drawn_ = false;
}

bool pack_for_programming(codeplug::State& cp, platform::Memory& memory) {
  codeplug::WorkingImage buf(memory);
  if (!buf) return false;
  codeplug::pack(cp, *buf);
  cp.codeplug_image = *buf;
  codeplug::compute_checksums(cp.codeplug_image);
  return true;
}

int program_radio(App& app, Io& io, const std::string& command, const std::string& radio_serial,
                  transfer::ProgramOutcome& out, transfer::Blocks which, bool softpots,
                  std::function<bool(codeplug::Image& radios)> compose) {
  platform::WritePass writing(
      [&io, command] { io.err << "kvr350 " << command << ": " << radio::finishing_text << "\n"; });
  // A signal before the first write ends the program inside the pass (the pass closed on the
  // way out); this says so once the terminal is back.
  const platform::OnShutdown stopped([&app, command, writes = app.link.memory_writes] {
    if (platform::pending_signal_number() != 0 && app.link.memory_writes == writes)
      platform::shutdown_note("kvr350 " + command +
                              ": stopped before the first write; the radio was not changed");
  });
  if (const int code = radio::prepare_radio(radio::Radio{app.link, app.m}); code != 0) return code;
  Progress bar(io);
  int block = 0;
  transfer::PassHooks hooks = progress_hooks(bar, block);
  if (compose)
    hooks.compose = [&bar, &compose](codeplug::Image& radios) {
      bar.finish();  // what it asks or tells starts a line of its own
      return compose(radios);
    };
  out = transfer::programming_pass(app, hooks, radio_serial, which, softpots);
  return 0;
}

std::string written_text(transfer::BlockMask blocks) {
  return std::to_string(transfer::block_count(blocks)) + " of " +
         std::to_string(transfer::program_block_count) + " blocks written";
}

bool ask(Io& io, const std::string& question) {
  io.err << platform::escape_controls(question) << " [y/N] " << std::flush;
  std::string answer;
  if (!io.in || !std::getline(*io.in, answer)) return false;
  answer = platform::trim(answer);
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
}

namespace {
// Labels are padded to 11 characters so that the bar starts in the same column at every stage.
const char* stage_label(transfer::Stage s) {
  switch (s) {
    case transfer::Stage::reading:
      return "reading    ";
    case transfer::Stage::backing_up:
      return "backing up ";
    case transfer::Stage::programming:
      return "programming";
    case transfer::Stage::verifying:
      return "verifying  ";
  }
  return "";
}
}  // namespace

transfer::PassHooks progress_hooks(Progress& bar, int& block) {
  transfer::PassHooks h;
  h.begin = [&bar](transfer::Stage) { bar.finish(); };
  // Noted before the transfer, so a block that fails leaves its own number behind.
  h.before = [&block](transfer::Stage, int b, int) { block = b; };
  h.done = [&bar](transfer::Stage s, int b, int blocks) { bar.show(stage_label(s), b, blocks); };
  h.backup_kept = [&bar](const std::string&) { bar.finish(); };
  return h;
}

std::filesystem::path backup_place(const App& app) {
  std::filesystem::path p;
  const std::string dir = transfer::data_drive_dir(app.settings, "BACKUP");
  return app.m.disk.resolve(dir, p) == platform::io::ok ? p : std::filesystem::path(dir);
}

std::string backup_place_problem(App& app) {
  platform::Disk& disk = app.m.disk;
  const std::string dir = transfer::data_drive_dir(app.settings, "BACKUP");
  int code = disk.make_dir(dir);
  if (code == platform::io::ok) code = disk.can_create(dir + "\\KVR350.TMP");
  if (code == platform::io::ok) return {};
  return "cannot keep the radio's codeplug in " + backup_place(app).string() + ": " +
         ui::io_error_text(code);
}

CodeplugRead read_codeplug(App& app, Io& io, codeplug::Image& work) {
  CodeplugRead r;
  for (const bool confirm_all : {false, true}) {
    work.fill(0xFF);
    Progress bar(io);
    r.block = 0;
    r.code = transfer::read_codeplug_blocks({app.link, app.m}, app.cp, work,
                                            progress_hooks(bar, r.block), confirm_all);
    bar.finish();
    if (r.code != 0) return r;
    // Unpacked from a copy: work keeps the radio's bytes as they came.
    codeplug::Image unpacked = work;
    codeplug::unpack(app.cp, unpacked);
    r.damage = codeplug::read_damage(app.cp, unpacked);
    if (r.damage == 0) break;
  }
  return r;
}

}  // namespace cli
