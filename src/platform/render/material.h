#pragma once
// Materials: which shader draws a renderer, with its main texture, colour and emission.
// Renderers share a material until one asks for its own copy (MeshRenderer::material()).
#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/render/texture.h"

namespace engine::render {

enum class ShaderKind {
  Unlit,     // texture × colour + emission, fogged
  Lit,       // a directional key light and rim, fogged
  Tunnel,    // bent along the tunnel, lit grid with glow, fogged
  Ball,      // lit sphere with a specular shine and rim glow
  Particle,  // soft round sprite on camera-facing quads
  UI,        // screen-space UI
};

enum class BlendMode { Opaque, Alpha, Additive };

class Material {
 public:
  Material();
  explicit Material(ShaderKind shader, std::string name = {});
  // A copy is a new material (own id) with the same values.
  Material(const Material& other);
  Material& operator=(const Material& other);

  [[nodiscard]] const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  ShaderKind shader = ShaderKind::Unlit;
  BlendMode blend = BlendMode::Opaque;
  std::shared_ptr<Texture> mainTexture;  // null: plain white
  glm::vec2 textureScale{1.0f};          // tiling of the main texture
  glm::vec2 textureOffset{0.0f};         // scrolled by the game for motion
  glm::vec4 colour{1.0f};
  glm::vec3 emission{0.0f};  // added light, not affected by lighting
  float shininess = 32.0f;   // Ball, Lit: specular exponent
  // Lit: width (in uv, faces spanning 0–1) of glowing face edges in the emission colour; Lit
  // materials start with 0.08 so solids read clearly against a busy background.
  float edgeWidth = 0.0f;
  float rimPower = 3.0f;     // Ball, Lit: sharpness of the glow around the silhouette (emission colour)
  // Ball: a soft additive glow around the mesh, as a multiple of its radius (0: none), in the
  // colour plus the emission; balls start with 2.2.
  float halo = 0.0f;
  // Ball: the glow's own colour, with its alpha as a strength; alpha 0 takes it from the colour
  // and the emission.
  glm::vec4 haloColour{0.0f};
  bool doubleSided = false;
  // Displace vertices along the tunnel's bend, like the tunnel itself (always on for Tunnel): set it
  // on everything built into a tunnel block (obstacles, gates) so it stays on the bent wall.
  bool bend = false;
  bool fog = true;  // false for balls
  int renderQueue = 0;  // draw order among transparent materials; opaque draws first

  [[nodiscard]] bool bends() const { return bend || shader == ShaderKind::Tunnel; }
  [[nodiscard]] bool transparent() const { return blend != BlendMode::Opaque; }
  // The main texture's name, or empty.
  [[nodiscard]] const std::string& mainTextureName() const;

  [[nodiscard]] std::uint64_t id() const { return id_; }

 private:
  std::string name_;
  std::uint64_t id_;
};

}  // namespace engine::render
