#pragma once
// platform/memory.hpp: operating-system memory blocks (dosalloc/dosfree).  Tests give the heap a
// budget to drive the "could not allocate" paths.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace platform {

class Memory {
 public:
  explicit Memory(std::optional<std::size_t> budget = std::nullopt) : budget_(budget) {}
  Memory(const Memory&) = delete;
  Memory& operator=(const Memory&) = delete;
  ~Memory();

  // size div 16 + 1 paragraphs, as DOS hands them out; nullptr when refused.
  void* dosalloc(uint16_t size);
  bool dosfree(void* p);

  void set_budget(std::optional<std::size_t> b) { budget_ = b; }
  std::size_t in_use() const { return in_use_; }

  // A block released when it goes out of scope.
  class Block {
   public:
    Block() = default;
    Block(Memory& m, uint16_t size) : m_(&m), p_(static_cast<uint8_t*>(m.dosalloc(size))) {}
    Block(Block&& o) noexcept : m_(o.m_), p_(o.p_) { o.p_ = nullptr; }
    Block& operator=(Block&& o) noexcept {
      if (this != &o) {
        reset();
        m_ = o.m_;
        p_ = o.p_;
        o.p_ = nullptr;
      }
      return *this;
    }
    ~Block() { reset(); }
    explicit operator bool() const { return p_ != nullptr; }
    uint8_t* data() const { return p_; }
    void reset() {
      if (p_ && m_) m_->dosfree(p_);
      p_ = nullptr;
    }

   private:
    Memory* m_ = nullptr;
    uint8_t* p_ = nullptr;
  };
  Block block(uint16_t size) { return Block(*this, size); }

 private:
  std::optional<std::size_t> budget_;
  std::size_t in_use_ = 0;
  std::map<void*, std::size_t> blocks_;
};

}  // namespace platform
