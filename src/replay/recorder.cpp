/*
 * Builds one FrameInputs per scene frame and hands it to the encoder. UI presses and app events
 * arrive by callback and wait in pending lists until beforeFrame moves them into frame_, next to
 * the applied keys and whatever axes and device state differ from the last values kept. Host
 * inputs go into frame_ directly, and afterLateUpdate then encodes the frame, so each frame needs
 * beforeFrame, admit and afterLateUpdate in that order. The constructor hooks the object into the
 * scene and the destructor unhooks it, so the scene must outlive the recorder.
 */
#include "replay/recorder.h"

#include <algorithm>
#include <bit>

#include "platform/window/app_events.h"

namespace replay {
namespace {

// About an hour of windowed frames: the stream never grows during a normal run.
constexpr std::size_t kReserveBytes = 512u << 10;

bool sameTouches(const std::vector<engine::Touch>& a, const std::vector<engine::Touch>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const engine::Touch& x, const engine::Touch& y) {
    return x.fingerId == y.fingerId && x.phase == y.phase && x.position == y.position;
  });
}

}  // namespace

Recorder::Recorder(engine::Scene& scene, Header header, const RunProbe* probe)
    : scene_(scene), header_(std::move(header)), probe_(probe), encoder_(kReserveBytes) {
  frame_.pointers.reserve(16);
  frame_.keys.reserve(16);
  frame_.axes.reserve(4);
  frame_.touches.reserve(16);
  frame_.host.reserve(8);
  pendingPointers_.reserve(16);
  lastTouches_.reserve(16);
  outcome_.crashes.reserve(64);
  pendingAppEvents_.reserve(8);
  frame_.appEvents.reserve(8);
  scene_.addSystem(this);
  scene_.mainThread().setHostInputGate(this);
  if (auto* events = scene_.service<engine::AppEvents>())
    appEventsListener_ = events->addListener(
        [this](engine::AppEvent e) { pendingAppEvents_.push_back(static_cast<std::uint8_t>(e)); });
}

Recorder::~Recorder() {
  scene_.removeSystem(this);
  scene_.mainThread().setHostInputGate(nullptr);
  if (appEventsListener_ != 0)
    if (auto* events = scene_.service<engine::AppEvents>()) events->removeListener(appEventsListener_);
  // The stored pointer is only used while it still is the scene's current event system; one that
  // was replaced is not touched.
  if (observed_ && observed_ == engine::ui::EventSystem::current(scene_)) observed_->setPointerObserver(nullptr);
}

void Recorder::pointer(bool down, glm::vec2 p, int pointerId) { pendingPointers_.push_back({down, pointerId, p.x, p.y}); }

// Writes to frame_ without a pending list, so an input is kept only if it comes after
// beforeFrame's clear and before afterLateUpdate's append.
bool Recorder::admit(const engine::HostInput& input, Action&) {
  frame_.host.push_back(input);
  return true;
}

void Recorder::captureAxes(const engine::InputState& input) {
  const auto& now = input.axisOverrides();
  for (const auto& [name, value] : now) {
    auto it = lastAxes_.find(name);
    // Comparing bits makes a change from 0.0 to -0.0 count, and keeps an unchanged NaN from being
    // recorded every frame.
    if (it == lastAxes_.end() || std::bit_cast<std::uint32_t>(it->second) != std::bit_cast<std::uint32_t>(value))
      frame_.axes.push_back({name, false, value});
  }
  for (const auto& [name, value] : lastAxes_)
    if (!now.contains(name)) frame_.axes.push_back({name, true, 0.0f});
  // Sorted, so the stream does not depend on the hash table's order.
  std::sort(frame_.axes.begin(), frame_.axes.end(), [](const AxisInput& a, const AxisInput& b) { return a.name < b.name; });
  if (!frame_.axes.empty()) lastAxes_ = now;
}

void Recorder::beforeFrame(engine::Scene& scene) {
  // The event system exists once the scene is built; presses before the first frame cannot be.
  if (!observed_)
    if ((observed_ = engine::ui::EventSystem::current(scene))) observed_->setPointerObserver(this);
  // Clearing comes before the swaps: they then bring in the waiting presses and events and leave
  // the pending lists empty, with their capacity kept.
  frame_.clear();
  const engine::InputState& input = scene.input();
  frame_.dt = scene.time().requestedDeltaTime;
  frame_.pointers.swap(pendingPointers_);
  frame_.appEvents.swap(pendingAppEvents_);
  for (const auto& k : input.appliedKeys()) frame_.keys.push_back({k.code, k.down});
  captureAxes(input);
  if (!sameTouches(input.touches, lastTouches_)) {
    frame_.touchesChanged = true;
    for (const engine::Touch& t : input.touches)
      frame_.touches.push_back({t.fingerId, static_cast<std::uint8_t>(t.phase), t.position.x, t.position.y});
    lastTouches_ = input.touches;
  }
  if (input.acceleration != lastAcceleration_) {
    frame_.accelerationChanged = true;
    frame_.acceleration[0] = input.acceleration.x;
    frame_.acceleration[1] = input.acceleration.y;
    frame_.acceleration[2] = input.acceleration.z;
    lastAcceleration_ = input.acceleration;
  }
  // The starting sizes of -1 match no real screen, so the first frame records the screen.
  if (input.screenWidth != lastWidth_ || input.screenHeight != lastHeight_ ||
      input.hasAccelerometer != lastHasAccelerometer_) {
    frame_.screenChanged = true;
    frame_.screenWidth = lastWidth_ = input.screenWidth;
    frame_.screenHeight = lastHeight_ = input.screenHeight;
    frame_.hasAccelerometer = lastHasAccelerometer_ = input.hasAccelerometer;
  }
}

void Recorder::afterLateUpdate(engine::Scene& scene) {
  encoder_.append(frame_);
  // What the game itself set during the frame (the bot's steering) is not an input.
  for (const auto& [name, value] : scene.input().axisOverrides()) {
    auto it = lastAxes_.find(name);
    if (it == lastAxes_.end()) lastAxes_.emplace(name, value);
    else it->second = value;
  }
  // Overrides the game dropped are forgotten here, or the next captureAxes would record them as
  // cleared. Likewise, steering the game set to 0.5 is now the baseline and gives no record next
  // frame.
  std::erase_if(lastAxes_, [&](const auto& e) { return !scene.input().axisOverrides().contains(e.first); });
  outcome_.frames = encoder_.frames();
  if (!probe_) return;
  const RunStatus s = probe_->status();
  // Only the step from not crashed to crashed adds an entry, however long the state lasts. The
  // frame number counts from 1, as this frame is already appended.
  if (s.crashed && !wasCrashed_) outcome_.crashes.push_back({outcome_.frames, s.distance, s.crystals});
  wasCrashed_ = s.crashed;
  outcome_.distance = s.distance;
  outcome_.crystals = s.crystals;
}

std::vector<std::uint8_t> Recorder::file() const { return encodeFile(header_, encoder_.stream(), outcome_); }

}  // namespace replay
