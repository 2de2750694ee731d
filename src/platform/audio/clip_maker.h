#pragma once
// Makes clips on a thread of its own, one after another in the order asked, so that synthesising
// sound never holds up a frame. Each clip is handed out at once, pending, and receives its samples
// when they are made. The destructor skips what has not started and waits for the clip being made.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/audio/audio_clip.h"

namespace engine {

class ClipMaker {
 public:
  using Make = std::function<ClipPtr()>;

  ClipMaker() = default;
  ~ClipMaker();
  ClipMaker(const ClipMaker&) = delete;
  ClipMaker& operator=(const ClipMaker&) = delete;

  // A pending clip named `name` that receives the samples of what `make` returns. `make` runs on
  // the worker: it must not touch the scene or anything else the main thread changes.
  [[nodiscard]] ClipPtr request(std::string name, Make make);
  // Work begins once this is called (and goes on for clips asked for later); until then clips
  // are only queued.
  void start();
  // Starts, then blocks until every clip asked for so far has its samples (or its maker failed).
  void waitUntilIdle();

 private:
  struct Job {
    std::shared_ptr<AudioClip> clip;
    Make make;
  };
  void work();
  void launchLocked();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool started_ = false;
  bool running_ = false;  // a worker thread is taking jobs
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace engine
