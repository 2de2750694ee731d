#pragma once
// Records a scene's session as it runs: at the start of every frame the frame time, the key
// changes and axis overrides the input state took, the device state when it changed and the UI
// presses since the last frame; as the main-thread queue drains, the host's messages and answers;
// after the frame, what the probe says of the run (each crash). One point per kind of input, so
// nothing that reaches the game goes round it.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/scene.h"
#include "platform/ui/event_system.h"
#include "replay/replay.h"

namespace replay {

// The game's view of the run, read after every frame.
struct RunStatus {
  bool crashed = false;
  float distance = 0.0f;
  std::int32_t crystals = 0;
};
class RunProbe {
 public:
  virtual ~RunProbe() = default;
  [[nodiscard]] virtual RunStatus status() const = 0;
};

class Recorder final : private engine::System, private engine::HostInputGate, private engine::ui::PointerObserver {
 public:
  // Starts recording with the next frame; `probe` (may be null) must outlive the recorder.
  Recorder(engine::Scene& scene, Header header, const RunProbe* probe);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  [[nodiscard]] std::int64_t frames() const { return encoder_.frames(); }
  [[nodiscard]] std::size_t bytes() const { return encoder_.size(); }
  [[nodiscard]] const Outcome& outcome() const { return outcome_; }
  // A run began with the frame just recorded.
  void markRunStart() { outcome_.lastRunStart = outcome_.frames; }
  [[nodiscard]] const Header& header() const { return header_; }
  // The whole file as it stands (allocates; not for every frame).
  [[nodiscard]] std::vector<std::uint8_t> file() const;
  // The frame stream as it stands (allocates).
  [[nodiscard]] std::vector<std::uint8_t> stream() const { return encoder_.stream(); }
  // The same into `out`, whose storage is kept when it has room.
  void streamInto(std::vector<std::uint8_t>& out) const { encoder_.streamInto(out); }

 private:
  void beforeFrame(engine::Scene& scene) override;
  void afterLateUpdate(engine::Scene& scene) override;
  bool admit(const engine::HostInput& input, Action& act) override;
  void pointer(bool down, glm::vec2 canvasPoint, int pointerId) override;
  void captureAxes(const engine::InputState& input);

  engine::Scene& scene_;
  Header header_;
  const RunProbe* probe_;
  FrameEncoder encoder_;
  FrameInputs frame_;
  std::vector<PointerInput> pendingPointers_;
  std::vector<std::uint8_t> pendingAppEvents_;
  int appEventsListener_ = 0;
  std::unordered_map<std::string, float> lastAxes_;
  std::vector<engine::Touch> lastTouches_;
  glm::vec3 lastAcceleration_{0.0f, 0.0f, -1.0f};
  int lastWidth_ = -1, lastHeight_ = -1;
  bool lastHasAccelerometer_ = false;
  bool wasCrashed_ = false;
  engine::ui::EventSystem* observed_ = nullptr;
  Outcome outcome_;
};

}  // namespace replay
