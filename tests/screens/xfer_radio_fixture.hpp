#pragma once
// What the read and program scenarios share: the program as the
// Get/Save/Program menu leaves it before F2 or F8, the frames shown during
// pauses, the radio's commands, and a wire between the PC and the simulated
// radio that can go bad the way serial lines do.
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frames.hpp"
#include "harness.hpp"
#include "radio/bus_driver.hpp"
#include "radio/port_setup.hpp"
#include "radio/radio_commands.hpp"
#include "shell/shell.hpp"
#include "state/app.hpp"
#include "ui/ui.hpp"
#include "wire/frame.hpp"
#include "wire/opcodes.hpp"

namespace xfer_fixture {

using testing_support::VirtualPc;

inline constexpr uint8_t op_prepare = wire::opcode::pass_open, op_finish = wire::opcode::pass_close,
                         op_write = wire::opcode::write_memory,
                         op_read_radio = wire::opcode::read_radio,
                         op_read = wire::opcode::read_codeplug;

// Legends, the frame, the radio link on port 1, and the menu's title and
// legend: where F2 and F8 start.
inline void at_menu(App& app) {
  ui::Ui& u = app.ui;
  ui::install_critical_handler(u);
  shell::load_legends(app.ui, app.m.disk);
  ui::normal_colour(u);
  ui::outline(u);
  show_model_header(app);
  radio::set_rsp_start(app.link);
  radio::uart_init(radio::Radio{app.link, app.m}, 1, radio::rib_baud, radio::rib_lcr);
  radio::rib_calibrate(radio::Radio{app.link, app.m});
  u.screen_title = "GET/SAVE/PROG";
  std::string saved;
  ui::enter(u, saved, "", 21);
  u.screen_title = "GET/SAVE/PROG";
  ui::status(u);
}

using testing_support::frame_with;
using testing_support::scale_cells;
using testing_support::status_frame;
using testing_support::text;

inline std::vector<uint8_t> opcodes(const sim::Radio& r) {
  std::vector<uint8_t> out;
  for (const auto& c : r.commands()) out.push_back(c.opcode);
  return out;
}

// Every file on the drives, by path below the working directory.
inline std::vector<std::string> files_on_drives(const VirtualPc& pc) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(pc.home() / "drives"))
    if (e.is_regular_file()) out.push_back(std::filesystem::relative(e.path(), pc.home()).string());
  std::sort(out.begin(), out.end());
  return out;
}

// A line in front of the simulated radio: every character the radio sends
// goes through pass(), which delivers it (changed, moved in time, or not at
// all); the PC takes them in time order.
class RadioLine : public platform::LineDevice {
 public:
  explicit RadioLine(sim::Radio& radio) : radio_(radio) {}
  std::optional<platform::LineChar> peek_to_pc(int64_t horizon_us) override {
    while (auto c = radio_.peek_to_pc(horizon_us)) {
      radio_.pop_to_pc();
      pass(*c);
    }
    if (!queue_.empty() && queue_.front().at_us <= horizon_us) return queue_.front();
    return std::nullopt;
  }
  void pop_to_pc() override {
    if (!queue_.empty()) queue_.pop_front();
  }

 protected:
  virtual void pass(platform::LineChar c) = 0;
  void deliver(platform::LineChar c) {
    auto pos = std::upper_bound(queue_.begin(), queue_.end(), c.at_us,
                                [](int64_t t, const platform::LineChar& x) { return t < x.at_us; });
    queue_.insert(pos, c);
  }

  sim::Radio& radio_;

 private:
  std::deque<platform::LineChar> queue_;
};

// The serial line between the PC and the simulated radio, with the faults of
// a real line: once the radio has taken `after` commands, its responses come
// as garbage or one character short, or the line is cut and carries nothing
// either way.  `then` runs once at that moment, for changes behind the
// program's back.
class Wire : public RadioLine {
 public:
  enum class Fault { none, garbage, short_by_one, cut };
  Wire(sim::Radio& radio, Fault f, int after) : RadioLine(radio), fault_(f), after_(after) {}
  std::function<void(sim::Radio&)> then;

  void from_pc(uint8_t ch, int64_t end_us) override {
    if (then && active()) std::exchange(then, nullptr)(radio_);
    if (fault_ == Fault::cut && active()) cut_ = true;
    if (!cut_) radio_.from_pc(ch, end_us);
  }

 private:
  bool active() const { return static_cast<int>(radio_.commands().size()) >= after_; }

