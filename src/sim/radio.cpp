/*
 * Plays the far end of the serial line: echoes characters, gathers request frames, acts on them
 * and queues the responses. from_pc collects a frame and, once the opcode is in, asks fault_for
 * which fault hits it; handle_frame then checks, carries out and logs the command, and respond
 * times the reply. Echoes and replies go through send into one queue, drained with peek_to_pc
 * followed by pop_to_pc. Nothing here waits: time exists as the stamps on the characters.
 */
#include "sim/radio.hpp"

#include <algorithm>

#include "wire/frame.hpp"
#include "wire/opcodes.hpp"
#include "wire/scrambler.hpp"

namespace sim {

namespace fr = wire::frame;
namespace sc = wire::scrambler;
namespace op = wire::opcode;

namespace {
constexpr int64_t frame_timeout_us = 100'000;  // a pause this long abandons a frame
constexpr int64_t slow_gap_us = 30'000;
constexpr uint8_t chatter_char = 0x55;
constexpr int refusal_data = op::refusal_length;  // the refusal reply's length byte is its marker
constexpr uint16_t version_addr = 0xC04C;
constexpr std::string_view version_prefix = "KVR350/S ";  // bytes 0 to 8 at 0xC04C
}  // namespace

Radio::Radio(platform::Clock& clock, int model_code)
    : clock_(clock), mem_(default_codeplug(model_code)) {
  std::copy(version_prefix.begin(), version_prefix.end(), version_block_.begin());
  set_sw_version(default_sw_version);
}

void Radio::load(std::span<const uint8_t> image) {
  std::copy_n(image.begin(), std::min(image.size(), mem_.size()), mem_.begin());
}

// Covers the code and the serial with one checksum, at 0x1CF. The switch block and the systems
// stay as they are, whatever the new code.
void Radio::set_model_code(uint8_t code) {
  mem_[0x1CE] = code;
  mem_[0x1CF] = block_checksum(std::span<const uint8_t>(mem_).subspan(0x1C0, 15));
}

void Radio::set_serial(std::string_view s) {
  for (std::size_t i = 0; i < 14; ++i)
    mem_[0x1C0 + i] = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
  mem_[0x1CF] = block_checksum(std::span<const uint8_t>(mem_).subspan(0x1C0, 15));
}

std::string Radio::serial() const {
  return std::string(mem_.begin() + 0x1C0, mem_.begin() + 0x1CE);
}

void Radio::set_sw_version(std::string_view v) {
  for (std::size_t i = 0; i < 5; ++i)
    version_block_[9 + i] = i < v.size() ? static_cast<uint8_t>(v[i]) : ' ';
}

std::string Radio::sw_version() const {
  return std::string(version_block_.begin() + 9, version_block_.end());
}

uint8_t Radio::radio_byte(uint16_t addr) const {
  if (addr >= version_addr && addr < version_addr + version_block_.size())
    return version_block_[addr - version_addr];
  return 0xFF;
}

// align_ becomes the event's after, so a caller copies the state first, changes it, and then calls
// this.
void Radio::tell(Event::Kind kind, const AlignmentState& before, uint16_t address, int count) {
  if (on_event_) on_event_(Event{kind, before, align_, address, count});
}

std::vector<Command> Radio::commands_of(uint8_t opcode) const {
  std::vector<Command> out;
  for (const auto& c : log_)
    if (c.opcode == opcode && !c.nacked) out.push_back(c);
  return out;
}

int Radio::count(uint8_t opcode) const { return static_cast<int>(commands_of(opcode).size()); }

void Radio::inject(FaultPlan p) {
  // Chatter with no opcode and nothing to let through starts at once, without a frame to trigger
  // it; otherwise it is queued and starts in respond.
  if (p.fault == Fault::bus_busy && !p.opcode && p.after == 0) {
    chatter_ = true;
    chatter_next_us_ = clock_.now_us() + char_us;
    return;
  }
  faults_.push_back(p);
}

void Radio::clear_faults() {
  faults_.clear();
  // This is an index into faults_, so it must be reset together with the list.
  last_hit_plan_ = -1;
  chatter_ = false;
}

std::optional<Fault> Radio::fault_for(uint8_t opcode) {
  // A command hit is sent again at once, frame after frame, until its tries are used up.
  const bool retry = last_hit_plan_ >= 0 && opcode == last_opcode_ && tries_hit_ < fr::attempts;
  last_opcode_ = opcode;
  // If attempts were 3, the first hit sets tries_hit_ to 1, two more frames of that opcode are hit
  // without using up after or times, and a fourth is counted afresh.
  if (retry) {
    ++tries_hit_;
    return faults_[static_cast<std::size_t>(last_hit_plan_)].fault;
  }
  last_hit_plan_ = -1;
  std::optional<Fault> hit;
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    FaultPlan& p = faults_[i];
    if (p.opcode && *p.opcode != opcode) continue;
    if (p.times == 0) continue;
    // Counts down even when another plan has already hit this frame. With one plan for a single
    // frame and a second with after = 1, the first hits frame 1 and the second frame 2.
    if (p.after > 0) {
      --p.after;
      continue;
    }
    if (hit) continue;  // one fault per frame; the others wait their turn
    // A negative count stays as it is and never runs out. A used-up plan stays in the list at 0,
    // which keeps the indices valid.
    if (p.times > 0) --p.times;
    hit = p.fault;
    if (p.whole_command) {
      last_hit_plan_ = static_cast<int>(i);
      tries_hit_ = 1;
    }
  }
  return hit;
}

