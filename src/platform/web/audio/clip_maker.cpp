#include "platform/audio/clip_maker.h"

#include <chrono>
#include <exception>

#include "platform/core/log.h"

// The browser build has one thread: clips are made on it, in the order asked, as soon as work has
// begun, so each is ready when its request (or start()) returns.
namespace engine {

ClipMaker::~ClipMaker() {
  stopping_ = true;
  jobs_.clear();
}

ClipPtr ClipMaker::request(std::string name, Make make) {
  auto clip = AudioClip::pending(std::move(name));
  jobs_.push_back({clip, std::move(make)});
  if (started_) work();
  return clip;
}

void ClipMaker::start() {
  started_ = true;
  work();
}

void ClipMaker::launchLocked() { work(); }

void ClipMaker::waitUntilIdle() { start(); }

void ClipMaker::work() {
  if (running_) return;  // a maker asking for another clip: the loop below takes it
  running_ = true;
  const auto began = std::chrono::steady_clock::now();
  int made = 0;
  while (!stopping_ && !jobs_.empty()) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    try {
      job.clip->deliver(job.make());
      ++made;
    } catch (const std::exception& e) {
      log::error("Audio: making the clip '{}' failed: {}", job.clip->name(), e.what());
    }
  }
  running_ = false;
  if (made > 0)
    log::info("Audio: {} clips made in {:.0f} ms", made,
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
}

}  // namespace engine
