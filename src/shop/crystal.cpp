#include "shop/crystal.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics_scene/collider_component.h"
#include "platform/render/bounds.h"
#include "platform/store/key_value_store.h"
#include "rules/saturating.h"
#include "rules/saved_keys.h"
#include "sound/sound_manager.h"
#include "tunnel/level_block.h"
#include "tunnel/level_manager.h"
#include "tunnel/level_section.h"
#include "tunnel/player_control.h"
#include "tunnel/rotator.h"

namespace Varnel::Kestrune {
namespace {

// Degrees a node turned only about the tunnel axis has turned.
float turnAboutAxis(const glm::quat& rotation) { return glm::degrees(2.0f * std::atan2(rotation.z, rotation.w)); }

// From `node`'s frame to `block`'s, through the local transforms between them alone: where the
// block stands in the world does not round into it.
glm::mat4 toBlockFrame(const engine::Node& block, const engine::Node& node) {
  glm::mat4 m(1.0f);
  for (const engine::Node* n = &node; n && n != &block; n = n->parent()) m = n->localMatrix() * m;
  return m;
}

}  // namespace

void Crystal::Apply() {
  if (auto* store = scene().service<engine::KeyValueStore>())
    Save(*store, SavedKeys::GoldCount, AddToCount(Load(*store, SavedKeys::GoldCount), 1));
  else
    engine::log::warn("crystal picked up with no key-value store provided to the scene: it is not saved");
  RunCrystals::Collected();
  SoundManager::PlaySfx(std::string(kCrystalClip));
  node().setActive(false);
}

RunCrystals* RunCrystals::instance = nullptr;

std::int32_t RunCrystals::Count() {
  if (!instance) return 0;
  instance->sync();
  return instance->tally_.count;
}

void RunCrystals::Collected() {
  if (!instance) return;
  instance->sync();
  ++instance->tally_.count;
}

void RunCrystals::Awake() { instance = this; }

void RunCrystals::Update() { sync(); }

void RunCrystals::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void RunCrystals::sync() {
  if (const LevelManager* level = GameManager::LevelManager()) tally_.observe(level->zOffset);
}

void CrystalSpawner::Start() {
  spots_.reserve(static_cast<std::size_t>(std::max({layout.trailLength, layout.openingTrailLength, 0})));
  ready_.reserve(static_cast<std::size_t>(std::max(readyCopies, 0)));
  if (!crystalPrefab) engine::log::warn("CrystalSpawner on '{}' has no crystal template: runs carry no crystals", node().name());
}

void CrystalSpawner::Update() {
  lastPreparedCopies = 0;
  lastLearnedTemplates = 0;
  const LevelManager* level = GameManager::LevelManager();
  if (!level || !crystalPrefab) return;
  const std::vector<LevelBlock*>& blocks = level->activeBlocks;
  if (blocks.empty()) {
    lastSeen_.reset();
    if (!prepareAhead(*level)) learnAhead(*level);
    return;
  }
  if (blocks.back() == lastSeen_.get()) {
    if (!prepareAhead(*level)) learnAhead(*level);
    return;
  }
  // Blocks are appended in generation order; everything after the newest one seen is new. When
  // that one is gone, so is every block older than it.
  std::size_t firstNew = 0;
  const LevelBlock* last = lastSeen_.get();
  if (last)
    for (std::size_t i = blocks.size(); i-- > 0;)
      if (blocks[i] == last) {
        firstNew = i + 1;
        break;
      }
  // Blocks behind the menus stay bare: nobody can pick anything up there. A run starts on a tunnel
  // made afresh, so with nothing seen before it the oldest block is the run's first.
  if (GameManager::CurrentState() == GameState::Playing)
    for (std::size_t i = firstNew; i < blocks.size(); ++i) furnish(*blocks[i], trailInFirstBlock && !last && i == 0);
  lastSeen_ = blocks.back();
}

void CrystalSpawner::furnish(LevelBlock& block, bool firstOfRun) {
  spots_.clear();
  if (firstOfRun) {
    // The lane the ball runs on when it does nothing, in the block's own (possibly turned) frame.
    const PlayerControl* player = GameManager::Player();
    const float ball = player && player->root ? turnAboutAxis(player->root->localRotation()) : 0.0f;
    shop::CrystalLayoutSettings opening = layout;
    opening.trailLength = layout.openingTrailLength;
    layTrail(block, opening, ball - turnAboutAxis(block.node().localRotation()));
  } else {
    // Most blocks carry none: their obstacles are looked at only once the draw says they do.
    const PlayerControl* player = GameManager::Player();
    if (!shop::drawsTrail(block.BlockLength(), layout, scene().random(), player ? player->SpeedMultiplier() : 1.0f))
      return;
    layTrail(block, layout, std::nullopt);
  }
  for (const glm::vec3& p : spots_) {
    engine::Node* crystal = ready_.place(scene(), *crystalPrefab, &block.node());
    crystal->setLocalPosition(p);
    // Its own y axis along the radius, towards the tunnel's axis: the template spins about it.
    const float degrees = glm::degrees(std::atan2(p.x, -p.y));
    crystal->setLocalRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 0.0f, 1.0f)));
  }
}

