#include "platform/core/block_pool.h"

#include <array>
#include <algorithm>
#include <bit>

// The browser's C++ library has no memory resources, and the browser build has one thread: the
// pool here is a free list per power-of-two size, filled a chunk at a time and never given back.
namespace engine::block_pool {
namespace {

constexpr std::size_t kSmallest = 16;
constexpr std::size_t kBlocksPerChunk = 32;
constexpr int kClasses = std::countr_zero(kLargestPooled) - std::countr_zero(kSmallest) + 1;

struct FreeBlock {
  FreeBlock* next;
};

std::array<FreeBlock*, kClasses>& freeLists() {
  static std::array<FreeBlock*, kClasses> lists{};
  return lists;
}

int sizeClass(std::size_t bytes) {
  return std::countr_zero(std::bit_ceil(std::max(bytes, kSmallest))) - std::countr_zero(kSmallest);
}

}  // namespace

void* allocate(std::size_t bytes) {
  if (bytes > kLargestPooled) return ::operator new(bytes);
  const int c = sizeClass(bytes);
  FreeBlock*& head = freeLists()[static_cast<std::size_t>(c)];
  if (!head) {
    const std::size_t size = kSmallest << c;
    auto* chunk = static_cast<unsigned char*>(::operator new(size * kBlocksPerChunk));
    for (std::size_t i = 0; i < kBlocksPerChunk; ++i) {
      auto* block = reinterpret_cast<FreeBlock*>(chunk + i * size);
      block->next = head;
      head = block;
    }
  }
  FreeBlock* block = head;
  head = block->next;
  return block;
}

void deallocate(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes > kLargestPooled) {
    ::operator delete(block);
    return;
  }
  auto* freed = static_cast<FreeBlock*>(block);
  FreeBlock*& head = freeLists()[static_cast<std::size_t>(sizeClass(bytes))];
  freed->next = head;
  head = freed;
}

}  // namespace engine::block_pool
