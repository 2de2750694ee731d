#pragma once
// Draws the scene's 3D content from each camera: mesh renderers culled by their (enlarged) world
// bounds, solids drawn near to far (batched by shader, material and mesh within a band of
// distance; a mesh wholly beyond a coarse list's distance with that list), the sky where they leave
// the far plane showing, then the particle systems as camera-facing quads. Reuses its buffers, so
// a steady frame does not allocate.
#include <epoxy/gl.h>
#include <glm/glm.hpp>

#include <optional>

#include <memory>
#include <vector>

#include "platform/render/gl/gpu_cache.h"
#include "platform/render/gl/sky_window.h"
#include "platform/render/gl/shader_library.h"

namespace engine {
class Node;
class Scene;
}  // namespace engine

namespace engine::render {
class Camera;
class Light;
class MeshRenderer;
class ParticleSystem;
struct FogSettings;
class ShaderGlobals;
class TrailRenderer;
}  // namespace engine::render

namespace engine::render::gl {

struct FrameStats {
  int drawCalls = 0;
  int triangles = 0;
  int culled = 0;
  int particles = 0;
  int programSwitches = 0;
  int materialSwitches = 0;
  long skyPixels = 0;  // the screen area the sky was drawn over (all of it unless it sits in a tube)
};

class SceneRenderer {
 public:
  explicit SceneRenderer(ShaderLibrary& shaders);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Clears the viewport and draws every enabled camera's view (lowest depth first).
  void render(Scene& scene, glm::ivec2 viewport);
  // Builds the programs of its own that every view draws (the sky and its stars), which are
  // otherwise built when first drawn.
  void buildPrograms();
  [[nodiscard]] const FrameStats& stats() const { return stats_; }
  [[nodiscard]] GpuCache& cache() { return cache_; }

 private:
  struct DrawItem {
    std::uint64_t key;
    float depth;
    MeshRenderer* renderer;
    glm::mat4 model;
    std::uint8_t list;  // which of its mesh's index lists: 0 the full one, then ever coarser ones
  };
  struct ParticleVertex {
    glm::vec3 centre;
    glm::vec4 corner;  // x, y in [-1, 1], size, rotation (radians)
    glm::vec4 colour;
  };
  struct Halo {
    glm::vec3 centre;
    float size;
    glm::vec4 colour;
    float inner;  // the ball's radius as a share of the sprite's half size
  };
  struct ParticleBatch {
    const Material* material;
    GLint first;  // index offset
    GLsizei count;
    float halo;  // > 0: a ball's glow ring, with the ball's radius as a share of the sprite's
  };

  void collect(Node& node);
  void drawCamera(const Camera& camera, glm::ivec2 viewport, const FogSettings* fog, const ShaderGlobals* globals);
  // Returns the camera's view-projection it uploaded, so the frame computes it once.
  glm::mat4 updateFrameBlock(const Camera& camera, glm::ivec2 viewport, const FogSettings* fog,
                             const ShaderGlobals* globals);
  // `sky`: draw the sky and its stars where the solids leave the far plane showing, with this
  // view-projection (null: no sky).
  void drawMeshes(const glm::mat4& viewProjection, const glm::vec3& cameraPos, const glm::mat4* sky,
                  const std::optional<ScreenRect>& skyArea);
  // Where this camera's sky can show (see Camera::tubeOpenings); nullopt: anywhere.
  [[nodiscard]] std::optional<ScreenRect> skyAreaOf(const Camera& cam, const glm::mat4& viewProjection,
                                                    glm::ivec2 viewport) const;
  void drawSky(const glm::mat4& viewProjection);
  void drawStars(const glm::mat4& viewProjection, const glm::vec3& cameraPos);
  void makeSky();
  void drawItems(std::vector<DrawItem>& items);
  // Particles, the balls' glow rings and the trails, all as quads of the particle shader.
  void drawParticles(const glm::vec3& cameraPos);
  // The trail's strip, one quad per segment, facing the camera; returns the quads added.
  std::size_t appendTrail(const TrailRenderer& trail, const glm::vec3& cameraPos);
  void bindMaterial(const Material& material, const GlProgram& program);
  void bindGrid(const Material& material, const GlProgram& program);
  [[nodiscard]] const GlProgram& programFor(const Material& material) const;
  void ensureQuadIndices(std::size_t quads);

  ShaderLibrary& shaders_;
  GpuCache cache_;
  GLuint frameUbo_ = 0;
  struct StarVertex {
    glm::vec4 star;    // direction; w: angular radius
    glm::vec3 corner;  // x, y in [-1, 1]; brightness
  };
  LazyProgram sky_{skyShaderSource, "showing the clear colour instead"};
  LazyProgram stars_{starShaderSource, "the sky shows none"};
  LazyProgram texturedTunnel_{texturedTunnelShaderSource, "only grid tiles show on the tunnel"};
  GLuint skyVao_ = 0, skyVbo_ = 0;
  GLuint starVao_ = 0, starVbo_ = 0, starIbo_ = 0;
  std::size_t starQuadCapacity_ = 0;
  std::size_t starVboBytes_ = 0;
  std::vector<glm::vec4> starField_;  // direction; w: brightness
  std::vector<StarVertex> starVertices_;
  GLuint particleVao_ = 0, particleVbo_ = 0, particleIbo_ = 0;
  std::size_t particleQuadCapacity_ = 0;
  std::size_t particleVboBytes_ = 0;

  // Per-frame lists, kept to reuse their storage.
  std::vector<Camera*> cameras_;
  std::vector<MeshRenderer*> renderers_;
  std::vector<ParticleSystem*> particleSystems_;
  std::vector<TrailRenderer*> trails_;
  const Light* keyLight_ = nullptr;
  glm::vec3 keyLightDir_{0.0f, 1.0f, 0.0f};  // towards the key light, world space
  glm::vec3 bend_{0.0f, 1.0f, 0.0f};          // _Bend, _BendFreq, _ZOffset of this frame
  glm::vec3 bendCameraOffset_{0.0f};
  const Light* pointLight_ = nullptr;
  std::vector<DrawItem> opaque_;
  std::vector<DrawItem> transparent_;
  std::vector<ParticleVertex> particleVertices_;
  std::vector<ParticleBatch> particleBatches_;
  std::vector<Halo> halos_;
  std::shared_ptr<Material> defaultParticleMaterial_;
  FrameStats stats_;
  long frames_ = 0;
  float time_ = 0.0f;
};

}  // namespace engine::render::gl
