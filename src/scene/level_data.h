#pragma once
// The tunnel as a designer writes it (assets/tunnel/level.toml): geometry settings, textures, block
// layouts and the sections that string blocks together. Parsing checks every name and value so a
// typo is reported with its place in the file instead of silently building a different tunnel.
#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/texture.h"

namespace scene {

struct TunnelSettings {
  float length = 500.0f;  // generated ahead of the player
  float bendFreq = 0.3f;
  float bendAmp = 15.0f;
  float wallRadius = 8.5f;  // inner surface of the tube
  float pipeRadius = 7.5f;  // outer surface of the pipe the ball runs on outside
  int sides = 24;
  float ringSpacing = 5.0f;  // metres between rings of the tube along z
  float gridCell = 8.0f;     // metres of tunnel per texture tile along z
  int gridAround = 6;        // texture tiles around the tube
  glm::vec4 fogColour{0.01f, 0.02f, 0.06f, 1.0f};
  // Walls and rings, and the windmills' blades; each must stand out from every section's grid.
  glm::vec4 obstacleColour{1.0f, 0.8f, 0.45f, 1.0f};
  glm::vec4 windmillColour{1.0f, 0.7f, 1.0f, 1.0f};
};

struct PlayerSettings {
  float baseSpeed = 60.0f;
  float baseSteerSpeed = 80.0f;
  float accelTime = 5.0f;
  float collisionRadius = 0.5f;
  float radius = 8.0f;  // ball centre's distance from the axis
  glm::vec4 colour{0.9f, 0.95f, 1.0f, 1.0f};
};

struct CameraSettings {
  glm::vec3 offset{0.0f, 3.5f, -7.0f};  // from the ball; +y points to the axis inside
  float lookAhead = 20.0f;
  float fieldOfView = 65.0f;
};

struct TextureSettings {
  std::string name;
  engine::render::GridStyle style;
};

// Walls, rings and windmills collide; hoops and orbs are decoration.
enum class ObstacleShape { Wall, Ring, Windmill, Hoop, Orb };

struct ObstacleData {
  ObstacleShape shape = ObstacleShape::Wall;
  float angle = 0.0f;     // degrees around the tunnel, 0 at the bottom, growing towards +x
  float z = 0.0f;         // start along the block
  float length = 3.0f;    // extent along z
  float width = 60.0f;    // wall: degrees covered
  float opening = 120.0f; // ring: degrees left open, centred on `angle`
  float depth = 2.5f;     // radial thickness from the surface
  float span = 4.0f;      // windmill: blade length
  float speed = 120.0f;   // windmill: degrees per second
  float distance = 0.0f;  // orb: from the axis
  float size = 1.2f;      // orb: diameter
  float slide = 0.0f;     // wall, ring: degrees it swings either side of `angle` (0: it stays put)
  float period = 3.0f;    // wall, ring: seconds for one swing there and back
  float phase = 0.0f;     // wall, ring: fraction of a period the swing (or the pulse) is ahead
  float sink = 0.0f;      // wall, ring: metres it sinks into its surface at the low of each pulse
  float pulse = 2.0f;     // wall, ring: seconds from full height down and back
  int line = 0;           // place in the file, for messages
  [[nodiscard]] bool slides() const { return slide != 0.0f; }
  [[nodiscard]] bool pulses() const { return sink > 0.0f; }
  [[nodiscard]] bool moves() const { return slides() || pulses(); }
};

struct SectionBreakData {
  float z = 2.0f;
  std::string message;       // as played with keys (or a controller), and for any mode below left empty
  std::string messageTouch;  // on a phone steered by touch
  std::string messageTilt;   // on a phone steered by tilting
  float factor = 1.0f;
};

// Part of a block's length covered by the tube (inside) or the pipe (outside).
struct SurfaceSpan {
  bool outside = false;
  float from = 0.0f;
  float to = 0.0f;
};

struct BlockData {
  std::string name;
  float length = 50.0f;
  std::vector<SurfaceSpan> surfaces;
  std::vector<ObstacleData> obstacles;
  std::optional<SectionBreakData> sectionBreak;

  // Whether z lies on the pipe (outside); nullopt where no surface covers it.
  [[nodiscard]] std::optional<bool> outsideAt(float z) const;
};

enum class SectionMode { Keep, Inside, Outside };

struct SectionData {
  std::string name;
  float length = 10.0f;  // random blocks of one pass; first and last come on top
  bool randomiseRotation = true;
  std::string texture;  // overrides the "Grid" tunnel texture when set
  std::string first;
  std::string last;
  std::vector<std::string> blocks;
  SectionMode mode = SectionMode::Keep;
  int line = 0;  // place in the file, for messages
};

struct LevelData {
  TunnelSettings tunnel;
  PlayerSettings player;
  CameraSettings camera;
  std::vector<TextureSettings> textures;
  std::vector<BlockData> blocks;
  std::vector<SectionData> sections;

  [[nodiscard]] const BlockData* findBlock(std::string_view name) const;
  [[nodiscard]] const TextureSettings* findTexture(std::string_view name) const;
};

struct LevelParse {
  LevelData level;
  std::vector<std::string> errors;  // "line N: what is wrong and how to fix it"
  [[nodiscard]] bool ok() const { return errors.empty(); }
};

[[nodiscard]] LevelParse parseLevel(std::string_view tomlText);

// CIE lightness (L*, 0 black to 100 white) of an sRGB colour: how light it looks, whatever its hue.
[[nodiscard]] float lightness(const glm::vec4& colour);
// How far apart in L* obstacles and a grid's glow must be for obstacles to read at a glance (and to
// players who tell hues apart poorly).
inline constexpr float kMinimumLightnessContrast = 20.0f;

// The default tunnel texture's name; sections override it by name.
inline constexpr std::string_view kGridTextureName = "Grid";
// Where the level lives among the assets.
inline constexpr std::string_view kLevelAsset = "tunnel/level.toml";

}  // namespace scene
