#include "platform/core/block_pool.h"

#include <array>
#include <mutex>

namespace engine::block_pool {
namespace {

// Size classes of 64, 128, 256 and 512 bytes.
constexpr std::array<std::size_t, 4> kClasses = {64, 128, 256, 512};
// Blocks carved at once when a class runs dry: the first demand pays for a few at a time.
constexpr std::size_t kBlocksPerRefill = 16;

struct FreeBlock {
  FreeBlock* next;
};

struct Pool {
  std::mutex mutex;
  std::array<FreeBlock*, kClasses.size()> free{};
};

Pool& pool() {
  // Never destroyed: tweens held by static objects may be freed after every other static is gone.
  static Pool* p = new Pool;
  return *p;
}

std::size_t classOf(std::size_t bytes) {
  std::size_t c = 0;
  while (kClasses[c] < bytes) ++c;
  return c;
}

}  // namespace

void* allocate(std::size_t bytes) {
  if (bytes > kLargestPooled) return ::operator new(bytes);
  const std::size_t c = classOf(bytes);
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  if (!p.free[c]) {
    // One chunk, cut into blocks; chunks are kept for the life of the process.
    auto* chunk = static_cast<unsigned char*>(::operator new(kClasses[c] * kBlocksPerRefill));
    for (std::size_t i = 0; i < kBlocksPerRefill; ++i) {
      auto* block = reinterpret_cast<FreeBlock*>(chunk + i * kClasses[c]);
      block->next = p.free[c];
      p.free[c] = block;
    }
  }
  FreeBlock* block = p.free[c];
  p.free[c] = block->next;
  return block;
}

void deallocate(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes > kLargestPooled) {
    ::operator delete(block);
    return;
  }
  const std::size_t c = classOf(bytes);
  Pool& p = pool();
  std::lock_guard lock(p.mutex);
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = p.free[c];
  p.free[c] = freed;
}

}  // namespace engine::block_pool
