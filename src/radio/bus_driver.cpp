// The bus transaction driver.  The PC polled its UART in calibrated busy
// loops with interrupts off; here every wait blocks on the port until a
// character comes or the deadline of its limit passes, on the Clock, so the
// limits hold to the microsecond and an idle wait costs nothing.
#include "radio/bus_driver.hpp"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/machine.hpp"
#include "platform/serial.hpp"
#include "radio/port_setup.hpp"
#include "wire/frame.hpp"
#include "wire/opcodes.hpp"

namespace radio {

namespace {

const char* opcode_name(uint16_t op) {
  switch (op) {
    case wire::opcode::pass_open:
      return "open";
    case wire::opcode::pass_close:
      return "close";
    case wire::opcode::write_memory:
      return "write memory";
    case wire::opcode::set_mode:
      return "set mode";
    case wire::opcode::set_frequency:
      return "set frequency";
    case wire::opcode::set_softpot:
      return "set softpot";
    case wire::opcode::set_audio_path:
      return "set audio path";
    case wire::opcode::read_radio:
      return "read radio";
    case wire::opcode::read_codeplug:
      return "read codeplug";
    default:
      return "command";
  }
}

std::string hex_bytes(std::span<const uint8_t> b) {
  std::string s;
  char tmp[4];
  for (std::size_t i = 0; i < b.size(); ++i) {
    std::snprintf(tmp, sizeof tmp, i ? " %02X" : "%02X", b[i]);
    s += tmp;
  }
  return s;
}

std::string quoted_chars(std::span<const uint8_t> c) {
  std::string s = "\"";
  char tmp[8];
  for (uint8_t ch : c) {
    if (ch >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\') {
      s += static_cast<char>(ch);
    } else {
      std::snprintf(tmp, sizeof tmp, "\\x%02X", ch);
      s += tmp;
    }
  }
  return s + "\"";
}

// One transaction on the selected port.
class Transaction {
 public:
  explicit Transaction(Radio r)
      : r_(r),
        l_(r.link),
        port_(r.link.port),
        clock_(r.m.clock),
        latency_(latency_allowance_us(r.link)) {}

  int64_t now() { return clock_.now_us(); }
  int64_t units(int n) const { return n * l_.unit_us; }

  bool wait(int64_t deadline) {
    if (port_) return port_->wait_input(deadline);
    clock_.sleep_until_us(deadline);
    return false;
  }
  platform::RxChar read() { return port_ ? port_->read_char() : platform::RxChar{}; }
  void discard() {
    if (port_) port_->discard_input();
  }

  // The bus is quiet when nothing has been received for 35 units.  It counts
  // as busy when no such quiet stretch ends within 9500 units of the start of
  // the wait: the limit is on the whole wait, so a radio that chatters at bus
  // speed gives "bus busy" after 5 s instead of holding the program for ever.
  int quiet_bus() {
    int64_t busy_end = now() + units(busy_units);
    discard();
    int64_t last = now();
    for (;;) {
      int64_t quiet_at = last + units(quiet_units);
      if (!wait(std::min(quiet_at, busy_end))) return quiet_at <= busy_end ? rib_ok : rib_busy;
      discard();
      last = now();
      if (last >= busy_end) return rib_busy;
    }
  }

  // What is left of a cut transaction: its reply starts within the
  // response limit of the last character sent and goes on with the
  // character gap.  Everything received until it is over is dropped; the
  // busy limit bounds the wait.  Returns the characters dropped.
  int drain_cut() {
    if (!port_) return 0;
    const int64_t give_up = now() + units(busy_units);
    int64_t until = std::max(now(), l_.last_sent_us + units(start_units) + latency_);
    int dropped = 0;
    while (now() < give_up && wait(std::min(until, give_up))) {
      while (port_->char_waiting()) {
        read();
        ++dropped;
      }
      until = std::max(until, now() + units(gap_units) + latency_);
    }
    return dropped;
  }

  int send(const std::vector<uint8_t>& chars) {
    for (std::size_t i = 0; i < chars.size(); ++i) {
      discard();
      if (port_) port_->write_char(chars[i]);
      const bool echoed = wait(now() + units(echo_units) + latency_);
      l_.last_sent_us = now();
      if (!echoed) {
        note_ =
            "no echo of character " + std::to_string(i + 1) + " of " + std::to_string(chars.size());
        return rib_no_echo;
      }
      platform::RxChar e = read();
      if (e.error() || e.ch != chars[i]) {
        note_ = "echo of character " + std::to_string(i + 1) + " was " + quoted_chars({&e.ch, 1}) +
                (e.parity ? " with a parity error" : "") +
                (e.framing ? " with a framing error" : "") +
                (e.overrun ? " after an overrun" : "") + ", sent " + quoted_chars({&chars[i], 1});
        return rib_collision;
      }
    }
    return rib_ok;
  }

