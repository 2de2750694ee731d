#pragma once
// Lifetime tracking shared by nodes and components: a handle outlives its target and reports when
// the target was destroyed, so deferred work never touches a dead object.
#include <memory>

namespace engine {

class Object {
 public:
  Object() : alive_(std::make_shared<bool>(true)) {}
  Object(const Object&) : alive_(std::make_shared<bool>(true)) {}
  Object& operator=(const Object&) { return *this; }
  virtual ~Object() { *alive_ = false; }

  // False once destruction was requested (the object stops receiving steps at once), even while
  // its memory lives on until the end of the frame.
  [[nodiscard]] bool alive() const { return *alive_; }

 private:
  friend class Node;
  friend class Scene;
  template <typename T>
  friend class Handle;
  void markDestroyed() { *alive_ = false; }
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
