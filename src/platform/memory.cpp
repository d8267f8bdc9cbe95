/*
 * Hands out zeroed blocks and records their sizes by address, so that freeing can lower in_use_
 * and refuse an unknown pointer.
 */
#include "platform/memory.hpp"

#include <cstdlib>

namespace platform {

Memory::~Memory() {
  for (auto& [p, n] : blocks_) std::free(p);
}

void* Memory::dosalloc(uint16_t size) {
  // Size 0 takes 16 bytes, size 16 takes 32.
  std::size_t bytes = (static_cast<std::size_t>(size) / 16 + 1) * 16;
  if (budget_ && in_use_ + bytes > *budget_) return nullptr;
  void* p = std::calloc(1, bytes);
  if (!p) return nullptr;
  blocks_[p] = bytes;
  in_use_ += bytes;
  return p;
}

bool Memory::dosfree(void* p) {
  auto it = blocks_.find(p);
  if (it == blocks_.end()) return false;
  in_use_ -= it->second;
  std::free(p);
  blocks_.erase(it);
  return true;
}

}  // namespace platform
