#pragma once
// Crystals: the shop's currency, picked up in the run's tunnel. Each one the probe touches adds
// one to the saved crystals at once (a crash right after keeps it) and counts for the run's HUD.
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "shop/crystal_layout.h"
#include "tunnel/interactable.h"

namespace engine::physics {
class ColliderComponent;
}

namespace Varnel::Kestrune {

class LevelBlock;
class LevelManager;

// The clip played on each pickup.
inline constexpr std::string_view kCrystalClip = "Crystal";

class Crystal : public engine::ComponentOf<Crystal, Interactable> {
 public:
  [[nodiscard]] std::string_view typeName() const override { return "Crystal"; }

 protected:
  // Saves one more crystal, counts it for the run, sounds and vanishes (collider included, so it
  // never hides an obstacle behind it from the probe).
  void Apply() override;
};

// Counts the crystals of the current run. A new run is told by the tunnel's distance going back:
// only the level manager's reset, which every run starts with, lowers it.
struct RunTally {
  std::int32_t count = 0;
  float lastDistance = 0.0f;
  void observe(float distance) {
    if (distance < lastDistance) count = 0;
    lastDistance = distance;
  }
};

class RunCrystals : public engine::ComponentOf<RunCrystals> {
 public:
  static RunCrystals* instance;

  // Crystals picked up since the current run started; 0 without a live counter.
  [[nodiscard]] static std::int32_t Count();
  static void Collected();

  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  [[nodiscard]] std::string_view typeName() const override { return "RunCrystals"; }

 private:
  void sync();
  RunTally tally_;
};

// Lays crystal trails into the blocks the level manager generates during a run, clear of the
// block's colliders. The crystal template stays outside the live scene (under an inactive node).
class CrystalSpawner : public engine::ComponentOf<CrystalSpawner> {
 public:
  shop::CrystalLayoutSettings layout;
  engine::Node* crystalPrefab = nullptr;
  bool trailInFirstBlock = true;  // see furnish
  // Copies of the template kept ready, made one a quiet frame: a gate refills the whole tunnel in
  // one frame, and placing a copy made ahead costs a fraction of making it then. When they run
  // out, crystals are copied on the spot, as they would be with none.
  int readyCopies = 32;
  // How many copies the last frame made ahead (0 or 1), for benchmarks telling quiet frames apart.
  int lastPreparedCopies = 0;

  void Start() override;
  // After the level manager's step, so new blocks have their crystals before the next probe.
  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "CrystalSpawner"; }

  // The obstacles of a block in its own frame: colliders that turn sweep a whole band of it.
  static void gatherObstacles(const engine::Node& block, std::vector<engine::physics::ColliderComponent*>& scratch,
                              shop::BlockObstacles& out);
  // Lays the block's crystals; the run's first block always gets a trail, on the lane the ball
  // starts on, so a new player meets crystals before any obstacle.
  void furnish(LevelBlock& block, bool firstOfRun = false);
  [[nodiscard]] std::size_t readyCount() const { return ready_.size(); }

 private:
  // One more copy ahead when the frame did no other copying; whether it made one.
  bool prepareAhead(const LevelManager& level);

  // Copies made ahead (not yet part of the scene).
  engine::ReadyCopies ready_;
  engine::Handle<LevelBlock> lastSeen_;
  shop::BlockObstacles obstacles_;
  shop::WayThrough way_;
  std::vector<glm::vec3> spots_;
  std::vector<engine::physics::ColliderComponent*> colliders_;
};

}  // namespace Varnel::Kestrune
