/*
 * Keeps a moving tunnel around a player who stays near z = 0. Each Update slides the blocks and
 * their colliders back by one step, destroys those left behind, and asks the current section for
 * new ones until currentZ reaches tunnelLength. It then publishes the bend to the shaders and the
 * tube's extent to the camera. Start must come first, since it finds the sections and sets ready_,
 * without which nothing is generated.
 */
#include "tunnel/level_manager.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "facade/game_facade.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/physics/physics_world.h"
#include "platform/render/camera.h"
#include "platform/render/fog_settings.h"
#include "platform/render/shader_globals.h"
#include "platform/render/mesh_widening.h"
#include "tunnel/level_block.h"
#include "tunnel/level_section.h"
#include "tunnel/player_control.h"

namespace Varnel::Kestrune {

namespace globals = engine::render::globals;

LevelManager* LevelManager::instance = nullptr;

// Does nothing until a manager has run Start, which sets the instance.
void LevelManager::EnableGeneration(bool enable) {
  if (instance) instance->enableGeneration = enable;
}

void LevelManager::Start() {
  instance = this;
  sections.clear();
  node().getComponentsInChildren<LevelSection>(sections);
  player = scene().findComponent<PlayerControl>();
  camera_ = engine::render::Camera::main(scene());
  activeBlocks.clear();
  activeBlocks.reserve(64);
  globals_ = scene().service<engine::render::ShaderGlobals>();
  physics_ = scene().service<engine::physics::PhysicsWorld>();
  // Meshes widened once every section has copied and measured its templates.
  engine::render::MeshWidening widening;
  for (LevelSection* section : sections) section->Initialise(widening);
  widening.apply();

  if (auto* fog = scene().service<engine::render::FogSettings>()) {
    // With a tunnelLength of 500 the fog thickens from 350 to 500, where new blocks join. It is
    // set only here, so a later change of tunnelLength does not move it.
    fog->start = 0.7f * tunnelLength;
    fog->end = tunnelLength;
    fog->enabled = true;
  }
  enableGeneration = true;

  ready_ = true;
  // Two is the least that works: StartGame enters index 1, and the run wraps back to index 1 after
  // the last section.
  if (sections.size() < 2) {
    engine::log::error(
        "LevelManager on '{}' found {} section(s); it needs a menu section and at least one run section "
        "(LevelSection components on its node or below)",
        node().name(), sections.size());
    ready_ = false;
  }
  if (!player) engine::log::warn("LevelManager: the scene has no PlayerControl; runs will not move the tunnel");
}

// Leaves the tunnel empty with currentZ at 0, so the next Update that generates refills the full
// length in one go. It does not restore ready_, so a tunnel stopped by a bad block stays stopped.
void LevelManager::Reset() {
  zOffset = 0.0f;
  currentSectionIdx = 0;
  currentZ = 0.0f;
  enableGeneration = true;
  for (LevelSection* section : sections) section->Reset();
  for (LevelBlock* block : activeBlocks) scene().destroy(&block->node());
  activeBlocks.clear();
}

void LevelManager::StartGame() {
  Reset();
  currentSectionIdx = 1;
  if (ready_) sections[1]->StartSection();
}

glm::vec4 LevelManager::SectionColourAt(float zPos) const {
  for (const LevelBlock* block : activeBlocks) {
    if (!block) continue;
    const float start = block->node().position().z;
    // The far end is excluded, so a z on the joint of two blocks belongs to the farther one.
    if (zPos < start || zPos >= start + block->length) continue;
    // Generated blocks live under their section's "ActiveBlocks".
    const engine::Node* holder = block->node().parent();
    if (const LevelSection* section = holder && holder->parent() ? holder->parent()->getComponent<LevelSection>() : nullptr)
      return section->accentColour;
  }
  // StartGame sets the index to 1 even when too few sections were found, so it is checked before
  // use.
  const bool known = currentSectionIdx >= 0 && currentSectionIdx < static_cast<int>(sections.size()) &&
                     sections[static_cast<std::size_t>(currentSectionIdx)];
  return known ? sections[static_cast<std::size_t>(currentSectionIdx)]->accentColour : LevelSection().accentColour;
}

glm::vec3 LevelManager::CalcOffset(float zPos) const {
  return engine::render::tunnelBend(bendAmp, bendFreq, zOffset, zPos);
}

void LevelManager::Update() {
  const float speed =
      GameFacade::CurrentState() == GameState::InMenus ? kMenuSpeed : (player ? player->Speed() : 0.0f);
  const float step = speed * time().deltaTime;
  // currentZ is measured from the player, so it shrinks as the tunnel slides: at speed 20 and a
  // 0.02 s frame, by 0.4 m.
  currentZ -= step;
  // Colliders ride the tunnel frame: sliding it moves them all exactly as the blocks move.
  if (physics_) physics_->slideTunnel(step);
  recycle(step);
  if (ready_) generate();
  zOffset += step;
  // Must follow the change of zOffset, which CalcOffset reads; otherwise the camera's offset would
  // lag a frame behind the bend sent with it.
  cameraOffset = CalcOffset(0.0f);
  publishShaderGlobals(zOffset, bendAmp, bendFreq, glm::vec4(cameraOffset, 0.0f));
  publishTubeOpenings();
}

void LevelManager::publishTubeOpenings() {
  engine::render::Camera* camera = camera_.get();
  if (!camera) return;
  engine::render::Camera::TubeOpenings t;
  // The live blocks follow one another end to end, nearest first.
  t.known = !activeBlocks.empty();
  t.innerRadius = std::numeric_limits<float>::max();
  for (const LevelBlock* block : activeBlocks) {
    // A single open block makes the whole tube unknown, as the camera is given one pair of radii
    // for all of it.
    if (!(block->tubeRadius > 0.0f)) {
      t.known = false;
      break;
    }
    // The largest outer and smallest inner radius hold for every live block.
    t.radius = std::max(t.radius, block->tubeRadius);
    t.innerRadius = std::min(t.innerRadius, block->tubeInnerRadius);
  }
  if (t.known) {
    t.nearZ = activeBlocks.front()->node().position().z;
    t.farZ = activeBlocks.back()->node().position().z + activeBlocks.back()->BlockLength();
  }
  camera->tubeOpenings = t.known ? t : engine::render::Camera::TubeOpenings{};  // no stray radii when unknown
}

void LevelManager::recycle(float step) {
  for (std::size_t i = 0; i < activeBlocks.size();) {
    LevelBlock* block = activeBlocks[i];
    engine::Node& n = block->node();
    // Blocks turn only about their own z axis, so this is the world's −z.
    n.setLocalPosition(n.localPosition() + n.localRotation() * glm::vec3(0.0f, 0.0f, -step));
    // A block 50 m long goes once its origin is below -50, when its far end has passed the player.
    if (n.localPosition().z < -block->BlockLength()) {
      // The index stays put because erasing moves the next block into this slot. Erasing in place
      // also keeps the nearest-first order that publishTubeOpenings relies on.
      activeBlocks.erase(activeBlocks.begin() + static_cast<std::ptrdiff_t>(i));
      scene().destroy(&n);
    } else {
      ++i;
    }
  }
}

void LevelManager::generate() {
  lastGeneratedBlocks = 0;
  lastGenerationSeconds = 0.0;
  lastPreparedCopies = 0;
  if (!enableGeneration || currentZ >= tunnelLength) {
    // Counts down only in frames that make no blocks: after a setting of 4, four quiet frames pass
    // and the fifth may copy.
    if (settling_ > 0) --settling_;
    else prepareAhead();
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  generateBlocks();
  settling_ = settleFramesBeforeCopying;
  lastGenerationSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void LevelManager::generateBlocks() {
  // The flag is tested again for each block, because a SectionBreak waking during play clears it
  // and the filling must stop there.
  while (enableGeneration && currentZ < tunnelLength) {
    LevelSection* section = sections[static_cast<std::size_t>(currentSectionIdx)];
    LevelBlock* block = section->GenerateBlock(currentZ);
    if (!block) {
      engine::log::error("section '{}' could not make a block; the tunnel stops growing", section->node().name());
      ready_ = false;
      return;
    }
    // Listed before its length is checked, so that Reset still destroys a block that fails the
    // check.
    activeBlocks.push_back(block);
    ++lastGeneratedBlocks;
    // A length of zero would never advance currentZ and the loop would not end.
    if (!(block->BlockLength() > 0.0f)) {
      engine::log::error("block '{}' has no length ({}); every block needs geometry extending along +z",
                         block->node().name(), block->BlockLength());
      ready_ = false;
      return;
    }
    currentZ += block->BlockLength();
    if (section->IsSectionCompleted()) {
      ++currentSectionIdx;
      // The menu section at 0 is skipped when the run repeats: with four sections the order is 1,
      // 2, 3, 1.
      if (currentSectionIdx == static_cast<int>(sections.size())) currentSectionIdx = 1;
      sections[static_cast<std::size_t>(currentSectionIdx)]->StartSection();
    }
  }
}

void LevelManager::prepareAhead() {
  // One copy a quiet frame, for the section generating now and the one after it: what the
  // next blocks, or a gate's refill of the whole tunnel, will draw from.
  const auto count = static_cast<int>(sections.size());
  // Follows the same wrap as generateBlocks; with only two sections the next one is section 1
  // itself.
  const int next = currentSectionIdx + 1 < count ? currentSectionIdx + 1 : 1;
  // The second section is asked only if the first reports no copy, which holds the frame to one.
  if (sections[static_cast<std::size_t>(currentSectionIdx)]->PrepareAhead() ||
      sections[static_cast<std::size_t>(next)]->PrepareAhead())
    lastPreparedCopies = 1;
}

void LevelManager::publishShaderGlobals(float zOffsetValue, float bend, float bendFrequency, const glm::vec4& camera) {
  if (!globals_) return;
  globals_->setFloat(globals::kZOffset, zOffsetValue);
  globals_->setFloat(globals::kBend, bend);
  globals_->setFloat(globals::kBendFreq, bendFrequency);
  globals_->setVector(globals::kCameraOffset, camera);
}

void LevelManager::OnDestroy() {
  // Looked up here in case Start never ran or did not find it.
  if (!globals_) globals_ = scene().service<engine::render::ShaderGlobals>();
  // With these values the tunnel materials show no bend.
  publishShaderGlobals(0.0f, 0.0f, 1.0f, glm::vec4(0.0f));
  // Cleared only if it is still this manager, so one that has since taken over stays registered.
  if (instance == this) instance = nullptr;
}

}  // namespace Varnel::Kestrune
