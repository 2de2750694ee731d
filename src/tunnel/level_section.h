#pragma once
// A run of blocks: an optional first and last block around blocks drawn at random from the
// section's templates. Templates are prepared once into the section's inactive pool; every block
// generated is a fresh copy of a pooled template, sharing its meshes.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec4.hpp>

#include "platform/core/component.h"

namespace engine {
class Node;
}
namespace engine::render {
class Texture;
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
  void Reset() { blockCount = 0; }
  void StartSection() { blockCount = 0; }
  // Makes, places and counts the next block of this pass; null when the section is unprepared.
  LevelBlock* GenerateBlock(float zPos);
  [[nodiscard]] bool IsSectionCompleted() const { return sectionLength <= static_cast<float>(blockCount); }

  [[nodiscard]] bool prepared() const { return blockPool != nullptr; }
  // How many of the pool's first children are the optional blocks (0, 1 or 2).
  [[nodiscard]] int optionalBlockCount() const;

  [[nodiscard]] std::string_view typeName() const override { return "LevelSection"; }

 private:
  void InitBlock(const LevelBlock& blockPrefab);
};

}  // namespace Varnel::Kestrune