  int receive_chars(std::size_t k) {
    for (std::size_t i = 0; i < k; ++i) {
      if (!wait(now() + units(gap_units) + latency_)) {
        note_ = "response stopped after " + std::to_string(rx_.size()) + " characters";
        return rib_gap;
      }
      platform::RxChar c = read();
      if (c.parity) {
        note_ = "parity error on response character " + std::to_string(rx_.size() + 1);
        return rib_parity;
      }
      if (c.overrun || c.framing) {
        note_ = std::string(c.framing ? "framing error" : "overrun") + " on response character " +
                std::to_string(rx_.size() + 1);
        return rib_collision;
      }
      rx_.push_back(c.ch);
    }
    return rib_ok;
  }

  int receive() {
    rx_.clear();
    skipped_.clear();
    int64_t deadline = now() + units(start_units);
    for (;;) {
      if (!wait(deadline)) {
        note_ = "no response start character";
        return rib_no_response;
      }
      platform::RxChar c = read();
      if (c.ch == l_.rsp_start) break;
      if (skipped_.size() < 64) skipped_.push_back(c.ch);
    }
    rx_.push_back(l_.rsp_start);
    if (int res = receive_chars(10)) return res;
    int len = wire::frame::data_length(rx_[5], rx_[6]);
    return receive_chars(2 * (static_cast<std::size_t>(len) + 1));
  }

  int decode(std::span<uint8_t> buf, int reply_length) {
    bytes_ = wire::frame::decode(std::span<const uint8_t>(rx_).subspan(1));
    if (!wire::frame::checksum_ok(bytes_)) return rib_checksum;
    // Every character carries a nibble as 0x30 to 0x3F.  Damage to the upper
    // bits decodes to the same sum, so the checksum alone would let it and a
    // second damaged character that cancels it through.
    for (std::size_t i = 1; i < rx_.size(); ++i) {
      if ((rx_[i] & 0xF0) != 0x30) {
        note_ = "response character " + std::to_string(i + 1) + " is no nibble";
        return rib_checksum;
      }
    }
    if (bytes_[1] == wire::frame::nack) return rib_nack;
    // Noise can make a frame of the wrong size whose checksum still adds up.
    if (reply_length >= 0 && bytes_[2] != reply_length) {
      note_ = "response of " + std::to_string(bytes_[2]) + " data bytes, expected " +
              std::to_string(reply_length);
      return rib_checksum;
    }
    std::size_t len = bytes_.size() - 1 - wire::frame::header_size;
    for (std::size_t i = 0; i < wire::frame::header_size + len && i + 1 < buf.size(); ++i)
      buf[i + 1] = bytes_[i];
    return rib_ok;
  }

  // The trace.
  std::ostream* out() { return l_.trace; }
  // Wall-clock time of day, then milliseconds since the first frame.
  std::string stamp() {
    if (l_.trace_t0 < 0) l_.trace_t0 = now();
    const platform::DateTime w = clock_.wall();
    char tmp[48];
    std::snprintf(tmp, sizeof tmp, "%02d:%02d:%02d.%02d %10.3f ms", w.hour % 100, w.minute % 100,
                  w.second % 100, w.hundredths % 100,
                  static_cast<double>(now() - l_.trace_t0) / 1000.0);
    return tmp;
  }

  Radio r_;
  Link& l_;
  platform::SerialPort* port_;
  platform::Clock& clock_;
  std::vector<uint8_t> rx_, skipped_, bytes_;
  std::string note_;
  int64_t latency_;
};

}  // namespace

void trace_header(std::ostream& o, int year, int month, int day, int hour, int minute, int second,
                  const std::string& program, const std::string& port1, const std::string& port2,
                  double bus_latency_ms) {
  char when[32];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", year % 10000, month % 100,
                day % 100, hour % 100, minute % 100, second % 100);
  o << "==== " << when << " " << program << ", port 1 " << port1 << ", port 2 " << port2
    << ", 952 baud 7E1, extra allowance ";
  if (bus_latency_ms < 0)
    o << "the line's own";
  else
    o << bus_latency_ms << " ms";
  o << "\n";
}

