#pragma once
// Routines: C++20 coroutines owned by a component and resumed by the scene on the main thread.
//
//   engine::Routine Blink(Node* n) {
//     co_await engine::nextFrame();
//     co_await engine::waitSeconds(0.5f);        // game time
//     co_await engine::waitRealSeconds(0.5f);    // real time
//     co_await otherRoutine();                   // nested routine, runs to its end first
//     auto r = co_await engine::until(future);   // any operation with done() / result()
//   }
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/core/block_pool.h"

namespace engine {

class RoutineRunner;

// What a suspended routine waits for; polled by the runner once per frame.
struct WaitCondition {
  enum class Kind { NextFrame, GameTime, RealTime, Predicate };
  Kind kind = Kind::NextFrame;
  float until = 0.0f;
  long frame = 0;
  std::function<bool()> ready;
};

class Routine {
 public:
  struct promise_type {
    std::coroutine_handle<> continuation;
    std::exception_ptr exception;

    // Frames come from the block pool: starting a routine allocates nothing once warmed up.
    static void* operator new(std::size_t bytes) { return block_pool::allocate(bytes); }
    static void operator delete(void* frame, std::size_t bytes) noexcept { block_pool::deallocate(frame, bytes); }

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        auto next = h.promise().continuation;
        return next ? next : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { exception = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept {
    if (this != &other) {
      destroy();
      handle_ = std::exchange(other.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { destroy(); }

  [[nodiscard]] bool done() const { return !handle_ || handle_.done(); }
  Handle release() { return std::exchange(handle_, {}); }

  // Awaiting a routine runs it to its end before the awaiting routine goes on.
  bool await_ready() const noexcept { return done(); }
  std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
    handle_.promise().continuation = awaiting;
    return handle_;
  }
  void await_resume() {
    if (handle_ && handle_.promise().exception) std::rethrow_exception(handle_.promise().exception);
  }

 private:
  void destroy() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

namespace detail {
// The runner entry of the routine being resumed; awaiters record where they suspended.
void suspendCurrent(std::coroutine_handle<> leaf, WaitCondition condition);
float currentGameTime();
float currentRealTime();
long currentFrame();
}  // namespace detail

struct ConditionAwaiter {
  WaitCondition condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> h) { detail::suspendCurrent(h, std::move(condition)); }
  void await_resume() const noexcept {}
};

inline ConditionAwaiter nextFrame() {
  return {{WaitCondition::Kind::NextFrame, 0.0f, detail::currentFrame(), {}}};
}
inline ConditionAwaiter waitSeconds(float seconds) {
  return {{WaitCondition::Kind::GameTime, detail::currentGameTime() + seconds, detail::currentFrame(), {}}};
}
inline ConditionAwaiter waitRealSeconds(float seconds) {
  return {{WaitCondition::Kind::RealTime, detail::currentRealTime() + seconds, detail::currentFrame(), {}}};
}
inline ConditionAwaiter waitUntil(std::function<bool()> ready) {
  return {{WaitCondition::Kind::Predicate, 0.0f, detail::currentFrame(), std::move(ready)}};
}

// Awaits any shared operation with `done()` and `result()`, e.g. an HTTP transfer; resumes on the
// main thread in the first frame after it completed and yields a copy of the result.
template <typename Operation>
struct OperationAwaiter {
  std::shared_ptr<Operation> operation;
  bool await_ready() const { return operation->done(); }
  void await_suspend(std::coroutine_handle<> h) {
    auto op = operation;
    detail::suspendCurrent(h, {WaitCondition::Kind::Predicate, 0.0f, detail::currentFrame(),
                               [op] { return op->done(); }});
  }
  auto await_resume() const { return operation->result(); }
};
template <typename Operation>
OperationAwaiter<Operation> until(std::shared_ptr<Operation> operation) {
  return {std::move(operation)};
}

}  // namespace engine
