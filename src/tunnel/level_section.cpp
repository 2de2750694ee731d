#include "tunnel/level_section.h"

#include <algorithm>
#include <vector>

#include "facade/game_facade.h"
#include "platform/core/log.h"
#include "platform/core/node.h"
#include "platform/core/scene.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/mesh_widening.h"
#include "tunnel/level_block.h"
#include "tunnel/level_manager.h"

namespace Varnel::Kestrune {
namespace {

// Unique across every section of every scene, so a key made from one never names another's.
int nextTemplateId = 0;

}  // namespace

int LevelSection::optionalBlockCount() const { return (firstBlock ? 1 : 0) + (lastBlock ? 1 : 0); }

void LevelSection::Initialise() {
  engine::render::MeshWidening widening;
  Initialise(widening);
  widening.apply();
}

void LevelSection::Initialise(engine::render::MeshWidening& widening) {
  if (blocks.empty()) {
    engine::log::error("No LevelBlock objects found in section {}", node().name());
    return;
  }
  activeBlocks = node().addChild("ActiveBlocks");
  blockPool = node().addChild("BlockPool");
  blockPool->setActive(false);
  if (firstBlock) {
    InitBlock(*firstBlock, widening);
    sectionLength += 1.0f;
  }
  if (lastBlock) {
    InitBlock(*lastBlock, widening);
    sectionLength += 1.0f;
  }
  for (const LevelBlock* block : blocks)
    if (block) InitBlock(*block, widening);
  ready_.resize(blockPool->childCount());
  // Their room now, at load, rather than in the quiet frame that first copies each one ahead.
  for (std::size_t i = 0; i < ready_.size(); ++i) ready_[i].reserve(readyTarget(i));
}

void LevelSection::InitBlock(const LevelBlock& blockPrefab, engine::render::MeshWidening& widening) {
  engine::Scene& s = scene();
  // A live copy: its components' creation steps run now, once.
  engine::Node* copy = s.instantiate(blockPrefab.node(), &node());
  if (auto* block = copy->getComponent<LevelBlock>()) {
    block->CalcBounds();
    block->templateId = ++nextTemplateId;
  }

  const LevelManager* level = GameFacade::LevelManager();
  const float bendAmp = level ? level->bendAmp : 0.0f;
  std::vector<engine::render::MeshRenderer*> parts;
  copy->getComponentsInChildren(parts, true);
  for (engine::render::MeshRenderer* part : parts) {
    // Bent geometry reaches up to the bend amplitude beyond its straight place. The shared mesh
    // itself is widened, once, rather than a copy per part.
    widening.request(*part, 2.0f * bendAmp);
    if (overrrideTunnelTexture) {
      engine::render::Material* material = part->material();
      if (material && material->mainTexture && material->mainTexture->name() == defaultTunnelTextureName)
        material->mainTexture = overrrideTunnelTexture;
    }
  }

  const glm::vec3 position = copy->position();
  const glm::quat rotation = copy->rotation();
  copy->setParent(blockPool);
  copy->setPosition(position);
  copy->setRotation(rotation);
}

std::size_t LevelSection::readyTarget(std::size_t index) const {
  const auto optional = static_cast<std::size_t>(optionalBlockCount());
  if (index < optional) return 1;
  // A run's start or a gate refills the tunnel with about ten blocks in one frame, drawn among the
  // random ones: a section with few of them draws each several times.
  constexpr std::size_t kRefillBlocks = 10, kLeastCopies = 2, kMostCopies = 4;
  const std::size_t random = blockPool ? blockPool->childCount() - optional : 1;
  return std::clamp((kRefillBlocks + random - 1) / std::max<std::size_t>(random, 1), kLeastCopies, kMostCopies);
}

bool LevelSection::PrepareAhead() {
  if (!prepared()) return false;
  // A copy is made in one quiet frame and finished (its colliders made) in the next: each half
  // costs a frame about what a passed block does.
  for (engine::ReadyCopies& waiting : ready_)
    if (waiting.finishOne(scene())) return true;
  for (std::size_t i = 0; i < ready_.size(); ++i) {
    engine::ReadyCopies& waiting = ready_[i];
    if (waiting.size() >= readyTarget(i)) continue;
    waiting.prepare(scene(), *blockPool->child(i), false);
    return true;
  }
  return false;
}

LevelBlock* LevelSection::GenerateBlock(float zPos) {
  if (!prepared()) return nullptr;
  const int poolSize = static_cast<int>(blockPool->childCount());
  const int m = optionalBlockCount();
  int index = 0;
  if (blockCount == 0 && firstBlock) {
    index = 0;
  } else if (sectionLength - 1.0f == static_cast<float>(blockCount) && lastBlock) {
    index = firstBlock ? 1 : 0;
  } else {
    index = scene().random().range(m, poolSize);
  }
  const engine::Node& prefab = *blockPool->child(static_cast<std::size_t>(index));

  engine::Node* copy = ready_[static_cast<std::size_t>(index)].place(scene(), prefab, activeBlocks);
  copy->setPosition(glm::vec3(0.0f, 0.0f, zPos));
  if (randomiseRotation) {
    const int r = scene().random().range(0, 8);
    copy->setLocalEulerAngles(glm::vec3(0.0f, 0.0f, 45.0f * static_cast<float>(r)));
  } else {
    copy->setRotation(prefab.rotation());
  }
  ++blockCount;
  return copy->getComponent<LevelBlock>();
}

}  // namespace Varnel::Kestrune
