#pragma once
// Global shader parameters by name (floats and 4-vectors), read by every material each frame.
// A scene service: `scene.service<engine::render::ShaderGlobals>()`.
#include <glm/glm.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace engine::render {

class ShaderGlobals {
 public:
  // Setting an existing name never allocates.
  void setFloat(std::string_view name, float value);
  void setVector(std::string_view name, const glm::vec4& value);
  [[nodiscard]] float getFloat(std::string_view name, float fallback = 0.0f) const;
  [[nodiscard]] glm::vec4 getVector(std::string_view name, const glm::vec4& fallback = glm::vec4(0.0f)) const;
  [[nodiscard]] bool has(std::string_view name) const { return find(name) != nullptr; }
  // Bumped by every write, so the GL side uploads only what changed.
  [[nodiscard]] unsigned long revision() const { return revision_; }

 private:
  struct Entry {
    std::string name;
    glm::vec4 value;
  };
  [[nodiscard]] const Entry* find(std::string_view name) const;
  Entry& findOrAdd(std::string_view name);

  std::vector<Entry> entries_;
  unsigned long revision_ = 0;
};

// The names the tunnel materials read, and their values with no level to bend them.
namespace globals {
inline constexpr std::string_view kZOffset = "_ZOffset";
inline constexpr std::string_view kBend = "_Bend";
inline constexpr std::string_view kBendFreq = "_BendFreq";
inline constexpr std::string_view kCameraOffset = "_CameraOffset";
}  // namespace globals

// The bend the tunnel materials apply to a vertex at world z: the same function the level manager
// uses on the CPU, so the GL side and its tests agree on one definition.
[[nodiscard]] glm::vec3 tunnelBend(float bend, float bendFreq, float zOffset, float z);

}  // namespace engine::render
