#pragma once
// A run of blocks: an optional first and last block around blocks drawn at random from the
// section's templates. Templates are prepared once into the section's inactive pool; every block
// generated is a fresh copy of a pooled template, sharing its meshes, and templates of one block
// share its meshes too. Copies are made ahead in quiet frames and only placed when a block
// is generated, so a frame that fills the tunnel does not also pay for copying.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/core/component.h"
#include "platform/core/scene.h"

namespace engine {
class Node;
}
namespace engine::render {
class Texture;
class MeshWidening;
}

namespace Varnel::Kestrune {

class LevelBlock;

class LevelSection : public engine::ComponentOf<LevelSection> {
 public:
  // Scene values. `sectionLength` counts every block of a pass; Initialise adds the optional ones.
  float sectionLength = 10.0f;
  bool randomiseRotation = true;  // turn every block by a random multiple of 45° about z
  std::shared_ptr<engine::render::Texture> overrrideTunnelTexture;
  LevelBlock* firstBlock = nullptr;  // templates, outside the live scene
  LevelBlock* lastBlock = nullptr;
  std::vector<LevelBlock*> blocks;
  // The glow of the section's grid: what a crash in the section flashes in.
  glm::vec4 accentColour{0.2f, 0.55f, 1.0f, 1.0f};

  // Made by Initialise.
  engine::Node* activeBlocks = nullptr;  // "ActiveBlocks": where generated blocks live
  engine::Node* blockPool = nullptr;     // "BlockPool", inactive: the prepared templates
  int blockCount = 0;                    // blocks generated since the section last started
  std::string defaultTunnelTextureName = "Grid";

  void Initialise();
  // The same, but the templates' meshes are only asked of `widening`, to be widened once the
  // caller has prepared every section that copies and measures them (blocks recur across
  // sections, and a mesh widened early would measure longer).
  void Initialise(engine::render::MeshWidening& widening);
  void Reset() { blockCount = 0; }
  void StartSection() { blockCount = 0; }
  // Makes, places and counts the next block of this pass; null when the section is unprepared.
  LevelBlock* GenerateBlock(float zPos);
  // Copies one template ahead of need, if any lacks its copies; false when all are there.
  bool PrepareAhead();
  // Copies made ahead and waiting for pool child `index`.
  [[nodiscard]] std::size_t readyCopies(std::size_t index) const {
    return index < ready_.size() ? ready_[index].size() : 0;
  }
  [[nodiscard]] bool IsSectionCompleted() const { return sectionLength <= static_cast<float>(blockCount); }

  [[nodiscard]] bool prepared() const { return blockPool != nullptr; }
  // How many of the pool's first children are the optional blocks (0, 1 or 2).
  [[nodiscard]] int optionalBlockCount() const;

  [[nodiscard]] std::string_view typeName() const override { return "LevelSection"; }

 private:
  void InitBlock(const LevelBlock& blockPrefab, engine::render::MeshWidening& widening);
  // How many copies of pool child `index` wait ready: a gate refills the whole visible tunnel in
  // one frame, where a random block may come up more than once.
  [[nodiscard]] std::size_t readyTarget(std::size_t index) const;

  // Per pool child, copies made ahead of need (not yet part of the scene).
  std::vector<engine::ReadyCopies> ready_;
};

}  // namespace Varnel::Kestrune
