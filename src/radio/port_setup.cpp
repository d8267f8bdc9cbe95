// Port selection.  On the PC both UARTs had their registers saved; here a
// port is a device the program opens, so only a port the program takes is
// opened and saved, and uart_restore puts back every port it took (the other
// one was never changed).  Restoring also lets go of the device, so a port
// given up on the setup screen is free for other programs at once.
#include "radio/port_setup.hpp"

#include <ostream>

#include "platform/machine.hpp"
#include "platform/posix/shutdown.hpp"
#include "platform/serial.hpp"
#include "platform/text.hpp"

namespace radio {

namespace {
// The port's state in the trace: its device and settings, or why it cannot
// be used.
void trace_port(const Link& l, std::size_t sel, const char* how) {
  if (!l.trace) return;
  *l.trace << "port " << sel + 1 << how << " ("
           << (l.port ? platform::escape_controls(l.port->device()) : "not attached") << ")";
  if (!l.port)
    *l.trace << ": no port\n";
  else if (!l.port->open_error().empty())
    *l.trace << ": " << l.port->open_error() << "\n";
  else
    *l.trace << ": " << l.baud << " baud, line control 0x" << std::hex << int{l.lcr} << std::dec
             << ", echo allowance " << static_cast<double>(latency_allowance_us(l)) / 1000 << " ms"
             << (l.bus_latency_us >= 0 ? " (--bus-latency)" : "")
             << (l.port->line_kind().empty() ? "" : ", " + l.port->line_kind()) << "\n";
  l.trace->flush();
}
}  // namespace

Link::~Link() {
  if (shutdown_slot >= 0) platform::cancel_shutdown(shutdown_slot);
}

void uart_init(Radio r, int rib_port, uint16_t baud, uint8_t lcr) {
  Link& l = r.link;
  std::size_t sel = rib_port == 2 ? 1 : 0;
  l.rib_base = sel == 1 ? 0x2F8 : 0x3F8;
  l.port = r.m.serial[sel];
  l.baud = baud;
  l.lcr = lcr;
  if (l.port) {
    if (!l.saved[sel]) {
      l.port->save_settings();
      l.saved[sel] = true;
    }
    l.port->program(baud, lcr);
  }
  l.lcr_programmed = static_cast<uint8_t>(lcr | 0x80);
  l.divisor_programmed = static_cast<uint16_t>(platform::divisor_of(baud));
  l.uart_initialised = true;
  if (l.shutdown_slot < 0) {
    Link* lp = &l;
    platform::Machine* mp = &r.m;
    l.shutdown_slot = platform::on_shutdown([lp, mp] {
      lp->shutdown_slot = -1;
      uart_restore(Radio{*lp, *mp});
    });
  }
  trace_port(l, sel, "");
}

void uart_reopen(Radio r) {
  Link& l = r.link;
  platform::SerialPort* p = l.port;
  if (!l.uart_initialised || !p || (p->is_open() && p->open_error().empty())) return;
  const std::size_t sel = l.rib_base == 0x2F8 ? 1 : 0;
  // A device taken anew is a new device: its settings as found are what
  // the exit puts back.
  if (!p->is_open()) p->save_settings();
  l.saved[sel] = true;
  p->program(l.baud, l.lcr);
  trace_port(l, sel, " again");
}

void uart_restore(Radio r) {
  Link& l = r.link;
  for (std::size_t i = 0; i < 2; ++i) {
    if (!l.saved[i]) continue;
    if (auto* p = r.m.serial[i]) p->restore_settings();
    l.saved[i] = false;
  }
}

}  // namespace radio