  // One character from the radio's side; echoes pass untouched (the PC never
  // sends the response start character).
  void pass(platform::LineChar c) override {
    if (cut_) return;
    if (c.c.ch == wire::frame::response_start && response_.empty()) {
      response_.push_back(c.c.ch);
      // The command this answers is already in the radio's log.
      fault_now_ = static_cast<int>(radio_.commands().size()) > after_ ? fault_ : Fault::none;
      return deliver(c);
    }
    if (response_.empty()) return deliver(c);
    response_.push_back(c.c.ch);
    const std::size_t i = response_.size() - 1;
    std::size_t total = 0;
    if (response_.size() >= 7)
      total = wire::frame::frame_chars(wire::frame::data_length(response_[5], response_[6]));
    const bool last = total != 0 && response_.size() == total;
    if (last) response_.clear();
    if (fault_now_ == Fault::garbage && i >= 11) c.c.ch = static_cast<uint8_t>("~Z\x13q#"[i % 5]);
    if (fault_now_ == Fault::short_by_one && last) return;
    deliver(c);
  }

  Fault fault_;
  int after_;
  bool cut_ = false;
  Fault fault_now_ = Fault::none;
  std::vector<uint8_t> response_;
};

// A line that damages chosen answers to codeplug reads: the nth read of an
// address (from 1, retries counted).  Seen damage puts a character outside
// the nibble range, so the frame fails and is sent again; unseen damage
// raises one data nibble and lowers a later one by as much, which the
// frame's checksum cannot tell from a good frame.  Where unseen damage
// falls moves with n, as noise does.
class DamagingLine : public RadioLine {
 public:
  enum class Damage { seen, unseen };
  struct At {
    uint16_t address;
    int nth;
    Damage damage;
  };
  DamagingLine(sim::Radio& radio, std::vector<At> at) : RadioLine(radio), at_(std::move(at)) {}

  void from_pc(uint8_t ch, int64_t end_us) override { radio_.from_pc(ch, end_us); }

 private:
  static constexpr std::size_t first_data = 11;

  void pass(platform::LineChar c) override {
    if (c.c.ch == wire::frame::response_start && index_ < 0) {
      index_ = 0;
      damage_ = std::nullopt;
      delta_ = 0;
      const auto& cmd = radio_.commands().back();  // the command this answers
      if (cmd.opcode == wire::opcode::read_codeplug) {
        const int nth = ++reads_[cmd.address];
        for (const At& a : at_)
          if (a.address == cmd.address && a.nth == nth) {
            damage_ = a.damage;
            unseen_at_ = first_data + 1 + 2 * static_cast<std::size_t>(nth);  // a low nibble
          }
      }
      return deliver(c);
    }
    if (index_ < 0) return deliver(c);
    const std::size_t i = static_cast<std::size_t>(++index_);
    if (i == 6) total_ = wire::frame::frame_chars(wire::frame::data_length(prev_, c.c.ch));
    prev_ = c.c.ch;
    if (damage_ == Damage::seen && i == first_data) c.c.ch = '~';
    if (damage_ == Damage::unseen && i >= unseen_at_ && i % 2 == unseen_at_ % 2) {
      const int nibble = c.c.ch & 0x0F;
      if (delta_ == 0) {
        delta_ = nibble < 15 ? 1 : -1;
        c.c.ch = static_cast<uint8_t>(c.c.ch + delta_);
      } else if (delta_ != 2 && nibble - delta_ >= 0 && nibble - delta_ <= 15) {
        c.c.ch = static_cast<uint8_t>(c.c.ch - delta_);
        delta_ = 2;  // done
      }
    }
    if (total_ != 0 && i + 1 == total_) index_ = -1;
    deliver(c);
  }

  std::vector<At> at_;
  std::map<uint16_t, int> reads_;
  int index_ = -1;  // position in the answer being passed, -1 between answers
  std::size_t total_ = 0, unseen_at_ = 0;
  uint8_t prev_ = 0;
  std::optional<Damage> damage_;
  int delta_ = 0;
};

// Puts a line between the PC's port 1 and the radio.
template <class Line, class... Args>
Line& insert_line(VirtualPc& pc, std::unique_ptr<Line>& holder, Args&&... args) {
  holder = std::make_unique<Line>(*pc.radio, std::forward<Args>(args)...);
  auto old = std::move(pc.line);
  pc.line = std::make_unique<platform::SimulatedLine>(pc.clock, *holder);
  if (old) pc.line->set_settings(old->settings());
  pc.machine.serial[0] = pc.line.get();
  if (pc.app->link.port == old.get()) pc.app->link.port = pc.line.get();
  return *holder;
}

inline Wire& insert_wire(VirtualPc& pc, std::unique_ptr<Wire>& holder, Wire::Fault f, int after) {
  return insert_line(pc, holder, f, after);
}

}  // namespace xfer_fixture
