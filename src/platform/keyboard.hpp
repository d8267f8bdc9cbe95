#pragma once
// platform/keyboard.hpp: the DOS keyboard: a BIOS buffer of at most 15 keys, each an ASCII code and
// a scan code.  readkey() hands an extended key over as 0, then its scan code.
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace platform {

struct Key {
  uint8_t ch = 0;    // ASCII code, 0 for an extended key
  uint8_t scan = 0;  // scan code
};

// Scan codes of the extended keys the program knows.
namespace scan {
inline constexpr uint8_t shift_tab = 0x0F;
inline constexpr uint8_t f1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr uint8_t f10 = 0x44;
inline constexpr uint8_t home = 0x47;
inline constexpr uint8_t up = 0x48;
inline constexpr uint8_t pgup = 0x49;
inline constexpr uint8_t left = 0x4B;
inline constexpr uint8_t right = 0x4D;
inline constexpr uint8_t end = 0x4F;
inline constexpr uint8_t down = 0x50;
inline constexpr uint8_t pgdn = 0x51;
inline constexpr uint8_t ins = 0x52;
inline constexpr uint8_t del = 0x53;
inline constexpr uint8_t shift_f1 = 0x54;
inline constexpr uint8_t f11 = 0x85;
inline constexpr uint8_t f12 = 0x86;
// Codes the key reader also takes: 0x1B as Esc, 0xA0 and 0xA4 as Up and
// Down (keyboards that send them for their extra cursor keys).
inline constexpr uint8_t escape = 0x1B;
inline constexpr uint8_t extra_up = 0xA0;
inline constexpr uint8_t extra_down = 0xA4;
constexpr uint8_t f(int n) { return static_cast<uint8_t>(f1 + n - 1); }
}  // namespace scan

// Plain characters with a meaning of their own.
namespace ascii {
inline constexpr uint8_t backspace = 8;
inline constexpr uint8_t tab = 9;
inline constexpr uint8_t enter = 13;
inline constexpr uint8_t escape = 27;
}  // namespace ascii

class Keyboard {
 public:
  static constexpr std::size_t buffer_size = 15;
  virtual ~Keyboard() = default;

  bool keypressed();  // a character is waiting (does not consume it)
  uint8_t readkey();  // waits; extended key: 0, then the scan code
  void dropkey();     // remove one key from the buffer, if any
  // Block until a key is waiting or the monotonic deadline (microseconds)
  // passes; true when a key is waiting.
  bool wait(std::optional<int64_t> deadline_us);

  // A key arriving from the backend; dropped when the buffer is full
  // (false).
  bool push(Key k);
  // Keys arriving together (a paste, a scanner): those that do not fit are
  // dropped and on_full is called once for the lot, as the PC beeps.
  void push_all(const std::vector<Key>& keys);
  std::function<void()> on_full;
  std::size_t buffered() const { return buf_.size(); }

 protected:
  // Move whatever input is available now into the buffer (no waiting).
  virtual void poll_input() = 0;
  // Block until input may be available or the deadline passes.
  virtual void wait_input(std::optional<int64_t> deadline_us) = 0;
  // The backend's monotonic time, for deadline checks.
  virtual int64_t now_us() = 0;

 private:
  std::deque<Key> buf_;
  std::optional<uint8_t> pending_scan_;
};

}  // namespace platform