void Radio::send(platform::LineChar c) {
  c.at_us += latency_us_;
  // Keeps out_ in time order, with equal times in order of arrival: a reply is queued whole, ahead
  // of time, and an echo sent meanwhile may belong between its characters.
  auto pos = std::upper_bound(out_.begin(), out_.end(), c.at_us,
                              [](int64_t t, const platform::LineChar& x) { return t < x.at_us; });
  out_.insert(pos, c);
}

void Radio::from_pc(uint8_t ch, int64_t end_us) {
  if (in_frame_ && end_us - last_rx_us_ > frame_timeout_us) in_frame_ = false;
  last_rx_us_ = end_us;
  // A start character begins a new frame wherever it comes, even inside another one, and ends the
  // silence of a dead one.
  if (ch == fr::request_start) {
    in_frame_ = true;
    frame_dead_ = false;
    frame_.clear();
    frame_fault_.reset();
    send({{ch}, end_us});
    return;
  }
  if (frame_dead_) return;  // the RIB is off: no echo, nothing reaches the radio
  if (!in_frame_) {
    send({{ch}, end_us});  // stray characters are echoed and otherwise ignored
    return;
  }
  frame_.push_back(ch);
  // Two characters make a byte, so the fourth completes byte 1, the opcode. Asking just here
  // counts each frame once. The echo faults act from the fifth character on, so the start
  // character and four more are still echoed.
  if (frame_.size() == 4)
    frame_fault_ = fault_for(fr::decode(std::span<const uint8_t>(frame_).subspan(2, 2))[0]);
  if (frame_.size() >= 5 && frame_fault_ == Fault::no_echo) {
    frame_dead_ = true;
    in_frame_ = false;
    return;
  }
  if (frame_.size() >= 5 && frame_fault_ == Fault::broken_echo) {
    send({{static_cast<uint8_t>(ch ^ 0x01)}, end_us});  // a collision: the radio heard garbage too
    in_frame_ = false;
    return;
  }
  send({{ch}, end_us});
  if (frame_.size() >= 6) {
    std::size_t n = static_cast<std::size_t>(fr::data_length(frame_[4], frame_[5]));
    // Header, data and checksum at two characters a byte; one data byte makes 2 * (5 + 1 + 1) = 14
    // characters after the start character.
    if (frame_.size() == 2 * (fr::header_size + n + 1)) {
      in_frame_ = false;
      handle_frame(end_us);
    }
  }
}

std::optional<std::vector<uint8_t>> Radio::read_bytes(uint8_t opcode, uint16_t address,
                                                      int count) const {
  // A read may end exactly at the end of the memory: 16 bytes from 0x1F0 pass, 17 do not. Reads of
  // the radio's own memory have no such limit and give 0xFF outside the version block.
  if (opcode == op::read_codeplug && address + count > static_cast<int>(mem_.size()))
    return std::nullopt;
  std::vector<uint8_t> out;
  for (int i = 0; i < count; ++i) {
    auto a = static_cast<uint16_t>(address + i);
    out.push_back(opcode == op::read_codeplug ? mem_[a] : radio_byte(a));
  }
  return out;
}

