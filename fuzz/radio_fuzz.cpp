// A hostile or broken radio: whatever characters come back on the serial
// line, the radio commands and the bus driver end every command with one of
// their result codes, in bounded time, and hand back texts of the promised
// shape.
//
// Input: a header byte, then commands.  Each command is a byte choosing the
// command and a few parameter bytes; the characters the radio sends after
// each request (a burst) come from the input as the driver waits for them.
//   header bit 0: the echo of each character the PC sends is taken from the
//                 input (kept, lost, changed or with a parity error);
//                 otherwise every echo is perfect
//   header bit 1: --bus-latency 20 ms
//   header bit 2: the radio chatters before the first command
//   burst: a word (character count, modulo 700), then per character a
//          control byte and the character.  Control below 0x80: the
//          character follows the one before after 0.1 ms per step beyond
//          the wire time; 0x80 to 0xDF: after 20 ms per step beyond 0x7F;
//          0xE0 and up: at once, with the line status flags of its low
//          three bits (parity, framing, overrun).
#include <algorithm>
#include <deque>
#include <string>

#include "codeplug/models.hpp"
#include "fuzz_target.hpp"
#include "platform/disk.hpp"
#include "platform/machine.hpp"
#include "platform/memory.hpp"
#include "platform/serial.hpp"
#include "platform/virtual/script_keyboard.hpp"
#include "platform/virtual/serial_sim.hpp"
#include "platform/virtual/virtual_clock.hpp"
#include "radio/bus_driver.hpp"
#include "radio/link.hpp"
#include "radio/radio_commands.hpp"
#include "state/radio_model.hpp"
#include "wire/frame.hpp"

namespace {

constexpr int64_t char_us = 10'500;  // one character on the wire at 952 baud

// The serial line to the radio: echoes what the PC sends, and once the PC
// has sent and waits for something else, plays the next burst of the input.
class HostileLine : public platform::SerialPort {
 public:
  HostileLine(platform::VirtualClock& clock, FuzzInput& in, bool echo_from_input, bool chatter)
      : clock_(clock), in_(in), echo_from_input_(echo_from_input), burst_due_(chatter) {}

  void save_settings() override {}
  void restore_settings() override {}
  void program(uint16_t, uint8_t) override {}

  void write_char(uint8_t ch) override {
    count_call();
    const int64_t start = std::max(clock_.now_us(), tx_free_);
    tx_free_ = start + char_us;
    burst_due_ = true;
    platform::RxChar e{ch};
    if (echo_from_input_) {
      switch (in_.next()) {
        case 0xFD:
          return;  // lost
        case 0xFE:
          e.ch ^= 0x01;
          break;
        case 0xFF:
          e.parity = true;
          break;
        default:
          break;
      }
    }
    schedule({e, tx_free_}, true);
  }

  bool char_waiting() override {
    count_call();
    return !rx_.empty() && rx_.front().c.at_us <= clock_.now_us();
  }

  platform::RxChar read_char() override {
    if (!char_waiting()) return {};
    const platform::RxChar c = rx_.front().c.c;
    rx_.pop_front();
    // The start character counts whatever its line status: only the
    // characters after it are checked for line errors.
    if (c.ch == wire::frame::response_start) ++starts_read_;
    return c;
  }

  void discard_input() override {
    while (char_waiting()) rx_.pop_front();
  }

  bool wait_input(int64_t deadline_us) override {
    count_call();
    if (char_waiting()) return true;
    // The PC has stopped sending: the radio answers (or not).
    if (burst_due_ && !echo_pending()) {
      burst_due_ = false;
      play_burst();
      if (char_waiting()) return true;
    }
    if (!rx_.empty() && rx_.front().c.at_us <= deadline_us) {
      clock_.sleep_until_us(rx_.front().c.at_us);
      return true;
    }
    clock_.sleep_until_us(deadline_us);
    return false;
  }

  std::string device() const override { return "hostile radio"; }
  std::string open_error() const override { return {}; }

  long starts_read() const { return starts_read_; }
  long calls() const { return calls_; }

 private:
  struct Scheduled {
    platform::LineChar c;
    bool echo;
  };

  void count_call() {
    // A driver that keeps asking without time passing would hang the
    // program on a real line.
    fuzz_require(++calls_ < 2'000'000);
  }

  bool echo_pending() const {
    return std::any_of(rx_.begin(), rx_.end(), [](const Scheduled& s) { return s.echo; });
  }

  void schedule(platform::LineChar c, bool echo) {
    auto at = std::upper_bound(rx_.begin(), rx_.end(), c.at_us,
                               [](int64_t t, const Scheduled& s) { return t < s.c.at_us; });
    rx_.insert(at, {c, echo});
  }

  void play_burst() {
    const int count = in_.word() % 700;
    int64_t t = clock_.now_us();
    for (int i = 0; i < count; ++i) {
      const uint8_t ctl = in_.next();
      platform::RxChar c{in_.next()};
      t += char_us;
      if (ctl < 0x80) {
        t += ctl * 100;
      } else if (ctl < 0xE0) {
        t += (ctl - 0x7F) * 20'000;
      } else {
        c.parity = ctl & 1;
        c.framing = ctl & 2;
        c.overrun = ctl & 4;
      }
      schedule({c, t}, false);
    }
  }

