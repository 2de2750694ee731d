#pragma once
// The desktop's stand-in for the phone's host application. It runs its own UI thread, as a host
// would, so the game's host calls and the play-permission answer really cross threads. Its
// answers come from the settings' [host] table and can be changed at run time (the console).
//
// Timed behaviour (the stand-in video) follows the frames' real time rather than the wall clock,
// so a headless run on simulated clocks behaves the same every time.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/config/settings.h"
#include "platform/core/system.h"
#include "platform/host/host_activity.h"

namespace engine::host {

// One host method as the game called it.
struct HostCall {
  std::string method;
  std::optional<std::string> arg;
  bool operator==(const HostCall&) const = default;
};

enum class OverlayKind { None, Video, Interstitial, Notice };

// What the host shows over the game; the window draws it, headless runs only report it.
struct Overlay {
  OverlayKind kind = OverlayKind::None;
  std::string title;
  std::vector<std::string> pages;  // one screenful each; paragraphs split by '\n'
  std::size_t page = 0;
  float secondsLeft = 0.0f;  // the video's countdown
  [[nodiscard]] bool showing() const { return kind != OverlayKind::None; }
};

[[nodiscard]] std::string_view overlayKindName(OverlayKind kind);

class HostEmulator final : public HostActivity, private System {
 public:
  // Registers with `scene` to follow its frames; `scene` must outlive the emulator. The video's
  // outcome (VideoCompleteCallback or VideoFailCallback) goes to the object named `videoReceiver`,
  // as the game's host is told at build time. With `settleEveryFrame` each frame, and each message sent or overlay closed between frames, waits
  // until the host work it posted has run, so its answers arrive in the next frame every time
  // (headless runs).
  HostEmulator(Scene& scene, const Settings::Host& settings, std::string videoReceiver, bool settleEveryFrame);
  ~HostEmulator() override;
  HostEmulator(const HostEmulator&) = delete;
  HostEmulator& operator=(const HostEmulator&) = delete;

  // HostActivity.
  void runOnUiThread(Work work) override;
  void call(std::string_view method) override;
  void call(std::string_view method, const std::string& arg) override;
  [[nodiscard]] bool callBool(std::string_view method) override;
  [[nodiscard]] bool callBool(std::string_view method, const std::string& arg) override;

  // Main thread. "exitGame" runs `onExit` on the main thread: it closes the game.
  void setExitHandler(std::function<void()> onExit);
  // The answer to `method` from now on: canPlayGame true|false, showVideo complete|fail.
  // False, with `error` saying what is accepted, for anything else.
  [[nodiscard]] bool setAnswer(std::string_view method, std::string_view value, std::string& error);
  // The host sends `method` to the scene object `object`; it arrives as a message on the main thread.
  void send(std::string object, std::string method, std::optional<std::string> arg = std::nullopt);
  // Every host method called so far, in order (after the work already posted has run).
  [[nodiscard]] std::vector<HostCall> calls();
  [[nodiscard]] Overlay overlay() const;
  // Cheap per-frame reads for the window's view of the overlay (no copy of its texts).
  [[nodiscard]] OverlayKind overlayKind() const;
  [[nodiscard]] std::size_t overlayPage() const;
  [[nodiscard]] float overlaySecondsLeft() const;
  // The player's tap on the overlay: the next page of a notice, else closes it.
  void advanceOverlay();
  // The overlay's close button. A video closed before its end fails.
  void closeOverlay();
  // Blocks until the UI thread has run everything posted so far.
  void waitIdle();

 private:
  void beforeFrame(Scene& scene) override;
  void afterLateUpdate(Scene& scene) override;
  void uiLoop();
  [[nodiscard]] bool onUiThread() const { return std::this_thread::get_id() == thread_.get_id(); }
  bool invoke(std::string_view method, const std::string* arg);
  bool startVideo();
  void show(Overlay overlay);
  void finishVideo(bool completed);
  // Host's UI thread: a message to the game, handed to its main thread.
  void deliver(std::string object, std::string method, std::optional<std::string> arg);

  Scene& scene_;
  const Settings::Host settings_;
  const std::string videoReceiver_;
  const bool settle_;
  bool announced_ = false;  // main thread

  // The UI thread's work.
  std::mutex workMutex_;
  std::condition_variable workChanged_;
  std::vector<Work> work_;  // oldest first; keeps its room, so posting allocates nothing
  bool running_ = false;  // a work item is running
  bool stop_ = false;

  // Host state shared by the UI thread and the main thread.
  mutable std::mutex stateMutex_;
  bool canPlayGame_;
  bool videoCompletes_;
  bool playingVideoCompletes_ = true;  // the outcome decided when the current video started
  Overlay overlay_;
  std::vector<HostCall> calls_;
  std::function<void()> onExit_;

  std::thread thread_;  // last: starts after everything it uses exists
};

}  // namespace engine::host
