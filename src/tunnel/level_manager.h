#pragma once
// The endless tunnel: blocks slide towards the player at z = 0, new ones are appended up to the
// visible length, old ones are destroyed behind the player, and the bend is published to the
// tunnel materials.
#include <glm/glm.hpp>

#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace engine::render {
class Camera;
class ShaderGlobals;
}
namespace engine::physics {
class PhysicsWorld;
}

namespace Varnel::Kestrune {

class LevelBlock;
class LevelSection;
class PlayerControl;

class LevelManager : public engine::ComponentOf<LevelManager> {
 public:
  // The tunnel scrolls at this speed behind the menus, whatever the player does.
  static constexpr float kMenuSpeed = 20.0f;

  // Scene values.
  float tunnelLength = 500.0f;  // generation fills this far ahead; the fog covers its last 30 %
  float bendFreq = 0.1f;        // phase of the bend per metre, × 0.01
  float bendAmp = 10.0f;        // metres

  // Found at scene start: index 0 is the menu section, 1 and up the run's sections in play order.
  std::vector<LevelSection*> sections;
  // The live blocks in generation order, nearest first; owned (destroyed) by this manager.
  std::vector<LevelBlock*> activeBlocks;
  int currentSectionIdx = 0;
  float currentZ = 0.0f;  // far end of the last generated block, in the player's frame
  float zOffset = 0.0f;   // distance travelled since the last Reset: the run's distance
  glm::vec3 cameraOffset{0.0f};
  bool enableGeneration = true;
  PlayerControl* player = nullptr;

  // What the last frame's generation did, for benchmarks and the console.
  int lastGeneratedBlocks = 0;
  double lastGenerationSeconds = 0.0;
  int lastPreparedCopies = 0;  // blocks copied ahead of need (quiet frames only)
  // Frames left after one that made blocks before copying ahead again: the next few carry the new
  // blocks' colliders into the physics step and the bot's new readings, and a copy on top of those
  // would stack.
  int settleFramesBeforeCopying = 4;

  static LevelManager* instance;

  [[nodiscard]] float TotalDistance() const { return zOffset; }
  [[nodiscard]] float BendAmplitude() const { return bendAmp; }
  [[nodiscard]] float TunnelLength() const { return tunnelLength; }
  [[nodiscard]] glm::vec3 CameraOffset() const { return cameraOffset; }
  [[nodiscard]] bool EnableGeneration() const { return enableGeneration; }
  // Switches generation of the scene's level manager.
  static void EnableGeneration(bool enable);

  // Back to the idle tunnel of the menus.
  void Reset();
  // Reset, then the run's first section.
  void StartGame();
  // The colour of the section whose block lies at `zPos` in the player's frame (the generating
  // section's when no live block covers it).
  [[nodiscard]] glm::vec4 SectionColourAt(float zPos) const;
  // The bend offset at `zPos` for the current distance; single precision throughout.
  [[nodiscard]] glm::vec3 CalcOffset(float zPos) const;

  void Start() override;
  void Update() override;
  void OnDestroy() override;
  [[nodiscard]] int executionOrder() const override { return engine::order::of("LevelManager"); }
  [[nodiscard]] std::string_view typeName() const override { return "LevelManager"; }

 private:
  void recycle(float step);
  void generate();
  void generateBlocks();
  void prepareAhead();
  void publishShaderGlobals(float zOffsetValue, float bend, float bendFrequency, const glm::vec4& camera);
  // Tells the main camera where the live blocks' tube opens, when every one is walled throughout.
  void publishTubeOpenings();

  int settling_ = 0;  // frames still to wait before copying ahead
  engine::render::ShaderGlobals* globals_ = nullptr;
  engine::physics::PhysicsWorld* physics_ = nullptr;
  engine::Handle<engine::render::Camera> camera_;  // the main camera, found at start (searching costs every frame)
  // False when the scene breaks the limits the tunnel relies on; nothing is generated then.
  bool ready_ = false;
};

}  // namespace Varnel::Kestrune