  platform::VirtualClock& clock_;
  FuzzInput& in_;
  bool echo_from_input_;
  bool burst_due_;
  int64_t tx_free_ = 0;
  std::deque<Scheduled> rx_;
  long starts_read_ = 0;
  long calls_ = 0;
};

// The longest one transaction may take with n data bytes in its request:
// five attempts, each a quiet-bus wait, the echoes, the response start and
// the longest response.
int64_t transaction_limit_us(const radio::Link& l, int n) {
  const int64_t u = l.unit_us;
  const int64_t request_chars = 11 + 2 * (n + 1);
  const int64_t response_chars = static_cast<int64_t>(wire::frame::frame_chars(255));
  const int64_t attempt =
      radio::busy_units * u + request_chars * (radio::echo_units * u + l.bus_latency_us) +
      radio::start_units * u + response_chars * (radio::gap_units * u + l.bus_latency_us);
  return radio::attempts * attempt;
}

bool letter_digit_or_blank(char c) {
  return c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in{data, size};
  const uint8_t header = in.next();

  platform::VirtualClock clock;
  platform::ScriptKeyboard keys{clock};
  platform::NullDisplay display;
  platform::SilentSpeaker speaker;
  platform::Disk disk{"."};
  platform::Memory memory;
  platform::Machine m{display, keys, clock, speaker, disk, memory};
  HostileLine line{clock, in, (header & 1) != 0, (header & 4) != 0};
  radio::Link link;
  link.port = &line;
  radio::Radio r{link, m};
  radio::rib_calibrate(r);
  link.bus_latency_us = (header & 2) ? 20'000 : 0;

  for (int k = 0; k < 24 && !in.empty(); ++k) {
    const uint8_t op = in.next();
    const long starts_before = line.starts_read();
    const int64_t began = clock.now_us();
    int transactions = 1;
    int request_bytes = 4;
    int pauses_ms = 0;
    bool writes = false;
    bool plain = false;  // the response header stays in radio_buf[1..5]
    std::string text;
    std::size_t text_len = 0;
    int returned = -1;  // what a command hands back, for those that do
    switch (op % 12) {
      case 0: {
        const uint16_t addr = in.word();
        const uint16_t count = in.next();
        for (int i = 1; i <= count; ++i)
          link.radio_buf[static_cast<std::size_t>(i)] = static_cast<uint8_t>(i);
        returned = radio::write_memory(r, addr, count);
        request_bytes = std::min<int>(count, 254) + 1;
        writes = true;
        break;
      }
      case 1: {
        const uint16_t addr = in.word();
        const uint8_t count = in.next();
        returned = radio::read_codeplug_bytes(r, addr, count);
        break;
      }
      case 2: {
        const uint16_t addr = in.word();
        const uint8_t count = in.next();
        returned = radio::read_radio_bytes(r, addr, count);
        break;
      }
      case 3: {
        uint8_t p[6];
        for (auto& b : p) b = in.next();
        returned = radio::set_softpot(r, p[0], p[1], p[2], p[3], p[4], p[5]);
        plain = true;
        break;
      }
      case 4: {
        uint8_t p[3];
        for (auto& b : p) b = in.next();
        returned = radio::set_audio_path(r, p[0], p[1], p[2]);
        plain = true;
        break;
      }
      case 5:
        returned = radio::set_frequency(r, in.word());
        plain = true;
        break;
      case 6:
        returned = radio::set_mode(r, in.next());
        plain = true;
        break;
      case 7:
        returned = radio::prepare_radio(r);
        transactions = 2;
        pauses_ms = 1900;
        plain = true;
        break;
      case 8:
        returned = radio::finish_radio(r);
        pauses_ms = 1900;
        plain = true;
        break;
      case 9:
        text = radio::read_model(r);
        text_len = 12;
        break;
      case 10:
        text = radio::read_serial(r);
        text_len = 14;
        break;
      default:
        text = radio::read_radio_sw_version(r);
        text_len = 5;
        break;
    }

    const int res = link.radio_result;
    if (returned >= 0) fuzz_require(returned == res);
    fuzz_require(res >= radio::rib_ok && res <= (writes ? radio::rib_no_prog : radio::rib_nack));
    // Success needs a response that began with the start character.
    if (res == radio::rib_ok) {
      fuzz_require(line.starts_read() > starts_before);
      if (plain) fuzz_require(link.radio_buf[2] != wire::frame::nack);
    }
    fuzz_require(clock.now_us() - began <=
                 transactions * transaction_limit_us(link, request_bytes) + pauses_ms * 1000);
    if (text_len) fuzz_require(text.size() == text_len);
    if (op % 12 == 9) {
      bool known = text == "????????????";
      for (uint8_t code = 1; code <= 7; ++code)
        known = known || text == codeplug::model_text_of_code(code);
      fuzz_require(known);
    }
    if (op % 12 == 10) fuzz_require(std::all_of(text.begin(), text.end(), letter_digit_or_blank));
  }
  return 0;
}
