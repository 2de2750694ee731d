#pragma once
// Builds the tunnel's scene from the level data: the level manager with its sections and their
// block templates, the player on its steering root, the camera rig and the dust in the air.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "scene/level_data.h"
#include "scene/tunnel_geometry.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine
namespace engine::render {
class Material;
class Mesh;
class Texture;
}  // namespace engine::render

namespace scene {

// The collision layer of things the player collects.
inline constexpr int kInteractableLayer = 8;
inline constexpr const char* kInteractableLayerName = "Interactable";

struct TunnelNodes {
  engine::Node* level = nullptr;    // "Level": the level manager, its sections below
  engine::Node* prefabs = nullptr;  // "BlockTemplates": holds the template library
  engine::Node* root = nullptr;     // "PlayerRoot": turned by steering
  engine::Node* player = nullptr;   // "Player"
  engine::Node* camera = nullptr;   // "MainCamera"
};

// Materials and textures the blocks share.
struct TunnelLook {
  std::map<std::string, std::shared_ptr<engine::render::Texture>, std::less<>> textures;
  std::shared_ptr<engine::render::Material> tunnel, obstacle, windmill, hoop, gate, orb, ball, dust, burst;
};

[[nodiscard]] TunnelLook makeTunnelLook(const LevelData& level);

// The block templates the sections copy from: a scene of their own that is never started or
// stepped, as a level editor's saved blocks sit outside the running game. Lives on a node of the
// game scene for as long as the sections may refer to it.
class TemplateLibrary : public engine::ComponentOf<TemplateLibrary> {
 public:
  TemplateLibrary();
  [[nodiscard]] engine::Scene& scene() const { return *library_; }
  [[nodiscard]] std::string_view typeName() const override { return "TemplateLibrary"; }

 private:
  // Shared by copies of this component, which refer to the same templates.
  std::shared_ptr<engine::Scene> library_;
};

// A coarser list of a block's tubes: every `ringStep`-th ring, drawn while the block's nearest point
// is at least `distance` metres from the camera.
struct TubeDetail {
  int ringStep;
  float distance;
};
// The level's coarse lists, each taking over where its facets stray from the bent tube's true curve
// by under a pixel of the window's height, and never near the camera.
[[nodiscard]] std::vector<TubeDetail> tubeDetails(const LevelData& level);
// The sharpest curve of the tunnel's bend (per metre) for its amplitude and frequency.
[[nodiscard]] float greatestBendCurvature(float bendAmp, float bendFreq);

// Makes block templates: node trees whose meshes are built once per block definition and shared by
// every template (and so every generated copy) of that block.
class BlockFactory {
 public:
  BlockFactory(engine::Scene& scene, const LevelData& level);
  // One block template under `parent`; `mode` adds an inside/outside switch.
  engine::Node* build(const BlockData& block, SectionMode mode, engine::Node* parent);
  [[nodiscard]] const TunnelLook& look() const { return look_; }

 private:
  struct Meshes {
    std::shared_ptr<engine::render::Mesh> surface, obstacles, hoops, gate;
    std::vector<std::shared_ptr<engine::render::Mesh>> blades, orbs, movers;  // in obstacle order
  };
  const Meshes& meshesOf(const BlockData& block);

  engine::Scene& scene_;
  const LevelData& level_;
  TunnelLook look_;
  std::vector<TubeDetail> details_;
  std::map<std::string, Meshes, std::less<>> meshes_;
  geometry::MeshShelf shelf_;
};

// Builds everything from already parsed data; names the "Interactable" layer in the scene's
// physics world when there is one.
TunnelNodes buildTunnel(engine::Scene& scene, const LevelData& level);

// Reads assets/tunnel/level.toml and builds it; a file that does not parse is logged line by line
// and leaves the scene without a tunnel.
TunnelNodes buildTunnelContent(engine::Scene& scene);

}  // namespace scene
