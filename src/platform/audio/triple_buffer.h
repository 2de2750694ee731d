#pragma once
// Hands the newest complete value from one thread to another without either ever waiting: the
// writer fills a private slot and swaps it with the shared one; the reader takes the shared one
// when it is fresh. Intermediate values may be skipped, never torn.
#include <array>
#include <atomic>

namespace engine::audio_detail {

template <typename T>
class TripleBuffer {
 public:
  // Writer side. The slot holds stale data from an older value: fill all of it.
  T& back() { return slots_[back_]; }
  void publish() { back_ = shared_.exchange(back_ | kFresh, std::memory_order_acq_rel) & kIndex; }

  // Reader side: the newest published value (the initial value until the first publish).
  const T& read() {
    if (shared_.load(std::memory_order_relaxed) & kFresh)
      front_ = shared_.exchange(front_, std::memory_order_acq_rel) & kIndex;
    return slots_[front_];
  }

 private:
  static constexpr int kFresh = 4;
  static constexpr int kIndex = 3;
  std::array<T, 3> slots_{};
  std::atomic<int> shared_{1};
  int back_ = 0;
  int front_ = 2;
};

}  // namespace engine::audio_detail