void Radio::handle_frame(int64_t end_us) {
  std::vector<uint8_t> bytes = fr::decode(frame_);
  Command cmd;
  cmd.opcode = bytes[1];
  cmd.address = static_cast<uint16_t>(bytes[3] << 8 | bytes[4]);
  // The frame's size came from the nibbles of its length characters; a
  // character outside 0x30-0x3F can make the length byte say otherwise.
  const std::size_t n = bytes.size() - fr::header_size - 1;
  const bool garbled = bytes[2] != n || std::any_of(frame_.begin(), frame_.end(),
                                                    [](uint8_t c) { return (c & 0xF0) != 0x30; });
  std::vector<uint8_t> data(bytes.begin() + 5, bytes.begin() + 5 + static_cast<std::ptrdiff_t>(n));
  cmd.count = static_cast<int>(n);
  cmd.data = data;
  cmd.raw = data;
  cmd.at_us = end_us;
  std::optional<Fault> f = frame_fault_;
  // With these faults the command is checked and logged but changes nothing. The others spoil just
  // the reply, so a command sent again after one of them is carried out twice.
  bool acts = !(f == Fault::no_response || f == Fault::nack || f == Fault::refuse_write ||
                f == Fault::bus_busy);

  bool nack = garbled || !fr::checksum_ok(bytes) || bytes[0] != 0;
  bool refuse = false;
  std::vector<uint8_t> reply;
  const AlignmentState before = align_;
  if (!nack) {
    switch (cmd.opcode) {
      case op::pass_open:
        if (acts && !programming_) {
          programming_ = true;
          tell(Event::Kind::pass_open, before);
        }
        break;
      case op::pass_close:
        if (acts && programming_) {
          programming_ = false;
          tell(Event::Kind::pass_closed, before);
        }
        break;
      case op::write_memory: {
        if (n < 1) {
          nack = true;
          break;
        }
        std::vector<uint8_t> plain(n - 1);
        sc::descramble_chain(data, plain);
        cmd.count = static_cast<int>(plain.size());
        cmd.data = plain;
        // The first data byte is the key, so plain is one shorter than data. A refusal is no nack:
        // the frame was understood and gets a reply of its own.
        if (!programming_ || cmd.address + plain.size() > mem_.size()) {
          refuse = true;
          if (acts) tell(Event::Kind::write_refused, before, cmd.address, cmd.count);
        } else if (acts) {
          std::copy(plain.begin(), plain.end(), mem_.begin() + cmd.address);
          tell(Event::Kind::write, before, cmd.address, cmd.count);
        }
        break;
      }
      case op::read_radio:
      case op::read_codeplug: {
        if (n < 2) {
          nack = true;
          break;
        }
        int count = sc::descramble(data[1], data[0]);
        cmd.count = count;
        cmd.data.clear();
        std::optional<std::vector<uint8_t>> plain = read_bytes(cmd.opcode, cmd.address, count);
        // The reply holds the key as well and its length must fit one byte: 254 + 1 = 255 does,
        // 255 + 1 would read as 0.
        if (!plain || count > 254) {
          nack = true;
          break;
        }
        reply.push_back(sc::next_key(key_seed_));
        reply.insert(reply.end(), plain->begin(), plain->end());
        sc::scramble_chain(reply);
        break;
      }
      case op::set_mode:
        if (acts && align_.mode != cmd.address >> 8) {
          align_.mode = static_cast<uint8_t>(cmd.address >> 8);
          tell(Event::Kind::mode, before);
        }
        break;
      case op::set_frequency:
        // The whole operand is the word: 815.5125 MHz transmit is 380 steps above the base, 380 *
        // 32 = 0x2F80, with bit 15 set 0xAF80.
        if (acts && align_.frequency.word != cmd.address) {
          align_.frequency.word = cmd.address;
          tell(Event::Kind::frequency, before);
        }
        break;
      case op::set_softpot:
        if (n != 4) {
          nack = true;
        } else if (acts) {
          // Recorded for each operand, control byte included, even when nothing changed;
          // align_.softpot keeps just the last frame and decides whether an event is told.
          softpots_[cmd.address] = {data[0], data[1], data[2], data[3]};
          Softpot pot{cmd.address, data[0], data[1], data[2], data[3]};
          if (align_.softpot != pot) {
            align_.softpot = pot;
            tell(Event::Kind::softpot, before);
          }
        }
        break;
      case op::set_audio_path:
        if (n < 1) {
          nack = true;
        } else if (acts) {
          AudioPath path{cmd.address, data[0]};
          if (align_.audio != path) {
            align_.audio = path;
            tell(Event::Kind::audio, before);
          }
        }
        break;
      default:
        nack = true;
    }
  }
  // Set before the injected faults are applied, so the log holds the radio's own verdict on the
  // frame and commands_of still counts a command that a fault nacked.
  cmd.nacked = nack;
  if (log_.size() < 100'000) log_.push_back(cmd);
  if (f == Fault::refuse_write) refuse = true;
  if (f == Fault::nack) nack = true;
  // A nack outranks a refusal. The zeros replace read data too, since the refuse_write fault can
  // hit a frame of another opcode.
  if (refuse && !nack) reply.assign(refusal_data, 0);
  respond(end_us, cmd.opcode, cmd.address, nack ? std::vector<uint8_t>{} : reply, nack, f);
}

void Radio::respond(int64_t end_us, uint8_t opcode, uint16_t address, std::vector<uint8_t> data,
                    bool nack, std::optional<Fault> f) {
  if (f == Fault::no_response) return;
  if (f == Fault::bus_busy) {
    chatter_ = true;
    chatter_next_us_ = end_us + turnaround_us_ + char_us;
    return;
  }
  // Shortened before the length byte and the checksum are made, so both agree with the data that
  // is left.
  if (f == Fault::short_reply && !data.empty()) data.pop_back();
  std::vector<uint8_t> bytes = {0x00, nack ? fr::nack : opcode, static_cast<uint8_t>(data.size()),
                                static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
  bytes.insert(bytes.end(), data.begin(), data.end());
  std::vector<uint8_t> chars = fr::encode(fr::response_start, bytes);
  if (f == Fault::bad_checksum) chars.back() ^= 0x01;
  int64_t t = end_us + turnaround_us_;
  if (f == Fault::leading_noise) {
    for (uint8_t junk : {uint8_t{'Z'}, uint8_t{0x05}, uint8_t{'7'}}) {
      t += char_us;
      send({{junk}, t});
    }
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // The shortest reply has 13 characters, the start character and six bytes, so indexes 7 and 12
    // exist in every reply and these faults cannot miss.
    if (f == Fault::slow_gap && i == 12) t += slow_gap_us;
    // A stamp is the end of its character: with 5 ms turnaround and 10.5 ms a character, the first
    // is complete 15.5 ms after the request.
    t += char_us;
    platform::LineChar c{{chars[i]}, t};
    if (i == 7 && f == Fault::parity_error) c.c.parity = true;
    if (i == 7 && f == Fault::framing_error) c.c.framing = true;
    send(c);
  }
}

std::optional<platform::LineChar> Radio::peek_to_pc(int64_t horizon_us) {
  std::optional<platform::LineChar> best;
  if (!out_.empty() && out_.front().at_us <= horizon_us) best = out_.front();
  if (chatter_ && chatter_next_us_ <= horizon_us && (!best || chatter_next_us_ < best->at_us))
    best = platform::LineChar{{chatter_char}, chatter_next_us_};
  return best;
}

void Radio::pop_to_pc() {
  // Must choose as peek_to_pc does, the queue winning a tie, or a character other than the one
  // peeked would go. Chatter just moves on to its next time, so it lasts until clear_faults.
  bool chatter_first = chatter_ && (out_.empty() || chatter_next_us_ < out_.front().at_us);
  if (chatter_first) {
    chatter_next_us_ += char_us;
  } else if (!out_.empty()) {
    out_.pop_front();
  }
}

}  // namespace sim
