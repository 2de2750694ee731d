#pragma once
// Feeds a recorded session back into a scene: before each frame the recorded presses, key changes,
// axis overrides and device state; as the queue drains, the recorded host messages and answers in
// place of the live host's (whose answers are held until the recording says they arrived).
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/scene.h"
#include "replay/replay.h"

namespace replay {

class Player final : private engine::HostInputGate {
 public:
  // `file` must have come through decodeFile.
  Player(engine::Scene& scene, ReplayFile file);
  ~Player() override;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Hands the next frame's inputs to the scene and returns its frame time; false at the end.
  bool next(float& dt);
  [[nodiscard]] std::int64_t frame() const { return frame_; }
  [[nodiscard]] std::int64_t frames() const { return file_.outcome.frames; }
  [[nodiscard]] const ReplayFile& file() const { return file_; }
  [[nodiscard]] bool finished() const { return frame_ >= file_.outcome.frames; }
  // The frame a second before the last run began: watching the record run starts there.
  [[nodiscard]] std::int64_t lastRunLeadIn() const {
    return std::max<std::int64_t>(file_.outcome.lastRunStart - 60, 0);
  }

 private:
  bool admit(const engine::HostInput& input, Action& act) override;
  void drained() override;
  void answer(const engine::HostInput& recorded);

  struct Held {
    engine::HostInput input;
    Action act;
  };
  engine::Scene& scene_;
  ReplayFile file_;
  FrameDecoder decoder_;
  FrameInputs inputs_;
  std::vector<engine::HostInput> due_;
  std::vector<Held> held_;                      // live answers the recording has not reached yet
  std::vector<engine::HostInput> waiting_;      // recorded answers whose live call has not come yet
  std::int64_t frame_ = 0;
};

}  // namespace replay
