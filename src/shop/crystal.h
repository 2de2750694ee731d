#pragma once
// Crystals: the shop's currency, picked up in the run's tunnel. Each one the probe touches adds
// one to the saved crystals at once (a crash right after keeps it) and counts for the run's HUD.
#include <cstdint>
#include <optional>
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
  // Each block template's obstacles and way through them are worked out once, in a quiet frame
  // (or when a block first needs them), instead of for every block that gets a trail: a gate lays
  // several trails in one frame. Off: worked out for every block on the spot; the trails are the
  // same either way.
  bool learnTemplates = true;
  // How many templates the last frame worked out ahead (0 or 1), as lastPreparedCopies.
  int lastLearnedTemplates = 0;

  void Start() override;
  // After the level manager's step, so new blocks have their crystals before the next probe.
  void Update() override;
  [[nodiscard]] std::string_view typeName() const override { return "CrystalSpawner"; }

  // The obstacles of a block in its own frame: colliders that turn sweep a whole band of it. Taken
  // from the transforms below the block alone, so every copy of a template, wherever it is
  // placed and however turned, gives the template's figures to the last bit.
  static void gatherObstacles(const engine::Node& block, std::vector<engine::physics::ColliderComponent*>& scratch,
                              shop::BlockObstacles& out);
  // Lays the block's crystals; the run's first block always gets a trail, on the lane the ball
  // starts on, so a new player meets crystals before any obstacle.
  void furnish(LevelBlock& block, bool firstOfRun = false);
  [[nodiscard]] std::size_t readyCount() const { return ready_.size(); }
  [[nodiscard]] std::size_t learnedTemplates() const { return templates_.size(); }

 private:
  // What every copy of one block template needs for a trail, in the block's own frame: a new
  // copy's moving parts have not stepped yet when its crystals are laid, so they stand as in
  // the template.
  struct TemplateLayout {
    float length = 0.0f;
    shop::BlockObstacles obstacles;
    shop::WayThrough way;
  };

  // One more copy ahead when the frame did no other copying; whether it made one.
  bool prepareAhead(const LevelManager& level);
  // One more template of the run's sections worked out, in a frame that copied nothing; whether it
  // worked one out.
  bool learnAhead(const LevelManager& level);
  // The layout of `block`'s template, worked out now when not known yet (or for other settings);
  // null for a block from no template.
  const TemplateLayout* layoutOf(const LevelBlock& block);
  // Works out `t` for `block`'s template from `block` (the template or any copy of it).
  void workOut(TemplateLayout& t, const LevelBlock& block, bool allRows);
  TemplateLayout& learn(const LevelBlock& block, bool allRows);
  // Lays one trail in `block` into spots_, from its template's layout or worked out on the spot.
  void layTrail(const LevelBlock& block, const shop::CrystalLayoutSettings& settings, std::optional<float> lane);

  // Copies made ahead (not yet part of the scene).
  engine::ReadyCopies ready_;
  engine::Handle<LevelBlock> lastSeen_;
  shop::BlockObstacles obstacles_;
  shop::WayThrough way_;
  std::vector<glm::vec3> spots_;
  std::vector<engine::physics::ColliderComponent*> colliders_;
  std::vector<TemplateLayout> templates_;
  // Which template each of templates_ is, packed apart: a gate looks several up, and the layouts
  // are large.
  std::vector<int> templateIds_;
  // Where learnAhead goes on: a run section's index and a child of its pool.
  std::size_t learnSection_ = 1, learnChild_ = 0;
};

}  // namespace Varnel::Kestrune
