/*
 * Runs posted work in order on a second thread and turns the game's host calls into log lines,
 * overlays and messages. invoke() records a call and picks its answer by name; an overlay it puts
 * up is then counted down by afterLateUpdate() or closed by the player. Outcomes travel back
 * through the UI thread: runOnUiThread(), then deliver(), which posts to the scene's main-thread
 * queue. workMutex_ guards the work list and its flags, stateMutex_ the answers, the overlay and
 * the recorded calls; the two are never held together.
 */
#include "platform/host/host_emulator.h"

#include <exception>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/host/host_emulator_parts.h"
#include "platform/host/host_notices.h"

namespace engine::host {
namespace {

// In seconds: a countdown that rounding leaves at 0.00005 counts as finished, one at 0.001 runs
// for another frame.
constexpr float kTimeResidue = 1e-4f;

// Copies the notice's views into strings the overlay owns. secondsLeft stays 0, as only a video
// counts down.
Overlay noticeOverlay(const Notice& notice) {
  Overlay o;
  o.kind = OverlayKind::Notice;
  o.title = std::string(notice.title);
  for (auto page : notice.pages) o.pages.emplace_back(page);
  return o;
}

}  // namespace

HostEmulator::HostEmulator(Scene& scene, const Settings::Host& settings, std::string videoReceiver,
                           bool settleEveryFrame)
    : scene_(scene),
      settings_(settings),
      videoReceiver_(std::move(videoReceiver)),
      settle_(settleEveryFrame),
      canPlayGame_(settings.canPlayGame),
      videoCompletes_(videoSettingCompletes(settings.video)),
      thread_([this] { uiLoop(); }) {
  {
    // The UI thread is already running by now and may be looking at work_, so even the reserve
    // needs the lock.
    std::lock_guard lock(workMutex_);
    work_.reserve(16);
  }
  scene_.addSystem(this);
}

// Work still queued once stop_ is set is dropped, because uiLoop() tests stop_ before it takes the
// next item. An item already running is finished, since join() waits for it.
HostEmulator::~HostEmulator() {
  scene_.removeSystem(this);
  {
    std::lock_guard lock(workMutex_);
    stop_ = true;
  }
  workChanged_.notify_all();
  thread_.join();
}

// --- The UI thread -------------------------------------------------------------------------

void HostEmulator::runOnUiThread(Work work) {
  {
    std::lock_guard lock(workMutex_);
    work_.push_back(std::move(work));
  }
  // Wakes all waiters because waitIdle() sleeps on the same condition variable; notifying one
  // could wake it instead of the UI thread, and the work would sit there.
  workChanged_.notify_all();
}

void HostEmulator::uiLoop() {
  std::unique_lock lock(workMutex_);
  for (;;) {
    workChanged_.wait(lock, [this] { return stop_ || !work_.empty(); });
    if (stop_) return;
    // Taken off the list before it runs, and run without the lock, so the work itself may post
    // more work.
    Work work = std::move(work_.front());
    work_.erase(work_.begin());
    // Set before the lock is released. Otherwise waitIdle() could find the list empty and return
    // while this item is still running.
    running_ = true;
    lock.unlock();
    // An exception leaving a thread's function would end the whole process, so it stops here and
    // the loop goes on to the next item.
    try {
      work();
    } catch (const std::exception& e) {
      log::error("host: work posted to the UI thread threw: {}", e.what());
    } catch (...) {
      log::error("host: work posted to the UI thread threw a non-standard exception");
    }
    lock.lock();
    running_ = false;
    workChanged_.notify_all();
  }
}

void HostEmulator::waitIdle() {
  if (onUiThread()) return;  // the UI thread waiting for itself would never wake
  std::unique_lock lock(workMutex_);
  // An empty list alone is not enough, as the last item may still be running. stop_ ends the wait
  // too, because the loop then leaves queued work unrun.
  workChanged_.wait(lock, [this] { return stop_ || (work_.empty() && !running_); });
}

// --- Host methods --------------------------------------------------------------------------

void HostEmulator::call(std::string_view method) { invoke(method, nullptr); }
void HostEmulator::call(std::string_view method, const std::string& arg) { invoke(method, &arg); }
bool HostEmulator::callBool(std::string_view method) { return invoke(method, nullptr); }
bool HostEmulator::callBool(std::string_view method, const std::string& arg) { return invoke(method, &arg); }

// Names must match exactly. A call from another thread is logged as an error but still carried
// out, and each call is recorded before its answer is chosen, unknown methods included. The result
// reaches the game through callBool(); call() drops it.
bool HostEmulator::invoke(std::string_view method, const std::string* arg) {
  if (!onUiThread())
    log::error("host: {} was called off the host's UI thread; post it with runOnUiThread", method);
  {
    std::lock_guard lock(stateMutex_);
    calls_.push_back({std::string(method), arg ? std::optional<std::string>(*arg) : std::nullopt});
  }
  if (method == "canPlayGame") {
    bool answer;
    {
      std::lock_guard lock(stateMutex_);
      // Copied under the lock because setAnswer() may change it from another thread; the logging
      // then happens outside the lock.
      answer = canPlayGame_;
    }
    log::info("host: canPlayGame answers {}", answer);
    return answer;
  }
  if (method == "showVideo") return startVideo();
  if (method == "showInstl") {
    Overlay o;
    o.kind = OverlayKind::Interstitial;
    o.title = "插屏广告";
    o.pages = {"精品游戏推荐\n这里是一条插屏广告，点击任意处关闭。"};
    log::info("host: showInstl shows an interstitial until the player closes it");
    show(std::move(o));
    return true;
  }
  if (method == "openPrivacy" || method == "openAgreement" || method == "openWarnage") {
    // The test above lets three names through, so the last branch can only mean "openWarnage".
    const Notice& n = method == "openPrivacy"     ? privacyNotice()
                      : method == "openAgreement" ? userAgreement()
                                                  : ageNotice();
    log::info("host: {} shows the notice {}", method, n.title);
    show(noticeOverlay(n));
    return true;
  }
  if (method == "moreGame") {
    log::info("host: moreGame would open the publisher's more-games page");
    return true;
  }
  if (method == "isTimeout") {
    log::info("host: isTimeout checked; the desktop has no play-time limit");
    return false;
  }
  if (method == "exitGame") {
    log::info("host: exitGame closes the game");
    std::function<void()> onExit;
    {
      std::lock_guard lock(stateMutex_);
      // Copied, not moved out, so a second exitGame still finds the handler. The copy runs later
      // on the main thread, without this lock.
      onExit = onExit_;
    }
    if (onExit) scene_.mainThread().post(std::move(onExit));
    return true;
  }
  log::warn("host: the host has no method {}; the call does nothing", method);
  return false;
}

// --- Overlays ------------------------------------------------------------------------------

bool HostEmulator::startVideo() {
  std::lock_guard lock(stateMutex_);
  if (overlay_.kind == OverlayKind::Video) {
    log::info("host: showVideo ignored: a video is already playing");
    return false;
  }
  // Fixed for this playback: a setAnswer() made while the video runs affects the next one.
  playingVideoCompletes_ = videoCompletes_;
  // Starts from an empty overlay, so a notice or interstitial on show is replaced and its page
  // number does not carry over.
  overlay_ = Overlay{};
  overlay_.kind = OverlayKind::Video;
  overlay_.title = "视频广告";
  overlay_.pages = {"广告播放中，看完即可获得奖励"};
  overlay_.secondsLeft = settings_.videoSeconds;
  log::info("host: showVideo plays a {:.1f} s stand-in video that will {}", settings_.videoSeconds,
            playingVideoCompletes_ ? "complete" : "fail");
  return true;
}

void HostEmulator::show(Overlay overlay) {
  std::lock_guard lock(stateMutex_);
  // A playing video keeps the screen: its outcome is still owed to the game.
  if (overlay_.kind == OverlayKind::Video) {
    log::info("host: {} not shown over the playing video", overlay.title);
    return;
  }
  overlay_ = std::move(overlay);
}

// Returns a copy, so the caller can go on reading it while the UI thread puts up something else.
Overlay HostEmulator::overlay() const {
  std::lock_guard lock(stateMutex_);
  return overlay_;
}

// Each of these small reads locks on its own, so values fetched one after another may come from
// different overlays if the UI thread changes it in between.
OverlayKind HostEmulator::overlayKind() const {
  std::lock_guard lock(stateMutex_);
  return overlay_.kind;
}

std::size_t HostEmulator::overlayPage() const {
  std::lock_guard lock(stateMutex_);
  return overlay_.page;
}

float HostEmulator::overlaySecondsLeft() const {
  std::lock_guard lock(stateMutex_);
  return overlay_.secondsLeft;
}

void HostEmulator::advanceOverlay() {
  {
    std::lock_guard lock(stateMutex_);
    // With three pages, two taps go from page 0 to 1 to 2 and the third falls through to close. A
    // notice without pages closes on the first tap.
    if (overlay_.kind == OverlayKind::Notice && overlay_.page + 1 < overlay_.pages.size()) {
      ++overlay_.page;
      return;
    }
  }
  // Must come after the block above has released stateMutex_: closeOverlay() locks it again, and a
  // std::mutex cannot be locked twice by one thread.
  closeOverlay();
}

void HostEmulator::closeOverlay() {
  OverlayKind closed;
  {
    std::lock_guard lock(stateMutex_);
    // Read and cleared under one lock, so a video is ended either here or in afterLateUpdate(),
    // never by both, and the game gets a single outcome.
    closed = overlay_.kind;
    overlay_ = Overlay{};
  }
  if (closed == OverlayKind::Video) {
    log::info("host: the player closed the video before its end");
    runOnUiThread([this] { deliver(videoReceiver_, "VideoFailCallback", std::nullopt); });
    if (settle_) waitIdle();
  } else if (closed != OverlayKind::None) {
    log::info("host: the player closed the {}", overlayKindName(closed));
  }
}

void HostEmulator::finishVideo(bool completed) {
  log::info("host: the video ended, {}", completed ? "watched to the end" : "failed");
  // Goes through the UI thread although the caller is on the main one, so the outcome lines up
  // behind host work posted earlier.
  runOnUiThread([this, completed] {
    deliver(videoReceiver_, completed ? "VideoCompleteCallback" : "VideoFailCallback", std::nullopt);
  });
}

// --- Messages and answers ------------------------------------------------------------------

void HostEmulator::deliver(std::string object, std::string method, std::optional<std::string> arg) {
  Scene* scene = &scene_;
  HostInput input{HostInput::Kind::Message, std::move(object), std::move(method), std::move(arg), false};
  scene_.mainThread().postHostInput(std::move(input), [scene](const HostInput& in) {
    // A missing argument becomes a null pointer, which keeps it distinct from an empty string.
    scene->sendMessage(in.object, in.method, in.arg ? &*in.arg : nullptr);
  });
}

void HostEmulator::send(std::string object, std::string method, std::optional<std::string> arg) {
  // `mutable` lets the captured strings be moved on to deliver(); in a const lambda the same moves
  // would quietly copy.
  runOnUiThread([this, object = std::move(object), method = std::move(method), arg = std::move(arg)]() mutable {
    deliver(std::move(object), std::move(method), std::move(arg));
  });
  if (settle_) waitIdle();
}

void HostEmulator::setExitHandler(std::function<void()> onExit) {
  std::lock_guard lock(stateMutex_);
  onExit_ = std::move(onExit);
}

// A refused method or value changes nothing but `error`; on success `error` is left as it was.
bool HostEmulator::setAnswer(std::string_view method, std::string_view value, std::string& error) {
  std::lock_guard lock(stateMutex_);
  if (method == "canPlayGame") {
    if (value != "true" && value != "false") {
      error = "canPlayGame answers true or false";
      return false;
    }
    canPlayGame_ = value == "true";
    return true;
  }
  if (method == "showVideo") {
    if (value != "complete" && value != "fail") {
      error = "showVideo answers complete or fail";
      return false;
    }
    videoCompletes_ = value == "complete";
    return true;
  }
  error = "the host has no answer to set for " + std::string(method) +
          "; try canPlayGame true|false or showVideo complete|fail";
  return false;
}

std::vector<HostCall> HostEmulator::calls() {
  // Waits before locking: the pending work may itself record calls under stateMutex_, so waiting
  // with it held would deadlock.
  waitIdle();
  std::lock_guard lock(stateMutex_);
  return calls_;
}

// --- Frames --------------------------------------------------------------------------------

void HostEmulator::beforeFrame(Scene&) {
  // Host work posted between frames (a button pressed through the console) answers in this
  // frame, never in a later one, however the threads are scheduled.
  if (settle_) waitIdle();
}

void HostEmulator::afterLateUpdate(Scene& scene) {
  // The host announces the channel and the user once the game is up and running its frames.
  if (!announced_) {
    // Set whether or not there is anything to announce, so the settings are looked at in the first
    // frame only.
    announced_ = true;
    if (!settings_.market.empty()) {
      log::info("host: announces the channel \"{}\"", settings_.market);
      send("Markets", "setMarket", settings_.market);
    }
    if (!settings_.user.empty()) {
      log::info("host: announces the user");
      send("Users", "GetUserInfoFromClient", settings_.user);
    }
  }

  // A video asked for in this frame counts this frame already, whichever thread ran first.
  if (settle_) waitIdle();
  bool ended = false;
  bool completed = false;
  {
    std::lock_guard lock(stateMutex_);
    if (overlay_.kind == OverlayKind::Video) {
      // A 1 s video with frames of 0.25 s ends at the fourth subtraction.
      overlay_.secondsLeft -= scene.time().unscaledDeltaTime;
      // The residue of summing frame times must not cost a whole extra frame.
      if (overlay_.secondsLeft <= kTimeResidue) {
        ended = true;
        // Has to be read under the same lock that clears the overlay: once it is gone, a new video
        // may start and overwrite the outcome.
        completed = playingVideoCompletes_;
        overlay_ = Overlay{};
      }
    }
  }
  if (ended) finishVideo(completed);

  // This second wait covers the outcome just posted: its message is on the main thread's queue
  // before the next frame begins.
  if (settle_) waitIdle();
}

}  // namespace engine::host
