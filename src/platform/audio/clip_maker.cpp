#include "platform/audio/clip_maker.h"

#include <malloc.h>

#include <chrono>
#include <exception>

#include "platform/core/log.h"

namespace engine {

ClipMaker::~ClipMaker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    jobs_.clear();
  }
  if (worker_.joinable()) worker_.join();
}

ClipPtr ClipMaker::request(std::string name, Make make) {
  auto clip = AudioClip::pending(std::move(name));
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({clip, std::move(make)});
    if (started_) launchLocked();
  }
  return clip;
}

void ClipMaker::start() {
  std::lock_guard lock(mutex_);
  started_ = true;
  launchLocked();
}

void ClipMaker::launchLocked() {
  if (running_ || jobs_.empty() || stopping_) return;
  // The last worker ran out of work and has ended (or is about to).
  if (worker_.joinable()) worker_.join();
  running_ = true;
  worker_ = std::thread([this] { work(); });
}

void ClipMaker::waitUntilIdle() {
  start();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !running_; });
}

void ClipMaker::work() {
  const auto began = std::chrono::steady_clock::now();
  int made = 0;
  std::unique_lock lock(mutex_);
  // The thread ends when it runs out of work, which also frees what the synthesis kept per thread.
  while (!stopping_ && !jobs_.empty()) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    try {
      job.clip->deliver(job.make());
      ++made;
    } catch (const std::exception& e) {
      // The clip stays silent; the game goes on.
      log::error("Audio: making the clip '{}' failed: {}", job.clip->name(), e.what());
    }
    job = {};
    lock.lock();
  }
  running_ = false;
  changed_.notify_all();
  lock.unlock();
  log::info("Audio: {} clips made in {:.0f} ms", made,
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
  // Synthesis leaves megabytes of freed buffers in this thread's malloc arena, which glibc keeps
  // resident unless told otherwise.
  malloc_trim(0);
}

}  // namespace engine
