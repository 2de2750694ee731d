#pragma once
// Recycled memory for small objects made and dropped during play (tweens, the callables too large
// to sit inside a delegate, routines' frames), from the standard library's synchronised pool: a
// freed block is kept for the next request of its size, so once a game has warmed up, starting a
// tween or a routine allocates nothing. Shared by every thread; never given back to the system,
// and never destroyed, so an object outliving every scene still has somewhere to return to.
#include <cstddef>
#include <new>

namespace engine {

namespace block_pool {
// Blocks of up to this many bytes are pooled; larger ones go to the system allocator.
inline constexpr std::size_t kLargestPooled = 2048;  // a block's longest collider list fits
[[nodiscard]] void* allocate(std::size_t bytes);
void deallocate(void* block, std::size_t bytes) noexcept;
}  // namespace block_pool

// An allocator over the pool, for std::allocate_shared.
template <typename T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() noexcept = default;
  template <typename U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  [[nodiscard]] T* allocate(std::size_t n) { return static_cast<T*>(block_pool::allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { block_pool::deallocate(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const PoolAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace engine