int64_t latency_allowance_us(const Link& l) {
  if (l.bus_latency_us >= 0) return l.bus_latency_us;
  return l.port ? l.port->latency_allowance_us() : 0;
}

const char* result_name(int code) {
  switch (code) {
    case rib_ok:
      return "ok";
    case rib_parity:
      return "parity error";
    case rib_no_response:
      return "no response";
    case rib_gap:
      return "inner-byte delay";
    case rib_checksum:
      return "checksum error";
    case rib_no_echo:
      return "no echo (power fault)";
    case rib_collision:
      return "bus collision";
    case rib_busy:
      return "bus busy";
    case rib_nack:
      return "not acknowledged";
    case rib_no_prog:
      return "write refused";
    default:
      return "unknown";
  }
}

void rib_calibrate(Radio r) {
  // The Clock counts microseconds, so the unit needs no measuring: it is
  // 0.525 ms, half a bit time at 952 baud.
  r.link.unit_us = 525;
}

int rib_transact(Radio r, std::span<uint8_t> buf, uint16_t address, uint8_t length, uint16_t opcode,
                 uint8_t start, int n, int reply_length) {
  // Whatever the screen says about this bus work is shown before it starts.
  r.m.present();
  // A port that was busy or went away may be back by now.
  uart_reopen(r);
  Transaction t(r);
  n = std::clamp(n, 0, static_cast<int>(buf.size()));
  std::vector<uint8_t> bytes =
      wire::frame::request_bytes(opcode, length, address, buf.first(static_cast<std::size_t>(n)));
  std::vector<uint8_t> chars = wire::frame::encode(start, bytes);
  long no = ++r.link.transactions;
  int64_t began = t.now();
  if (auto* o = t.out()) {
    char head[96];
    std::snprintf(head, sizeof head, " #%ld 0x%02X %s, address 0x%04X, %d data bytes\n", no,
                  opcode & 0xFF, opcode_name(opcode), address, n);
    *o << t.stamp() << head;
    if (!r.link.trace_plain.empty())
      *o << t.stamp() << "   plain data       " << hex_bytes(r.link.trace_plain) << "\n";
  }
  r.link.trace_plain.clear();

  if (r.link.transaction_open) {
    const int64_t from = t.now();
    const int dropped = t.drain_cut();
    if (auto* o = t.out())
      *o << t.stamp() << "   after a cut transaction: " << dropped << " characters dropped in "
         << static_cast<double>(t.now() - from) / 1000.0 << " ms\n";
  }
  r.link.transaction_open = true;

  int res = rib_ok;
  int retried = 0;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    if (attempt > 1) {
      ++retried;
      ++r.link.retries;
    }
    t.note_.clear();
    t.rx_.clear();
    t.skipped_.clear();
    t.bytes_.clear();
    res = t.quiet_bus();
    if (res == rib_ok) {
      if (auto* o = t.out())
        *o << t.stamp() << "   attempt " << attempt << " sent     " << hex_bytes(bytes)
           << ", checksum " << hex_bytes(std::vector<uint8_t>{wire::frame::checksum(bytes)}) << " ("
           << chars.size() << " characters)\n";
      res = t.send(chars);
    } else {
      t.note_ = "bus never quiet";
    }
    if (res == rib_ok) res = t.receive();
    if (res == rib_ok) res = t.decode(buf, reply_length);
    if (auto* o = t.out()) {
      if (!t.skipped_.empty())
        *o << t.stamp() << "   ignored before start " << quoted_chars(t.skipped_) << "\n";
      if (!t.bytes_.empty())
        *o << t.stamp() << "   attempt " << attempt << " received " << hex_bytes(t.bytes_) << "\n";
      else if (!t.rx_.empty())
        *o << t.stamp() << "   attempt " << attempt << " received " << quoted_chars(t.rx_) << "\n";
      *o << t.stamp() << "   attempt " << attempt << ": " << res << " " << result_name(res)
         << (t.note_.empty() ? "" : " (" + t.note_ + ")") << "\n";
    }
    if (res == rib_ok || res == rib_busy) break;
  }
  if (auto* o = t.out()) {
    char tail[128];
    std::snprintf(tail, sizeof tail, " #%ld result %d %s, %d %s, %.1f ms\n", no, res,
                  result_name(res), retried, retried == 1 ? "retry" : "retries",
                  static_cast<double>(t.now() - began) / 1000.0);
    *o << t.stamp() << tail;
    o->flush();
  }
  r.link.transaction_open = false;
  return res;
}

}  // namespace radio
