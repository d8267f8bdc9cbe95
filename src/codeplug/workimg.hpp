#pragma once
// codeplug/workimg.hpp: a 512-byte working image taken from operating-system memory for the length
// of one operation (a read, a save, a programming, a reprogramming) and
// released when it goes out of scope.
#include <new>

#include "codeplug/state.hpp"
#include "platform/memory.hpp"

namespace codeplug {

class WorkingImage {
 public:
  explicit WorkingImage(platform::Memory& m) : block_(m.block(image_size)) {
    if (block_) img_ = new (block_.data()) Image{};
  }
  // False when no memory could be had.
  explicit operator bool() const { return img_ != nullptr; }
  Image& operator*() const { return *img_; }
  Image* operator->() const { return img_; }

 private:
  platform::Memory::Block block_;
  Image* img_ = nullptr;
};

}  // namespace codeplug
