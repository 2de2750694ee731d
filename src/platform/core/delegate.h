#pragma once
// A callable holder that behaves as std::function does (copyable, empty when default-made or given
// nullptr), but keeps a callable of up to kInlineBytes inside itself and a larger one (a lambda
// holding another callback, say) in a block of the block pool: once the pool has warmed up, making
// one allocates nothing. For callbacks made during play: tweens' actions, the host's answers.
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include "platform/core/block_pool.h"

namespace engine {

template <typename Signature>
class Delegate;

template <typename R, typename... Args>
class Delegate<R(Args...)> {
 public:
  // A handle and a member pointer, or a few captured values, fit inside.
  static constexpr std::size_t kInlineBytes = 48;

  Delegate() noexcept = default;
  Delegate(std::nullptr_t) noexcept {}  // NOLINT: as std::function converts from nullptr
  template <typename F, typename D = std::decay_t<F>,
            typename = std::enable_if_t<!std::is_same_v<D, Delegate> && std::is_invocable_r_v<R, D&, Args...>>>
  Delegate(F&& f) {  // NOLINT: a lambda converts implicitly, as to std::function
    static_assert(std::is_copy_constructible_v<D>, "a delegate's callable must be copyable, as std::function's");
    if (isEmpty(f)) return;
    if constexpr (fitsInside<D>()) {
      ::new (static_cast<void*>(storage_)) D(std::forward<F>(f));
      ops_ = &kInlineOps<D>;
    } else {
      void* block = block_pool::allocate(sizeof(D));
      try {
        ::new (block) D(std::forward<F>(f));
      } catch (...) {
        block_pool::deallocate(block, sizeof(D));
        throw;
      }
      *reinterpret_cast<void**>(storage_) = block;
      ops_ = &kPooledOps<D>;
    }
  }
  Delegate(const Delegate& other) {
    if (other.ops_) other.ops_->copy(other, *this);
  }
  Delegate(Delegate&& other) noexcept {
    if (other.ops_) other.ops_->move(other, *this);
  }
  Delegate& operator=(const Delegate& other) {
    if (this != &other) {
      Delegate copy(other);
      *this = std::move(copy);
    }
    return *this;
  }
  Delegate& operator=(Delegate&& other) noexcept {
    if (this != &other) {
      reset();
      if (other.ops_) other.ops_->move(other, *this);
    }
    return *this;
  }
  Delegate& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  template <typename F, typename D = std::decay_t<F>,
            typename = std::enable_if_t<!std::is_same_v<D, Delegate> && std::is_invocable_r_v<R, D&, Args...>>>
  Delegate& operator=(F&& f) {
    *this = Delegate(std::forward<F>(f));
    return *this;
  }
  ~Delegate() { reset(); }

  explicit operator bool() const noexcept { return ops_ != nullptr; }
  friend bool operator==(const Delegate& d, std::nullptr_t) noexcept { return !d; }

  R operator()(Args... args) const {
    if (!ops_) throw std::bad_function_call();
    return ops_->invoke(*this, std::forward<Args>(args)...);
  }

 private:
  struct Ops {
    R (*invoke)(const Delegate&, Args&&...);
    void (*copy)(const Delegate& from, Delegate& to);
    void (*move)(Delegate& from, Delegate& to) noexcept;  // leaves `from` empty
    void (*destroy)(Delegate&) noexcept;
  };

  template <typename D>
  static constexpr bool fitsInside() {
    return sizeof(D) <= kInlineBytes && alignof(D) <= alignof(std::max_align_t) &&
           std::is_nothrow_move_constructible_v<D>;
  }
  // Empty function pointers and empty std::functions make an empty delegate, as they do a
  // std::function.
  template <typename F>
  static bool isEmpty(const F& f) {
    if constexpr (std::is_pointer_v<F> || std::is_member_pointer_v<F>) return f == nullptr;
    else if constexpr (std::is_class_v<F> && requires { f == nullptr; }) return f == nullptr;
    else return false;
  }

  template <typename D>
  D* inlineTarget() const {
    return std::launder(reinterpret_cast<D*>(const_cast<unsigned char*>(storage_)));
  }
  template <typename D>
  D* pooledTarget() const {
    return static_cast<D*>(*reinterpret_cast<void* const*>(storage_));
  }

  template <typename D>
  static constexpr Ops kInlineOps = {
      [](const Delegate& d, Args&&... args) -> R { return std::invoke(*d.inlineTarget<D>(), std::forward<Args>(args)...); },
      [](const Delegate& from, Delegate& to) {
        ::new (static_cast<void*>(to.storage_)) D(*from.inlineTarget<D>());
        to.ops_ = from.ops_;
      },
      [](Delegate& from, Delegate& to) noexcept {
        ::new (static_cast<void*>(to.storage_)) D(std::move(*from.inlineTarget<D>()));
        to.ops_ = from.ops_;
        from.reset();
      },
      [](Delegate& d) noexcept { d.inlineTarget<D>()->~D(); },
  };
  template <typename D>
  static constexpr Ops kPooledOps = {
      [](const Delegate& d, Args&&... args) -> R { return std::invoke(*d.pooledTarget<D>(), std::forward<Args>(args)...); },
      [](const Delegate& from, Delegate& to) {
        void* block = block_pool::allocate(sizeof(D));
        try {
          ::new (block) D(*from.pooledTarget<D>());
        } catch (...) {
          block_pool::deallocate(block, sizeof(D));
          throw;
        }
        *reinterpret_cast<void**>(to.storage_) = block;
        to.ops_ = from.ops_;
      },
      [](Delegate& from, Delegate& to) noexcept {
        // The block changes hands; nothing is copied.
        *reinterpret_cast<void**>(to.storage_) = from.pooledTarget<D>();
        to.ops_ = from.ops_;
        from.ops_ = nullptr;
      },
      [](Delegate& d) noexcept {
        D* target = d.pooledTarget<D>();
        target->~D();
        block_pool::deallocate(target, sizeof(D));
      },
  };

  void reset() noexcept {
    if (ops_) {
      const Ops* ops = ops_;
      ops_ = nullptr;
      // ops_ is cleared first so a callable whose destructor reaches this delegate finds it empty.
      Delegate* self = this;
      ops->destroy(*self);
    }
  }

  alignas(std::max_align_t) unsigned char storage_[kInlineBytes];
  const Ops* ops_ = nullptr;
};

}  // namespace engine