void CrystalSpawner::layTrail(const LevelBlock& block, const shop::CrystalLayoutSettings& settings,
                              std::optional<float> lane) {
  if (const TemplateLayout* known = learnTemplates ? layoutOf(block) : nullptr) {
    shop::layoutTrailThrough(block.BlockLength(), known->obstacles, settings, scene().random(), lane, known->way,
                             spots_);
    return;
  }
  gatherObstacles(block.node(), colliders_, obstacles_);
  shop::layoutTrail(block.BlockLength(), obstacles_, settings, scene().random(), lane, way_, spots_);
}

void CrystalSpawner::workOut(TemplateLayout& t, const LevelBlock& block, bool allRows) {
  t.length = block.BlockLength();
  gatherObstacles(block.node(), colliders_, t.obstacles);
  t.way.compute(t.length, t.obstacles, layout);
  // On the spot only the rows a trail asks about are worked out (and kept for the next copy).
  if (allRows) t.way.completeRows();
}

const CrystalSpawner::TemplateLayout* CrystalSpawner::layoutOf(const LevelBlock& block) {
  if (block.templateId == 0) return nullptr;
  const auto known = std::find(templateIds_.begin(), templateIds_.end(), block.templateId);
  if (known == templateIds_.end()) return &learn(block, false);
  TemplateLayout& t = templates_[static_cast<std::size_t>(known - templateIds_.begin())];
  // The settings are scene values: changed since, the template is worked out again.
  if (t.length != block.BlockLength() || !t.way.computedWith(layout)) workOut(t, block, false);
  return &t;
}

CrystalSpawner::TemplateLayout& CrystalSpawner::learn(const LevelBlock& block, bool allRows) {
  templateIds_.push_back(block.templateId);
  TemplateLayout& t = templates_.emplace_back();
  workOut(t, block, allRows);
  return t;
}

bool CrystalSpawner::learnAhead(const LevelManager& level) {
  if (!learnTemplates || level.lastPreparedCopies > 0 || level.lastGeneratedBlocks > 0) return false;
  // Section 0 runs behind the menus, where blocks carry none.
  while (learnSection_ < level.sections.size()) {
    const LevelSection* section = level.sections[learnSection_];
    const engine::Node* pool = section ? section->blockPool : nullptr;
    if (!pool || learnChild_ >= pool->childCount()) {
      ++learnSection_;
      learnChild_ = 0;
      continue;
    }
    const LevelBlock* block = pool->child(learnChild_++)->getComponent<LevelBlock>();
    if (!block || block->templateId == 0) continue;
    if (std::find(templateIds_.begin(), templateIds_.end(), block->templateId) != templateIds_.end()) continue;
    learn(*block, true);
    lastLearnedTemplates = 1;
    return true;
  }
  return false;
}

bool CrystalSpawner::prepareAhead(const LevelManager& level) {
  // Never in a frame that already copied or made blocks: one copy's cost at a time.
  if (level.lastPreparedCopies > 0 || level.lastGeneratedBlocks > 0) return false;
  if (ready_.size() >= static_cast<std::size_t>(std::max(readyCopies, 0))) return false;
  ready_.prepare(scene(), *crystalPrefab);
  lastPreparedCopies = 1;
  return true;
}



void CrystalSpawner::gatherObstacles(const engine::Node& block, std::vector<engine::physics::ColliderComponent*>& scratch,
                                     shop::BlockObstacles& out) {
  out.clear();
  scratch.clear();
  block.getComponentsInChildren(scratch, true);
  for (const engine::physics::ColliderComponent* collider : scratch) {
    const glm::mat4 toBlockFromNode = toBlockFrame(block, collider->node());
    for (const auto& shape : collider->shapes) {
      engine::render::Bounds local;
      if (const auto* box = std::get_if<engine::physics::BoxShape>(&shape.shape))
        local = {box->center, box->halfExtents};
      else if (const auto* sphere = std::get_if<engine::physics::SphereShape>(&shape.shape))
        local = {sphere->center, glm::vec3(sphere->radius)};
      const engine::render::Bounds b = local.transformed(toBlockFromNode * glm::mat4_cast(shape.rotation));
      if (!collider->moving) {
        out.boxes.push_back({b.min(), b.max()});
      } else if (collider->node().getComponent<Rotator>()) {
        // A blade spinning about its hub sweeps a ball round it, whatever its turn now.
        const glm::vec3 reach(glm::length(b.extents));
        out.boxes.push_back({b.center - reach, b.center + reach});
      } else {
        // Sliding or pulsing: it may be anywhere round the section.
        out.bands.push_back({b.min().z, b.max().z});
      }
    }
  }
}

}  // namespace Varnel::Kestrune
