#pragma once
// Lifetime tracking shared by nodes and components: a handle outlives its target and reports when
// the target was destroyed, so deferred work never touches a dead object.
#include <cstddef>
#include <memory>
#include <new>

#include "platform/core/block_pool.h"

namespace engine {

class Object {
 public:
  Object() : alive_(makeAliveFlag()) {}
  Object(const Object&) : alive_(makeAliveFlag()) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() { *alive_ = false; }

  // Nodes and components come and go with the tunnel's blocks: their storage, as their flags', is
  // recycled through the block pool, so a copy made once the game has warmed up allocates less.
  static void* operator new(std::size_t bytes) { return block_pool::allocate(bytes); }
  static void operator delete(void* object, std::size_t bytes) noexcept { block_pool::deallocate(object, bytes); }
  // Over-aligned classes, should there be any, go past the pool.
  static void* operator new(std::size_t bytes, std::align_val_t alignment) { return ::operator new(bytes, alignment); }
  static void operator delete(void* object, std::size_t, std::align_val_t alignment) noexcept {
    ::operator delete(object, alignment);
  }

  // False once destruction was requested (the object stops receiving steps at once), even while
  // its memory lives on until the end of the frame.
  [[nodiscard]] bool alive() const { return *alive_; }

 private:
  friend class Node;
  friend class Scene;
  template <typename T>
  friend class Handle;
  void markDestroyed() { *alive_ = false; }
  static std::shared_ptr<bool> makeAliveFlag() { return std::allocate_shared<bool>(PoolAllocator<bool>(), true); }
  std::shared_ptr<bool> alive_;
};

// A non-owning reference that knows when its target is gone.
template <typename T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) : target_(target) {
    if (target) alive_ = static_cast<const Object*>(target)->alive_;
  }

  [[nodiscard]] T* get() const {
    auto flag = alive_.lock();
    return (flag && *flag) ? target_ : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Handle& other) const { return get() == other.get(); }
  void reset() { *this = Handle(); }

 private:
  T* target_ = nullptr;
  std::weak_ptr<bool> alive_;
};

}  // namespace engine
