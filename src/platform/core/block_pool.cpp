#include "platform/core/block_pool.h"

#include <memory_resource>

namespace engine::block_pool {
namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);

std::pmr::memory_resource& pool() {
  // Never destroyed: tweens held by static objects may be freed after every other static is gone.
  // Freed blocks go back to the pool's chunks, which it keeps: once warmed up, nothing is allocated.
  static auto* p = new std::pmr::synchronized_pool_resource(std::pmr::pool_options{16, kLargestPooled});
  return *p;
}

}  // namespace

void* allocate(std::size_t bytes) {
  if (bytes > kLargestPooled) return ::operator new(bytes);
  return pool().allocate(bytes, kAlignment);
}

void deallocate(void* block, std::size_t bytes) noexcept {
  if (!block) return;
  if (bytes > kLargestPooled) {
    ::operator delete(block);
    return;
  }
  pool().deallocate(block, bytes, kAlignment);
}

}  // namespace engine::block_pool
